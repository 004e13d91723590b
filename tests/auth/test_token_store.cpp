// The token pair's records and its stored text.
#include <gtest/gtest.h>

#include "client/auth/token_json.h"
#include "client/auth/token_store.h"
#include "client/platform/fake/memory_credential_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scoped_home.h"

namespace vardant::auth {
namespace {

using namespace std::chrono;
using platform::CredentialFailure;

// Both names are spelled out here, not taken from TokenStore, so a store that writes under another
// name fails the exact-text test. Entries already on users' machines are found by these names.
const std::string kService = "VardantClient";
const std::string kAccount = "oauth_tokens";

UtcTime at(int year, unsigned month, unsigned day, int hour, int minute, int second, int micros = 0) {
    // The parameter hides std::chrono::year, hence the full name. The date becomes a count of days
    // first, and the time of day is then added to it as durations.
    return UtcTime{sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute) +
                   seconds(second) + microseconds(micros)};
}

class TokenStoreTest : public ::testing::Test {
protected:
    test::ScopedHome home_;
    // Declared before store_, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    platform::MemoryCredentialBackend backend_;
    TokenStore store_{backend_};
};

TEST_F(TokenStoreTest, WritesTheExactSecretText) {
    struct Case {
        TokenSet tokens;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"a\xC3\xA9\xF0\x9F\x98\x80", "r", at(2030, 1, 2, 3, 4, 5, 6), "profile:read"},
         R"({"access_token": "a\u00e9\ud83d\ude00", "refresh_token": "r", "expires_at": "2030-01-02T03:04:05.000006", "scope": "profile:read"})"},
        {{"a", "r", at(2030, 1, 2, 3, 4, 5), ""},
         R"({"access_token": "a", "refresh_token": "r", "expires_at": "2030-01-02T03:04:05", "scope": ""})"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store_.save(c.tokens).ok);
        EXPECT_EQ(backend_.entry(kService, kAccount), c.text);
        EXPECT_EQ(store_.load(), c.tokens);
    }
}

TEST_F(TokenStoreTest, LoadsWhatItCanAndNothingElse) {
    // Builds an entry that varies in its expiry. An empty extra drops the scope key, which must
    // load as an empty scope and not as a failure.
    const auto text = [](const std::string& expiry, const std::string& extra = R"(, "scope": "s")") {
        return R"({"access_token": "a", "refresh_token": "r", "expires_at": ")" + expiry + "\"" + extra + "}";
    };
    struct Case {
        std::string name;
        std::optional<std::string> entry;  // nothing: no entry at all
        std::optional<TokenSet> expected;
    };
    // A fraction of one digit counts as tenths, so ".5" is 500000 microseconds, but seven digits
    // or a bare point refuse the whole entry. An empty refresh token is accepted, whereas a
    // missing one is not.
    const std::vector<Case> cases = {
        {"whole seconds", text("2030-01-02T03:04:05"), TokenSet{"a", "r", at(2030, 1, 2, 3, 4, 5), "s"}},
        {"one fraction digit", text("2030-01-02T03:04:05.5"),
         TokenSet{"a", "r", at(2030, 1, 2, 3, 4, 5, 500000), "s"}},
        {"no scope", text("2030-01-02T03:04:05", ""), TokenSet{"a", "r", at(2030, 1, 2, 3, 4, 5), ""}},
        {"empty refresh token",
         R"({"access_token": "a", "refresh_token": "", "expires_at": "2030-01-02T03:04:05"})",
         TokenSet{"a", "", at(2030, 1, 2, 3, 4, 5), ""}},
        {"impossible date", text("2030-02-30T00:00:00"), std::nullopt},
        {"seven fraction digits", text("2030-01-02T03:04:05.1234567"), std::nullopt},
        {"empty fraction", text("2030-01-02T03:04:05."), std::nullopt},
        {"zone suffix", text("2030-01-02T03:04:05Z"), std::nullopt},
        {"date only", text("2030-01-02"), std::nullopt},
        {"no refresh token", R"({"access_token": "a", "expires_at": "2030-01-02T03:04:05"})", std::nullopt},
        {"no access token", R"({"refresh_token": "r", "expires_at": "2030-01-02T03:04:05"})", std::nullopt},
        {"no expiry", R"({"access_token": "a", "refresh_token": "r"})", std::nullopt},
        {"expiry not text", R"({"access_token": "a", "refresh_token": "r", "expires_at": 5})", std::nullopt},
        {"not JSON", "access_token=a", std::nullopt},
        {"empty entry", "", std::nullopt},
        {"JSON array", R"(["a", "r"])", std::nullopt},
        {"no entry", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.entry) {
            backend_.set_entry(kService, kAccount, *c.entry);
        } else {
            // The cases share one backend, so the entry of the case before has to go; otherwise
            // that entry would be loaded instead of none. An absent entry is a different case from
            // one with empty text.
            ASSERT_TRUE(store_.clear().ok);
        }
        EXPECT_EQ(store_.load(), c.expected);
    }
}

