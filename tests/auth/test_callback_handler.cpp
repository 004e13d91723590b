// What the loopback listener answers, request by request.
#include <gtest/gtest.h>

#include "client/auth/callback_handler.h"
#include "client/core/html_text.h"

namespace vardant::auth {
namespace {

constexpr const char* kState = "expected-state";

// One request with the reply expected for it. ends_wait tells whether the reply carries an
// outcome, and the three fields after it are compared when it does.
struct Case {
    std::string name;
    CallbackRequest request;
    int status;
    std::string heading;  // "" : no page
    bool ends_wait;
    std::optional<std::string> code;
    std::optional<std::string> error;
    bool state_matches;
};

TEST(CallbackHandlerTest, AnswersEachRequest) {
    const auto get = [](std::vector<std::pair<std::string, std::string>> query) {
        // The query is a list of pairs and not a map, so repeated names and their order reach the
        // handler.
        return CallbackRequest{"GET", "/callback", std::move(query)};
    };
    // The status and the end of the wait are separate matters. A callback with neither code nor
    // error gets 400 and still ends the wait, while a wrong path (404) or method (501) leaves the
    // listener waiting. A state mismatch is a page with status 200 whose outcome still holds the
    // code "c1", so the caller has to look at state_matches before using it.
    const std::vector<Case> cases = {
        {"code and state", get({{"code", "c1"}, {"state", kState}}), 200, "<h1>Login successful!</h1>", true,
         "c1", std::nullopt, true},
        {"wrong state", get({{"code", "c1"}, {"state", "other"}}), 200,
         "<h1>Login failed: state mismatch</h1>", true, "c1", std::nullopt, false},
        {"no state", get({{"code", "c1"}}), 200, "<h1>Login failed: state mismatch</h1>", true, "c1",
         std::nullopt, false},
        {"error", get({{"error", "access_denied"}, {"state", kState}}), 200,
         "<h1>Login failed: access_denied</h1>", true, std::nullopt, "access_denied", true},
        {"error as markup", get({{"error", "<b>x</b>"}}), 200, "<h1>Login failed: &lt;b&gt;x&lt;/b&gt;</h1>",
         true, std::nullopt, "<b>x</b>", false},
        {"error wins over code", get({{"code", "c1"}, {"error", "e"}, {"state", kState}}), 200,
         "<h1>Login failed: e</h1>", true, "c1", "e", true},
        {"neither", get({{"state", kState}}), 400, "", true, std::nullopt, std::nullopt, true},
        {"empty code", get({{"code", ""}, {"state", kState}}), 400, "", true, std::nullopt, std::nullopt,
         true},
        {"repeated code", get({{"code", "first"}, {"code", "second"}, {"state", kState}}), 200,
         "<h1>Login successful!</h1>", true, "first", std::nullopt, true},
        {"empty then real code", get({{"code", ""}, {"code", "real"}, {"state", kState}}), 200,
         "<h1>Login successful!</h1>", true, "real", std::nullopt, true},
        {"other path", CallbackRequest{"GET", "/favicon.ico", {{"code", "c1"}, {"state", kState}}}, 404, "",
         false, std::nullopt, std::nullopt, false},
        {"longer path", CallbackRequest{"GET", "/callback/x", {{"code", "c1"}}}, 404, "", false, std::nullopt,
         std::nullopt, false},
        {"other method", CallbackRequest{"POST", "/callback", {{"code", "c1"}, {"state", kState}}}, 501, "",
         false, std::nullopt, std::nullopt, false},
    };
    // One handler answers the whole table, so a reply must not depend on the requests before it.
    const CallbackHandler handler(kState);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CallbackReply reply = handler.handle(c.request);
        EXPECT_EQ(reply.status, c.status);
        // An empty heading demands an empty body, not just a page without that heading.
        if (c.heading.empty()) {
            EXPECT_EQ(reply.body, "");
        } else {
            EXPECT_NE(reply.body.find(c.heading), std::string::npos) << reply.body;
            EXPECT_EQ(reply.content_type, "text/html");
        }
        // This check ends the test when it fails, because the comparisons below make sense only if
        // the outcome is there exactly when expected.
        ASSERT_EQ(reply.outcome.has_value(), c.ends_wait);
        if (!reply.outcome) continue;
        EXPECT_EQ(reply.outcome->code, c.code);
        EXPECT_EQ(reply.outcome->error, c.error);
        EXPECT_EQ(reply.outcome->state_matches, c.state_matches);
    }
}

TEST(CallbackHandlerTest, PagesTellTheUserWhatToDo) {
    const CallbackHandler handler(kState);
    // Both pages tell the user to close the tab, but the way back to the app is mentioned after a
    // success.
    const auto success = handler.handle({"GET", "/callback", {{"code", "c"}, {"state", kState}}});
    EXPECT_NE(success.body.find("<p>You can close this tab and return to the app.</p>"), std::string::npos);
    const auto failure = handler.handle({"GET", "/callback", {{"error", "e"}}});
    EXPECT_NE(failure.body.find("<p>You can close this tab.</p>"), std::string::npos);
    // Each character must be escaped exactly once: the quote becomes "&#x27;", and escaping
    // ampersands after quotes would turn that into "&amp;#x27;".
    EXPECT_EQ(escape_html(R"(<a href="x">'&'</a>)"),
              "&lt;a href=&quot;x&quot;&gt;&#x27;&amp;&#x27;&lt;/a&gt;");
}

}  // namespace
}  // namespace vardant::auth
