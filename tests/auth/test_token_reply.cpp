// The token endpoint's answers, usable or not.
#include <gtest/gtest.h>

#include "client/auth/token_reply.h"

namespace vardant::auth {
namespace {

using namespace std::chrono;

TEST(TokenReplyTest, BuildsThePairOrSaysWhy) {
    // A fixed time of receipt makes each expiry exact: a lifetime of 3600 has to give 01:00:00 on
    // the same day.
    const UtcTime now{sys_days{year{2024} / 1 / 1}};
    struct Case {
        std::string name;
        std::string body;
        // Stands in for a refresh_token the body lacks. In "refresh kept" the value "old" ends up
        // in the pair; with no fallback the same gap is an error.
        std::optional<std::string> refresh_fallback;
        // Set when the body must be accepted; when empty, the parser must answer with exactly the
        // text in error.
        std::optional<TokenSet> pair;
        std::string error;
    };
    // The lifetime has to be a JSON number: "60" in quotes is refused, not converted, while 1.5
    // keeps its fraction and becomes 1500 ms. 1e300 is a valid number, so it passes the type check
    // and has to be stopped by the range check.
    const std::vector<Case> cases = {
        {"full", R"({"access_token":"a","refresh_token":"r","expires_in":3600,"scope":"x y"})", std::nullopt,
         TokenSet{"a", "r", now + seconds(3600), "x y"}, ""},
        {"no scope", R"({"access_token":"a","refresh_token":"r","expires_in":60})", std::nullopt,
         TokenSet{"a", "r", now + seconds(60), "fallback scope"}, ""},
        {"fractional lifetime", R"({"access_token":"a","refresh_token":"r","expires_in":1.5})", std::nullopt,
         TokenSet{"a", "r", now + milliseconds(1500), "fallback scope"}, ""},
        {"refresh kept", R"({"access_token":"a2","expires_in":60,"scope":"s"})", "old",
         TokenSet{"a2", "old", now + seconds(60), "s"}, ""},
        {"refresh required", R"({"access_token":"a","expires_in":60})", std::nullopt, std::nullopt,
         "the answer has no refresh_token"},
        {"no access token", R"({"refresh_token":"r","expires_in":60})", std::nullopt, std::nullopt,
         "the answer has no access_token"},
        {"lifetime as text", R"({"access_token":"a","refresh_token":"r","expires_in":"60"})", std::nullopt,
         std::nullopt, "expires_in is not a number"},
        {"no lifetime", R"({"access_token":"a","refresh_token":"r"})", std::nullopt, std::nullopt,
         "the answer has no expires_in"},
        {"absurd lifetime", R"({"access_token":"a","refresh_token":"r","expires_in":1e300})", std::nullopt,
         std::nullopt, "expires_in is out of range"},
        {"token not text", R"({"access_token":7,"refresh_token":"r","expires_in":60})", std::nullopt,
         std::nullopt, "access_token is not text"},
        {"not JSON", "<html>", std::nullopt, std::nullopt, "the answer is not JSON"},
        {"array", "[]", std::nullopt, std::nullopt, "the answer is not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parse_token_reply(c.body, now, "fallback scope", c.refresh_fallback);
        if (c.pair) {
            // The assertion ends the test before std::get could throw on the wrong alternative.
            // The streamed text is evaluated only on failure, when the result holds the error
            // string.
            ASSERT_TRUE(std::holds_alternative<TokenSet>(result)) << std::get<std::string>(result);
            EXPECT_EQ(std::get<TokenSet>(result), *c.pair);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(result));
            EXPECT_EQ(std::get<std::string>(result), c.error);
        }
    }
}

}  // namespace
}  // namespace vardant::auth