TEST_F(TokenStoreTest, RoundTripsToTheMicrosecondAlsoWithLargeTokens) {
    // The first expiry is the last microsecond of a year, where any rounding up would change every
    // field of the date. The second lies in the past and still has to load, since load leaves the
    // question of expiry to is_expired. Its two tokens make an entry of more than 3000 characters.
    const std::vector<TokenSet> pairs = {
        {"access", "refresh", at(2031, 12, 31, 23, 59, 59, 999999), "profile:read skills:read"},
        {std::string(1536, 'A'), std::string(1536, 'r'), at(1999, 2, 28, 0, 0, 0, 1), "exchange:write"},
    };
    for (const auto& tokens : pairs) {
        ASSERT_TRUE(store_.save(tokens).ok);
        EXPECT_EQ(store_.load(), tokens);
    }
}

TEST_F(TokenStoreTest, ReportsFailuresOfTheStore) {
    const TokenSet tokens{"a", "r", at(2030, 1, 2, 3, 4, 5), "s"};
    ASSERT_TRUE(store_.save(tokens).ok);
    EXPECT_TRUE(store_.clear().ok);
    EXPECT_TRUE(store_.clear().ok) << "a missing entry is not an error";

    // The entry was cleared above, so it is saved again: the read failure then hides a pair that
    // exists. To the caller of load this looks the same as no entry.
    ASSERT_TRUE(store_.save(tokens).ok);
    backend_.set_failure(CredentialFailure::read_error);
    EXPECT_EQ(store_.load(), std::nullopt);

    backend_.set_failure(CredentialFailure::write_refused);
    // The access token differs from the stored "a", so the last check of this test can tell
    // whether the refused save got through.
    const auto refused = store_.save(TokenSet{"b", "r", at(2030, 1, 2, 3, 4, 5), "s"});
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.empty());

    backend_.set_failure(CredentialFailure::no_backend);
    EXPECT_FALSE(store_.save(tokens).ok);
    EXPECT_EQ(store_.load(), std::nullopt);
    EXPECT_FALSE(store_.clear().ok);

    // The failure set before stays in force until it is replaced. Lifting it shows the entry as it
    // was before the refused save and the failed clear.
    backend_.set_failure(CredentialFailure::none);
    EXPECT_EQ(store_.load(), tokens) << "refused writes must not have changed the entry";
}

TEST(TokenSetTest, ExpiresAtItsExpiryTime) {
    test::FakeClock clock;
    const auto now = clock.utc_now();
    struct Case {
        microseconds offset;  // expiry minus now
        bool expired;
        double seconds_left;
    };
    // The expiry time itself already counts as expired, while one microsecond before it does not.
    // The seconds left go below zero after expiry and are not held at 0.
    const std::vector<Case> cases = {
        {seconds(3600), false, 3600.0},
        {microseconds(1), false, 0.000001},
        {microseconds(0), true, 0.0},
        {seconds(-90), true, -90.0},
    };
    for (const auto& c : cases) {
        // Rounds the clock's time down to whole microseconds, the step in which the offsets are
        // given.
        const TokenSet tokens{"a", "r", floor<microseconds>(now) + c.offset, ""};
        EXPECT_EQ(tokens.is_expired(clock), c.expired) << c.offset.count();
        EXPECT_DOUBLE_EQ(tokens.seconds_until_expiry(clock), c.seconds_left) << c.offset.count();
    }
}

TEST(AuthStateTest, EmptyRecordMeansSignedOut) {
    const AuthState state;
    EXPECT_FALSE(state.authenticated);
    // One test covers all three optionals: any of them being set makes the expression true and
    // fails it.
    EXPECT_FALSE(state.username || state.avatar_url || state.user_id);
    EXPECT_TRUE(state.scopes.empty());
}

}  // namespace
}  // namespace vardant::auth
