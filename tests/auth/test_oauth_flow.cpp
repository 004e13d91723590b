// The whole sign-in through the simulated browser, and what the listener does
// with every kind of redirect.
#include <gtest/gtest.h>

#include "client/api/vardant_client.h"
#include "client/auth/callback_listener.h"
#include "client/auth/pkce.h"
#include "client/auth/token_json.h"
#include "client/core/thread.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/support/wait.h"

using namespace vardant::api;

namespace vardant::test {
namespace {

using namespace std::chrono;

// A std::string copy of the requested scopes, as the stored entry is expected to hold them when
// the whole list is granted.
const std::string kScopes(auth::SCOPES);

// A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits a character, base64url without padding
// needs 43 characters. The alphabet is the URL-safe one, so "+", "/" and "=" are refused.
bool is_pkce_text(const std::string& text) {
    return text.size() == 43 &&
           text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
               std::string::npos;
}

// Lists the field names of a form body in the order they were sent, so "a=1&b=2" gives "a" and
// "b". Duplicates are kept, which lets a test notice a field sent twice.
std::vector<std::string> form_names(const std::string& body) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < body.size()) {
        // For the last field find() returns npos, and min() turns that into the body's size; start
        // then passes the end and the loop stops.
        const auto end = std::min(body.find('&', start), body.size());
        names.push_back(body.substr(start, body.find('=', start) - start));
        start = end + 1;
    }
    return names;
}

// The Location's query with `query` in place of its own.
std::function<std::string(const std::string&)> with_query(
    std::function<std::string(const std::string&)> query) {
    // The inner function is captured by value because the returned one is stored in the browser's
    // options and called later on its thread.
    return [query](const std::string& location) {
        const auto question = location.find('?');
        const std::string sent = location.substr(question + 1);
        // The question mark stays with the first part, so the inner function receives and returns
        // a query without it.
        return location.substr(0, question + 1) + query(sent);
    };
}

// The value of `name` in "a=1&b=2".
std::string value_in(const std::string& query, const std::string& name) {
    // The "=" belongs to the search, so looking for "code" does not stop at "code_challenge=".
    const auto start = query.find(name + "=");
    if (start == std::string::npos) return {};
    const auto end = query.find('&', start);
    // For "a" in "a=1&b=2", start is 0 and end is 3, so the length is 3 - 0 - 1 - 1 = 1 and the
    // result is "1". The value is returned as sent, with percent-encoding left in place.
    return query.substr(start + name.size() + 1,
                        end == std::string::npos ? std::string::npos : end - start - name.size() - 1);
}

using OAuthFlowTest = OAuthTest;

