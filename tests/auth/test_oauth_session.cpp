// Keeping the user signed in: refresh, start-up, sign-out, and where credentials may go.
#include <gtest/gtest.h>

#include <atomic>

#include "client/auth/token_json.h"
#include "client/core/thread.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using namespace std::chrono;

// The tests write entries straight into the backend under these two names, so they must be the
// ones the client reads.
const std::string kService = "VardantClient";
const std::string kAccount = "oauth_tokens";

// The state of a client that has only looked at the stored pair: signed in, but without name or
// scopes, which are there once the user info has been fetched.
AuthState flag_only() {
    AuthState state;
    state.authenticated = true;
    return state;
}

class OAuthSessionTest : public OAuthTest {
protected:
    // Signs in with the first client, then plays a restart: a second client
    // made from what the store holds, `elapsed` later.
    std::shared_ptr<auth::OAuthClient> restarted_after(microseconds elapsed) {
        // The first client is dropped at once; what matters is the pair it leaves in the store.
        signed_in_client();
        clock_.advance(elapsed);
        fake_.clear_requests();
        // Counted before the second client is made, so a state published while it is being created
        // would be seen as well.
        published_before_ = states_.count();
        return make_client();
    }
    std::vector<AuthState> published_since() const {
        const auto all = states_.states();
        // With published_before_ at 1 and three states recorded, this returns the last two.
        return {all.begin() + static_cast<long>(published_before_), all.end()};
    }
    size_t token_posts() const { return requests_to("POST", "/api/oauth/token").size(); }

    size_t published_before_ = 0;
};

TEST_F(OAuthSessionTest, RefreshesOnlyWithinTheMargin) {
    // The token answer then names no scopes, and the stored pair is expected to fall back to the
    // requested ones, as checked below.
    oauth_->set_omit_scope(true);
    auto client = signed_in_client();
    const std::string first = oauth_->last_access_token();
    const auto stored = auth::parse_token_set_json(*stored_entry());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->expires_at, auth::utc_now_micros(clock_) + seconds(3600));
    EXPECT_EQ(stored->scope, std::string(auth::SCOPES));

    // The pair lasts 3600 seconds, so 300 are left now and the token is still handed out as it is.
    // One microsecond later less than 300 seconds remain, and the same call refreshes.
    clock_.advance(seconds(3300));  // exactly the margin left
    EXPECT_EQ(client->get_access_token(), first);
    EXPECT_EQ(oauth_->refresh_calls(), 0);
    clock_.advance(microseconds(1));
    const auto refreshed = client->get_access_token();
    EXPECT_EQ(oauth_->refresh_calls(), 1);
    EXPECT_NE(refreshed, first);
    EXPECT_EQ(refreshed, oauth_->last_access_token());
    // The new pair must be in the store too, or a restart would begin with the old one.
    EXPECT_EQ(auth::parse_token_set_json(*stored_entry())->access_token, oauth_->last_access_token());
}

TEST_F(OAuthSessionTest, ConcurrentCallersShareOneRefresh) {
    auto client = signed_in_client();
    // 100 seconds are fewer than the margin of 300, so every one of the threads finds the token
    // due for a refresh.
    clock_.advance(seconds(3500));  // 100 s left
    constexpr int kThreads = 8;
    // Sized beforehand so that each thread writes to an element of its own; the vector does not
    // grow and needs no lock.
    std::vector<std::optional<std::string>> tokens(kThreads);
    std::vector<ThreadHandle> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.push_back(start_thread("token-reader", [&, i] { tokens[i] = client->get_access_token(); }));
    }
    // The tokens may be read only after all threads have been joined.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(oauth_->refresh_calls(), 1);
    for (const auto& token : tokens) EXPECT_EQ(token, oauth_->last_access_token());
}

