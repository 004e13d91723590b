#pragma once
// Signs the user in to the web service with the OAuth 2.0 authorization-code
// flow with PKCE through the system browser, keeps the token pair in memory
// and in the credential store, refreshes it shortly before it expires, and
// publishes every change of sign-in as "auth_state_changed".
//
// One lock, not reentrant, guards every read, replacement and refresh of the
// pair, so concurrent callers of get_access_token share one refresh. States
// are published after that lock is released, under a publish lock of their
// own, so subscribers see them in the order they became current and may call
// back into the client. Made through create(): the "auth-refresh" thread
// shares ownership of the client.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "client/api/access_token_source.h"
#include "client/api/http_types.h"
#include "client/auth/oauth_constants.h"
#include "client/auth/token_set.h"
#include "client/auth/token_store.h"

namespace vardant {
class AppConfig;
class Clock;
class EventBus;
namespace api {
class HttpClient;
}
namespace platform {
class UrlOpener;
}
}  // namespace vardant

namespace vardant::auth {

// What the windows show when a sign-in returned false; the log holds the details.
inline constexpr char LOGIN_FAILED_TEXT[] = "Login failed — check logs for details";

struct OAuthTimings {
    std::chrono::milliseconds callback_wait{std::chrono::seconds(CALLBACK_TIMEOUT_SECONDS)};
    std::chrono::milliseconds call_timeout{std::chrono::seconds(10)};
};

// Sends one request; the default is the client's own HTTP client.
using HttpSender = std::function<api::HttpResult(const api::HttpRequest&)>;

struct OAuthOptions {
    // Nothing: the system clock.
    const Clock* clock = nullptr;
    OAuthTimings timings;
    HttpSender http;
};

class OAuthClient : public api::AccessTokenSource, public std::enable_shared_from_this<OAuthClient> {
public:
    // Loads the stored pair. Signed in without details when there is one that
    // is not expired or has a refresh token; signed out otherwise. Publishes
    // nothing and makes no request. `config`, `bus`, `opener` and the store's
    // backend must outlive the client and its "auth-refresh" thread.
    static std::shared_ptr<OAuthClient> create(const AppConfig& config, EventBus& bus, TokenStore store,
                                               platform::UrlOpener& opener, OAuthOptions options = {});
    ~OAuthClient() override;
    OAuthClient(const OAuthClient&) = delete;
    OAuthClient& operator=(const OAuthClient&) = delete;

    std::string_view client_id() const { return DEFAULT_CLIENT_ID; }
    // The current record; a reader on another thread sees the old or the new one, never a mixture.
    AuthState auth_state() const;
    bool is_authenticated() const override;
    // A valid access token, refreshed first when fewer than
    // TOKEN_REFRESH_MARGIN_SECONDS remain; nothing without a pair or when the
    // refresh failed. May block on the refresh, or while another thread holds the lock.
    std::optional<std::string> get_access_token() override;
    // Starts the daemon thread "auth-refresh" and returns at once.
    void refresh_in_background();
    // The whole sign-in; blocks up to the callback wait plus the token calls,
    // so it must not run on the GUI thread. True when the code was exchanged
    // for a pair. Throws CallbackPortError when the port cannot be bound.
    // When no browser can be opened it fails at once, without the wait.
    bool login();
    // Why the last sign-in that returned false failed, as one short line for
    // the window ("No browser could be opened"); the log says more. Empty
    // before the first failure.
    std::string login_failure() const;
    // Revokes, forgets and clears the pair, and publishes the signed-out state.
    void logout();

private:
    enum class RefreshResult { refreshed, failed, rejected };
    struct Grant {
        std::optional<std::string> token;
        uint64_t session = 0;
        bool rejected = false;
    };

    OAuthClient(const AppConfig& config, EventBus& bus, TokenStore store, platform::UrlOpener& opener,
                OAuthOptions options);

    bool exchange_code(const std::string& base, const std::string& code, const std::string& verifier,
                       const std::string& redirect);
    // Logs `line` and keeps `reason` (the line itself when empty) for login_failure(); false.
    bool login_failed(const std::string& line, std::string reason = {});
    void refresh_user_info();
    // With the token lock held.
    RefreshResult refresh_token();
    void revoke_token(const std::string& access_token);
    // Makes `state` current and publishes it, unless another sign-in or
    // sign-out has changed the session since `session` was read.
    void update_auth_state(AuthState state, uint64_t session);
    void run_background_refresh();

    Grant access_token_grant();
    // Forgets the pair and clears the store, with the token lock held; the new session.
    uint64_t forget_tokens();
    api::HttpResult post_form(const std::string& base, std::string_view path, api::NameValuePairs fields);
    api::HttpResult send(api::HttpRequest request);
    std::string base_url() const;
    // Credentials only travel over https or to a loopback address: why
    // `base` is refused, or nothing when it is not.
    static std::optional<std::string> untrusted_base(const std::string& base);

    const AppConfig& config_;
    EventBus& bus_;
    TokenStore store_;
    platform::UrlOpener& opener_;
    const Clock& clock_;
    OAuthTimings timings_;
    std::shared_ptr<api::HttpClient> http_client_;
    HttpSender http_;

    std::mutex token_mutex_;
    std::optional<TokenSet> tokens_;
    // Changes with every sign-in and sign-out (not with a refresh), under the token lock.
    std::atomic<uint64_t> session_{0};

    mutable std::mutex failure_mutex_;
    std::string login_failure_;

    std::recursive_mutex publish_mutex_;
    std::atomic<std::shared_ptr<const AuthState>> state_;
};

// LOGIN_FAILED_TEXT with the client's login_failure() on a line under it.
std::string login_failed_message(const OAuthClient& client);

}  // namespace vardant::auth