TEST_F(OAuthFlowTest, SignsInThroughTheBrowser) {
    auto client = make_client();
    EXPECT_FALSE(client->is_authenticated());
    const LoginResult result = login_on_worker(*client);
    ASSERT_EQ(result.value, std::optional<bool>(true)) << result.error.value_or("");

    // The authorization address, byte for byte.
    const auto authorize = requests_to("GET", "/api/oauth/authorize");
    // Ends the test here on any other count, since the lines below index the first request.
    ASSERT_EQ(authorize.size(), 1u);
    const std::string query = authorize[0].target.substr(authorize[0].target.find('?') + 1);
    const std::string state = value_in(query, "state");
    const std::string challenge = value_in(query, "code_challenge");
    EXPECT_TRUE(is_pkce_text(state)) << state;
    EXPECT_TRUE(is_pkce_text(challenge)) << challenge;
    // The state and the challenge cannot be known beforehand, so they are read from the query and
    // put back into the expected text. Everything else, including the order of the parameters and
    // the encoding of the redirect address, has to match exactly.
    EXPECT_EQ(
        query,
        "response_type=code&client_id=" + std::string(auth::DEFAULT_CLIENT_ID) +
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" + std::to_string(port_) +
            "%2Fcallback&scope=profile%3Aread+skills%3Aread+skills%3Awrite+loadouts%3Aread+loadouts%3Awrite"
            "+inventory%3Aread+inventory%3Awrite+notifications%3Aread+notifications%3Awrite"
            "+exchange%3Aread+exchange%3Awrite&state=" +
            state + "&code_challenge=" + challenge + "&code_challenge_method=S256");

    // The code exchange.
    const auto exchange = requests_to("POST", "/api/oauth/token");
    ASSERT_EQ(exchange.size(), 1u);
    // The comparison covers the order of the fields too, and an extra field would fail it.
    EXPECT_EQ(form_names(exchange[0].body),
              (std::vector<std::string>{"grant_type", "code", "client_id", "redirect_uri", "code_verifier"}));
    EXPECT_EQ(exchange[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(exchange[0].header("Origin"), fake_.site_base());
    const std::string verifier = value_in(exchange[0].body, "code_verifier");
    EXPECT_TRUE(is_pkce_text(verifier)) << verifier;
    // This ties the two requests together: the challenge sent with the authorization address must
    // be the one computed from the verifier that goes out with the code.
    EXPECT_EQ(auth::generate_code_challenge(verifier), challenge);

    const auto userinfo = requests_to("GET", "/api/oauth/userinfo");
    ASSERT_EQ(userinfo.size(), 1u);
    EXPECT_EQ(userinfo[0].header("Authorization"), "Bearer " + oauth_->last_access_token());

    // One full state, and the pair in the store.
    const auto states = states_.states();
    // A sign-in publishes one state that is already complete; a first state without the user's
    // name would make this 2.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].authenticated);
    EXPECT_EQ(states[0].username, "tester");
    EXPECT_EQ(states[0].user_id, 42);
    EXPECT_EQ(states[0].avatar_url, "9b2f4c1d");
    EXPECT_EQ(states[0].scopes, auth::split_scopes(auth::SCOPES));
    // The line above splits the same constant on both sides, so the count is checked by itself:
    // one scope for the profile and a read and write pair for five other areas, 1 + 5 * 2 = 11.
    EXPECT_EQ(states[0].scopes.size(), 11u);
    EXPECT_EQ(client->auth_state(), states[0]);
    // The expiry is compared to the microsecond, as 3600 seconds after the time clock_ shows.
    EXPECT_EQ(stored_entry(), stored_json(oauth_->last_access_token(), oauth_->last_refresh_token(),
                                          auth::utc_now_micros(clock_) + seconds(3600), kScopes));
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Login successful"));
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Opened browser for login. Waiting for callback on port " +
                              std::to_string(port_) + "..."));

    // The sign-in can return before the browser's thread has stored the page it received, so the
    // test waits before reading it.
    ASSERT_TRUE(browser_.wait_done());
    const auto page = browser_.callback_response();
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Login successful!"), std::string::npos);
    EXPECT_EQ(page->headers.get("Connection"), "close");
}

TEST_F(OAuthFlowTest, PublishesTheScopesTheServiceGranted) {
    // The service grants two scopes where the sign-in asks for eleven, so publishing the requested
    // list would show up here.
    oauth_->set_token_scopes({"profile:read", "skills:read"});
    signed_in_client();
    ASSERT_EQ(states_.count(), 1u);
    EXPECT_EQ(states_.states()[0].scopes, (std::vector<std::string>{"profile:read", "skills:read"}));
}

TEST_F(OAuthFlowTest, LargeTokensSurviveTheStore) {
    oauth_->set_large_tokens(true);
    signed_in_client();
    // Checks the setup first: with short tokens the rest would pass without testing anything about
    // size.
    ASSERT_GE(oauth_->last_access_token().size(), 1500u);
    // What a restart finds.
    auto restarted = make_client();
    EXPECT_TRUE(restarted->is_authenticated());
    const auto token = restarted->get_access_token();
    EXPECT_EQ(token, oauth_->last_access_token());
}

TEST_F(OAuthFlowTest, TheTokenOpensSignedInSiteRoutes) {
    auto client = signed_in_client();
    VardantClient site(config_, *client, &bus_);
    EXPECT_TRUE(site.is_authenticated());
    EXPECT_TRUE(site.get_skills().has_value());
    // Takes the latest matching request, the one that get_skills() above has just caused.
    EXPECT_EQ(requests_to("GET", "/api/tools/skills").back().header("Authorization"),
              "Bearer " + oauth_->last_access_token());
}

TEST_F(OAuthFlowTest, AStoreThatRefusesThePairFailsTheSignIn) {
    backend_.set_failure(platform::CredentialFailure::write_refused);
    auto client = make_client();
    // A refused store is a finished sign-in with the value false, not an error in the result.
    EXPECT_EQ(login_on_worker(*client).value, std::optional<bool>(false));
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Token exchange failed: The store refused the entry"));
    EXPECT_EQ(states_.count(), 0u);
    EXPECT_FALSE(client->is_authenticated());
    EXPECT_EQ(client->get_access_token(), std::nullopt) << "a pair the store refused is not kept";
}