TEST_F(OAuthSessionTest, ARejectedRefreshSignsOut) {
    auto client = signed_in_client();
    const size_t before = states_.count();
    // A subscriber that asks for the token again must not deadlock.
    std::atomic<bool> asked_back{false};
    // Declared after client and asked_back, so it is destroyed before the objects its callback
    // refers to.
    Subscription ask_back(bus_, auth_state_changed_event, [&](const AuthState&) {
        EXPECT_EQ(client->get_access_token(), std::nullopt);
        asked_back = true;
    });
    fake_.add_fault(
        fake::Fault::reply("POST", "/api/oauth/token", 401, fake::Json{{"error", "invalid_grant"}}));
    clock_.advance(seconds(3500));
    // With 100 seconds left the old access token has not expired, yet it is not handed out after
    // the service has rejected the refresh.
    EXPECT_EQ(client->get_access_token(), std::nullopt);
    EXPECT_EQ(stored_entry(), std::nullopt);
    ASSERT_EQ(states_.count(), before + 1);
    // The one state published is the signed-out one, equal to a default AuthState.
    EXPECT_EQ(states_.states().back(), AuthState{});
    EXPECT_FALSE(client->is_authenticated());
    EXPECT_TRUE(asked_back);
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Refresh token rejected (HTTP 401), clearing session"));
}

TEST_F(OAuthSessionTest, AFailedRefreshKeepsThePairAndTriesAgain) {
    auto client = signed_in_client();
    const auto entry = stored_entry();
    const size_t before = states_.count();
    fake_.add_fault(fake::Fault::reply("POST", "/api/oauth/token", 500, fake::Json{{"error", "boom"}}));
    clock_.advance(seconds(3500));
    // A server error gives the caller no token this time, but unlike a 401 it leaves the entry,
    // the signed-in flag and the published states as they were.
    EXPECT_EQ(client->get_access_token(), std::nullopt);
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Token refresh failed (HTTP 500), will retry"));
    EXPECT_EQ(stored_entry(), entry);
    EXPECT_TRUE(client->is_authenticated());
    EXPECT_EQ(states_.count(), before);

    // The clock has not moved, so the pair is still due and this call asks again. The fault
    // answered the first request and does not affect this one.
    const auto second = client->get_access_token();
    EXPECT_EQ(second, oauth_->last_access_token());
    EXPECT_EQ(oauth_->refresh_calls(), 1) << "the second call refreshed";
}

TEST_F(OAuthSessionTest, ARefreshWithoutRefreshTokenKeepsTheOldOne) {
    auto client = signed_in_client();
    const std::string refresh = oauth_->last_refresh_token();
    // Set after the sign-in, so the first pair has a refresh token that can be kept.
    oauth_->set_omit_refresh_token(true);
    clock_.advance(seconds(3500));
    const auto token = client->get_access_token();
    ASSERT_EQ(token, oauth_->last_access_token());
    const auto stored = auth::parse_token_set_json(*stored_entry());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refresh_token, refresh);
    EXPECT_EQ(stored->access_token, oauth_->last_access_token());
}

TEST_F(OAuthSessionTest, ARefreshTheStoreRefusesKeepsTheNewPairInMemory) {
    auto client = signed_in_client();
    // Set after the sign-in as well, so it is the refreshed pair that the store refuses and not
    // the first one.
    backend_.set_failure(platform::CredentialFailure::write_refused);
    clock_.advance(seconds(3500));
    // The service did issue a new pair, but the call returns nothing as long as the pair could not
    // be stored.
    EXPECT_EQ(client->get_access_token(), std::nullopt);
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Token refresh failed (network): The store refused the entry"));
    backend_.set_failure(platform::CredentialFailure::none);
    const auto token = client->get_access_token();
    EXPECT_EQ(token, oauth_->last_access_token()) << "the rotated pair was kept";
    // The count stays at 1: the second call delivers the pair obtained by the first and does not
    // refresh again.
    EXPECT_EQ(oauth_->refresh_calls(), 1);
}

