/*
 * Holds the client's shared groundwork: construction from the stored pair, the published sign-in
 * state, forgetting the pair, and the sending of requests. The state is an immutable record behind
 * an atomic pointer, so readers take no lock while update_auth_state swaps in a new one. The
 * session number ties a state to the sign-in it was made for, and forget_tokens raises it so that
 * late results are dropped.
 */
#include "client/auth/oauth_client.h"
#include "client/auth/auth_log.h"

#include "client/api/http_client.h"
#include "client/api/url_encoding.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"

namespace vardant::auth {

namespace {}  // namespace

std::shared_ptr<OAuthClient> OAuthClient::create(const AppConfig& config, EventBus& bus, TokenStore store,
                                                 platform::UrlOpener& opener, OAuthOptions options) {
    return std::shared_ptr<OAuthClient>(new OAuthClient(config, bus, store, opener, std::move(options)));
}

OAuthClient::OAuthClient(const AppConfig& config, EventBus& bus, TokenStore store,
                         platform::UrlOpener& opener, OAuthOptions options)
    : config_(config),
      bus_(bus),
      store_(store),
      opener_(opener),
      clock_(options.clock != nullptr ? *options.clock : system_clock()),
      timings_(options.timings),
      http_(std::move(options.http)) {
    // The built-in client is made only when the options bring no sender; the lambda shares
    // ownership of it.
    if (!http_) {
        http_client_ = std::make_shared<api::HttpClient>();
        http_ = [client = http_client_](const api::HttpRequest& request) { return client->send(request); };
    }
    tokens_ = store_.load();
    AuthState state;
    // An expired pair with a refresh token still counts as signed in; an expired one without it
    // does not.
    state.authenticated = tokens_ && (!tokens_->is_expired(clock_) || !tokens_->refresh_token.empty());
    state_.store(std::make_shared<const AuthState>(std::move(state)));
}

OAuthClient::~OAuthClient() = default;

AuthState OAuthClient::auth_state() const { return *state_.load(); }

bool OAuthClient::is_authenticated() const { return state_.load()->authenticated; }

void OAuthClient::refresh_in_background() {
    // The captured pointer keeps the client alive until the thread ends.
    start_thread(
        "auth-refresh", [self = shared_from_this()] { self->run_background_refresh(); }, true);
}

void OAuthClient::update_auth_state(AuthState state, uint64_t session) {
    std::lock_guard lock(publish_mutex_);
    // A later sign-in or sign-out has made (or is making) its own state current.
    if (session_.load() != session) return;
    auto current = std::make_shared<const AuthState>(std::move(state));
    // Stored before publishing, so a subscriber that calls auth_state() does not read the previous
    // record.
    state_.store(current);
    bus_.publish(auth_state_changed_event, *current);
}

uint64_t OAuthClient::forget_tokens() {
    tokens_.reset();
    const auto cleared = store_.clear();
    if (!cleared.ok) auth_log().error("Failed to clear the stored tokens: {}", cleared.error);
    // Raised even when clearing the store failed. A state made for session 3 is dropped by
    // update_auth_state once this has made it 4.
    return ++session_;
}

std::string OAuthClient::base_url() const { return site_base_url(config_); }

std::optional<std::string> OAuthClient::untrusted_base(const std::string& base) {
    if (api::is_secure_or_loopback(base)) return std::nullopt;
    return base + " is neither an https address nor a loopback address";
}

api::HttpResult OAuthClient::send(api::HttpRequest request) {
    // Replaces whatever timeout the caller had set.
    request.timeout = timings_.call_timeout;
    return http_(request);
}

api::HttpResult OAuthClient::post_form(const std::string& base, std::string_view path,
                                       api::NameValuePairs fields) {
    api::HttpRequest request;
    request.method = api::HttpMethod::post;
    request.url = base + std::string(path);
    request.headers = {{"Origin", base}};
    request.body = api::HttpBody::form(fields);
    return send(std::move(request));
}

}  // namespace vardant::auth