TEST_F(OAuthFlowTest, ARefusedCodeExchangeFailsTheSignIn) {
    // The fault answers in place of the token endpoint, so the browser part still succeeds and the
    // failure comes from the exchange alone.
    fake_.add_fault(
        fake::Fault::reply("POST", "/api/oauth/token", 400, fake::Json{{"error", "invalid_grant"}}));
    auto client = make_client();
    EXPECT_EQ(login_on_worker(*client).value, std::optional<bool>(false));
    EXPECT_TRUE(log_.contains(
        R"([Vardant.Auth] Token exchange failed: 400 Bad Request — {"error":"invalid_grant"})"));
    // The window's line leaves the service's body to the log.
    EXPECT_EQ(client->login_failure(), "Token exchange failed: 400 Bad Request");
    // The message has two lines: the general one and, below it, the reason that login_failure()
    // gives.
    EXPECT_EQ(auth::login_failed_message(*client),
              "Login failed — check logs for details\nToken exchange failed: 400 Bad Request");
    EXPECT_EQ(states_.count(), 0u);
    EXPECT_EQ(stored_entry(), std::nullopt);
}

// One way for the browser to come back, with what the user sees, what is logged and whether the
// code is exchanged.
struct CallbackCase {
    std::string name;
    fake::AuthorizeMode mode;
    BrowserOptions browser;
    bool result;
    int page_status;
    std::string page_text;  // "" : not checked
    std::string log_line;   // "" : not checked
    bool exchanges;         // a token request went out
};

TEST_F(OAuthFlowTest, HandlesEveryKindOfRedirect) {
    const auto keep_state = [](const std::string& sent, const std::string& extra) {
        // The genuine state is carried over so that a case fails for its own reason; without it
        // the listener would report a state mismatch instead.
        return extra + "&state=" + value_in(sent, "state");
    };
    // The browser column fills BrowserOptions in the order of its fields: rewrite, call_back,
    // strays_first. So {{}, true, true} means the Location unchanged, a real callback and the
    // stray requests before it, while {} leaves the defaults.
    const std::vector<CallbackCase> cases = {
        {"deny",
         fake::AuthorizeMode::deny,
         {},
         false,
         200,
         "<h1>Login failed: access_denied</h1>",
         "[Vardant.Auth] Login failed: access_denied",
         false},
        {"wrong state",
         fake::AuthorizeMode::tamper,
         {},
         false,
         200,
         "<h1>Login failed: state mismatch</h1>",
         "[Vardant.Auth] State mismatch — possible CSRF attack",
         false},
        {"missing state",
         fake::AuthorizeMode::approve,
         {with_query([](const std::string& sent) { return "code=" + value_in(sent, "code"); })},
         false,
         200,
         "<h1>Login failed: state mismatch</h1>",
         "[Vardant.Auth] State mismatch — possible CSRF attack",
         false},
        {"neither code nor error",
         fake::AuthorizeMode::approve,
         {[](const std::string& location) { return location.substr(0, location.find('?')); }},
         false,
         400,
         "",
         "[Vardant.Auth] Login timed out or no code received",
         false},
        {"strays before the redirect",
         fake::AuthorizeMode::approve,
         {{}, true, true},
         true,
         200,
         "<h1>Login successful!</h1>",
         "",
         true},
        {"error holding markup",
         fake::AuthorizeMode::approve,
         {with_query([&](const std::string& sent) { return keep_state(sent, "error=%3Cb%3Ex%3C%2Fb%3E"); })},
         false,
         200,
         "<h1>Login failed: &lt;b&gt;x&lt;/b&gt;</h1>",
         "[Vardant.Auth] Login failed: <b>x</b>",
         false},
        {"empty code",
         fake::AuthorizeMode::approve,
         {with_query([&](const std::string& sent) { return keep_state(sent, "code="); })},
         false,
         400,
         "",
         "[Vardant.Auth] Login timed out or no code received",
         false},
        {"repeated code",
         fake::AuthorizeMode::approve,
         {with_query([&](const std::string& sent) {
             // The first value has to win. The query becomes
             // "code=<real>&code=bogus&state=<sent>", and exchanging "bogus" would not complete
             // the sign-in this case expects.
             return keep_state(sent, "code=" + value_in(sent, "code") + "&code=bogus");
         })},
         true,
         200,
         "<h1>Login successful!</h1>",
         "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode and the options must be in place before the sign-in starts, because the browser
        // copies its options as soon as its thread runs.
        oauth_->set_authorize_mode(c.mode);
        browser_.set_options(c.browser);
        fake_.clear_requests();
        log_.clear();
        // The recorded states are not cleared between cases, so the case is judged by the
        // difference from this count.
        const size_t published = states_.count();
        auto client = make_client();
        const LoginResult result = login_on_worker(*client);
        // callback_response() keeps the last page it got, so without this wait the page of the
        // previous case could be read.
        ASSERT_TRUE(browser_.wait_done());

        EXPECT_EQ(result.value, std::optional<bool>(c.result)) << result.error.value_or("");
        const auto page = browser_.callback_response();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, c.page_status);
        if (!c.page_text.empty()) {
            EXPECT_NE(page->body.find(c.page_text), std::string::npos) << page->body;
        }
        if (!c.log_line.empty()) {
            EXPECT_TRUE(log_.contains(c.log_line)) << c.log_line;
        }
        // A redirect that is refused or brings no code must not cause a token request at all.
        EXPECT_EQ(requests_to("POST", "/api/oauth/token").size(), c.exchanges ? 1u : 0u);
        // Measured before logout(), which publishes a state of its own and would add one to the
        // count.
        EXPECT_EQ(states_.count() - published, c.result ? 1u : 0u);
        if (c.browser.strays_first) {
            // The favicon gets 404 and the POST gets 501. That the sign-in then succeeds shows
            // that neither of them, nor the idle connection, used up the wait.
            EXPECT_EQ(browser_.stray_statuses(), (std::vector<int>{404, 501}));
        }
        // Removes the stored pair so that the next case starts signed out.
        client->logout();
    }
}