TEST_F(OAuthSessionTest, StartsFromTheStoredPair) {
    struct Case {
        std::string name;
        // The pair lasts 3600 seconds, so 60 leaves it valid and 7200 is an hour past its end.
        microseconds elapsed;
        bool drop_refresh_token;
        bool authenticated;
    };
    const std::vector<Case> cases = {
        {"valid pair", seconds(60), false, true},
        {"expired pair with refresh token", seconds(7200), false, true},
        {"expired pair without refresh token", seconds(7200), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signed_in_client();
        if (c.drop_refresh_token) {
            auto stored = *auth::parse_token_set_json(*stored_entry());
            // An entry without a refresh token cannot be renewed, so once it has expired the
            // client must start signed out.
            stored.refresh_token.clear();
            backend_.set_entry(kService, kAccount, auth::token_set_json(stored));
        }
        clock_.advance(c.elapsed);
        fake_.clear_requests();
        const size_t before = states_.count();
        auto client = make_client();
        // An expired pair with a refresh token still counts as signed in, because it can be
        // renewed.
        EXPECT_EQ(client->auth_state(), c.authenticated ? flag_only() : AuthState{});
        EXPECT_EQ(states_.count(), before);
        // Starting up reads the store and nothing else: no request goes out and, by the check
        // above, no state is published. That work belongs to refresh_in_background().
        EXPECT_TRUE(fake_.requests().empty());
        backend_.set_entry(kService, kAccount, "");
    }
}

TEST_F(OAuthSessionTest, BackgroundRefreshPublishesTheFullState) {
    auto client = restarted_after(seconds(7200));
    client->refresh_in_background();
    // The refresh runs apart from this thread, so its published state is waited for.
    ASSERT_TRUE(wait_until([&] { return states_.count() > published_before_; }));
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Access token expired, refreshing via refresh token..."));
    const auto states = published_since();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].username, "tester");
    // The full list of scopes tells this state from the bare flag with which the client started.
    EXPECT_EQ(states[0].scopes.size(), 11u);
    EXPECT_EQ(oauth_->refresh_calls(), 1);
}

TEST_F(OAuthSessionTest, BackgroundRefreshFailuresPublishWhatIsLeft) {
    struct Case {
        std::string name;
        microseconds elapsed;
        fake::Fault fault;
        AuthState published;
        bool stored;
    };
    // The elapsed time decides which request fails. After 7200 seconds the token has expired and
    // the refresh comes first; after 60 seconds it is still valid and the user info is the first
    // thing asked for.
    const std::vector<Case> cases = {
        {"refresh answered 500", seconds(7200),
         fake::Fault::reply("POST", "/api/oauth/token", 500, fake::Json{}), flag_only(), true},
        {"refresh answered 401", seconds(7200),
         fake::Fault::reply("POST", "/api/oauth/token", 401, fake::Json{}), AuthState{}, false},
        {"user info answered 500", seconds(60),
         fake::Fault::reply("GET", "/api/oauth/userinfo", 500, fake::Json{}), flag_only(), true},
        {"user info not an object", seconds(60),
         fake::Fault::reply("GET", "/api/oauth/userinfo", 200, fake::Json::array()), flag_only(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = restarted_after(c.elapsed);
        // Added after the restart is set up, because the sign-in inside restarted_after() uses the
        // same two endpoints and would meet the fault first.
        fake_.add_fault(c.fault);
        client->refresh_in_background();
        ASSERT_TRUE(wait_until([&] { return states_.count() > published_before_; }));
        const auto states = published_since();
        // A failure publishes one state as well, so whoever waits for the outcome of the refresh
        // gets an answer.
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0], c.published);
        // Just the 401 costs the user the stored pair; a 500 or an unusable user info answer
        // leaves it in place.
        EXPECT_EQ(stored_entry().has_value(), c.stored);
        EXPECT_EQ(client->is_authenticated(), c.published.authenticated);
        fake_.clear_faults();
    }
}