TEST_F(OAuthFlowTest, NoRedirectTimesOutAndFreesThePort) {
    oauth_->set_authorize_mode(fake::AuthorizeMode::no_redirect);
    auth::OAuthOptions options;
    // A short wait lets the test reach the timeout quickly.
    options.timings.callback_wait = milliseconds(300);
    auto client = make_client(options);
    EXPECT_EQ(login_on_worker(*client).value, std::optional<bool>(false));
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Login timed out or no code received"));
    EXPECT_EQ(client->login_failure(), "Login timed out or no code received");
    EXPECT_EQ(states_.count(), 0u);
    // Creating a listener binds the port, so it would throw if the sign-in still held its own.
    EXPECT_NO_THROW(auth::CallbackListener(port_, "s")) << "the port must be free again at once";
}

TEST_F(OAuthFlowTest, WithoutABrowserTheSignInEndsAtOnceThroughItsFailure) {
    BrowserOptions no_browser;
    no_browser.opens = false;
    browser_.set_options(no_browser);
    // A wait that ran out would log its own line, which must not come.
    auth::OAuthOptions options;
    options.timings.callback_wait = std::chrono::seconds(20);
    auto client = make_client(options);
    // Before any sign-in there is no reason to add, so the message is the general line alone; the
    // second line appears further down, after the failure.
    EXPECT_EQ(auth::login_failed_message(*client), "Login failed — check logs for details");
    EXPECT_EQ(login_on_worker(*client).value, std::optional<bool>(false));
    // The browser records the address even when it reports that it could not open it, which shows
    // that the sign-in did ask for one.
    ASSERT_EQ(browser_.opened().size(), 1u);
    EXPECT_TRUE(log_.contains("[Vardant.Auth] No browser could be opened for login"));
    EXPECT_FALSE(log_.contains("[Vardant.Auth] Login timed out or no code received"));
    EXPECT_EQ(auth::login_failed_message(*client),
              "Login failed — check logs for details\nNo browser could be opened");
    // The address was handed to the opener but not fetched by anyone.
    EXPECT_TRUE(requests_to("GET", "/api/oauth/authorize").empty());
    EXPECT_EQ(states_.count(), 0u);
    EXPECT_NO_THROW(auth::CallbackListener(port_, "s")) << "the port must be free again at once";
}

TEST_F(OAuthFlowTest, ABoundPortFailsTheSignInWithTheSystemsReason) {
    // Another sign-in holds the port.
    auth::CallbackListener other(port_, "other");
    auto client = make_client();
    const LoginResult result = login_on_worker(*client);
    // A port that cannot be bound comes back as an error without a value, unlike a refused or
    // timed-out sign-in, whose value is false.
    EXPECT_FALSE(result.value.has_value());
    EXPECT_EQ(result.error, "Address already in use");
    // The listener has to be bound before the browser is opened, or the user would be sent to a
    // page whose redirect reaches the other sign-in.
    EXPECT_TRUE(browser_.opened().empty());
    EXPECT_EQ(states_.count(), 0u);
}

}  // namespace
}  // namespace vardant::test