TEST_F(OAuthSessionTest, SignsOutEvenWhenTheServiceIsUnreachable) {
    struct Case {
        std::string name;
        std::optional<fake::Fault> fault;
        // Expected when the connection was lost. An answer with status 500 is still an answer and
        // is not logged as a failed revocation.
        bool revocation_logged;
    };
    const std::vector<Case> cases = {
        {"service answers", std::nullopt, false},
        {"connection dropped",
         fake::Fault::dropped("POST", "/api/oauth/revoke", fake::Fault::Drop::before_headers, 0, 0), true},
        {"service fails", fake::Fault::reply("POST", "/api/oauth/revoke", 500, fake::Json{}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = signed_in_client();
        // Remembered before signing out, to check that this is the token being revoked.
        const std::string access = oauth_->last_access_token();
        if (c.fault) fake_.add_fault(*c.fault);
        fake_.clear_requests();
        log_.clear();
        const size_t before = states_.count();

        client->logout();
        // A connection that died unanswered may be tried once more.
        const auto revoke = requests_to("POST", "/api/oauth/revoke");
        ASSERT_FALSE(revoke.empty());
        EXPECT_EQ(revoke[0].body, "token=" + access + "&client_id=" + std::string(auth::DEFAULT_CLIENT_ID));
        EXPECT_EQ(revoke[0].header("Origin"), fake_.site_base());
        EXPECT_EQ(stored_entry(), std::nullopt);
        // However the revocation ends, signing out publishes exactly one state, and by the checks
        // around it the entry and the token are gone.
        ASSERT_EQ(states_.count(), before + 1);
        EXPECT_EQ(states_.states().back(), AuthState{});
        EXPECT_EQ(client->get_access_token(), std::nullopt);
        EXPECT_TRUE(log_.contains("[Vardant.Auth] Logged out"));
        EXPECT_EQ(log_.find_containing("[Vardant.Auth] Token revocation failed: ").has_value(),
                  c.revocation_logged);
        // With a fault in place the fake service did not process the request, so its list of
        // revoked tokens is looked at in the plain case alone.
        if (!c.fault) {
            EXPECT_EQ(oauth_->revoked_tokens().back(), access);
        }
        fake_.clear_faults();
    }
}

// Credentials never go to a base that is neither https nor loopback.
class InsecureBaseTest : public OAuthTest {
protected:
    // Replaces the transport, so a request of any kind made through it fails the test and names
    // its address. ADD_FAILURE() does not leave the function, which is why an error is still
    // returned to the client.
    InsecureBaseTest() {
        options_.http = [](const api::HttpRequest& request) -> api::HttpResult {
            ADD_FAILURE() << "a request went to " << request.url;
            return api::TransportError{api::TransportErrorKind::other, "refused by the test"};
        };
    }
    auth::OAuthOptions options_;
};

TEST_F(InsecureBaseTest, SendsNothingToAPlainHttpBase) {
    // The base is changed before the client is made, so the client works with the plain http
    // address from the start.
    config_.set_vardant_base_url("http://vardant.invalid");
    auto client = make_client(options_);
    EXPECT_EQ(login_on_worker(*client).value, std::optional<bool>(false));
    // The refusal comes before the browser: the authorization address is not handed out either.
    EXPECT_TRUE(browser_.opened().empty());
    EXPECT_EQ(states_.count(), 0u);
    EXPECT_TRUE(log_.find_containing("[Vardant.Auth] Login refused: http://vardant.invalid").has_value());
}

TEST_F(InsecureBaseTest, KeepsAStoredPairButNeitherRefreshesNorRevokes) {
    config_.set_vardant_base_url("http://vardant.invalid");
    // The entry is written by hand because no sign-in can succeed against this base. Its 100
    // seconds are inside the refresh margin of 300, so asking for the token leads to the refresh
    // that must be refused.
    const std::string entry = stored_json("stored-access", "stored-refresh",
                                          auth::utc_now_micros(clock_) + seconds(100), "profile:read");
    backend_.set_entry(kService, kAccount, entry);
    auto client = make_client(options_);
    EXPECT_TRUE(client->is_authenticated());
    EXPECT_EQ(client->get_access_token(), std::nullopt);
    EXPECT_TRUE(log_.find_containing("[Vardant.Auth] Token refresh failed (network): ").has_value());
    // A refused refresh counts as a passing failure, so the pair stays as it was and the user
    // remains signed in.
    EXPECT_EQ(stored_entry(), entry);
    EXPECT_TRUE(client->is_authenticated());

    // Signing out clears the local session without a revocation; a request sent here would fail
    // the test through the replaced transport.
    client->logout();
    EXPECT_EQ(stored_entry(), std::nullopt);
    EXPECT_FALSE(client->is_authenticated());
}

}  // namespace
}  // namespace vardant::test
