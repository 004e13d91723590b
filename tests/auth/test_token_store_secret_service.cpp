// The token store on a real Secret Service: each step is its own process,
// so the pair must really be in the keyring, not in memory.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/auth/token_json.h"
#include "tests/support/process_runner.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

using namespace std::chrono;

// An exit status of the wrapper that leads to a skipped test instead of a failed one, see
// PROBE_OR_SKIP.
constexpr int kKeyringUnavailable = 77;

// Each call of probe starts a new process, and what passes from one to the next is the content of
// keyring_home_. The same directory is given to every call of a test, and each test gets its own.
class SecretServiceTest : public ::testing::Test {
protected:
    // The probe in the keyring wrapper; skips the test when no keyring starts here.
    ProcessResult probe(std::vector<std::string> args) {
        // The order is fixed: script, keyring directory, program, then the program's own
        // arguments, as in "run_with_keyring.sh DIR PROBE save ...". TOKEN_STORE_PROBE and
        // VARDANT_SOURCE_DIR have to be set in the environment, since a string cannot be built
        // from a null pointer.
        std::vector<std::string> all = {wrapper(), keyring_home_.path().string(),
                                        std::getenv("TOKEN_STORE_PROBE")};
        all.insert(all.end(), args.begin(), args.end());
        // The script is passed to the shell as an argument, so it needs no execute permission. The
        // time limit covers the wrapper and the probe together.
        return run_process({"/bin/sh", all, {}, {}}, seconds(90));
    }
    static std::string wrapper() {
        return std::string(std::getenv("VARDANT_SOURCE_DIR")) + "/tests/auth/run_with_keyring.sh";
    }

    ScopedHome home_;
    TempDir keyring_home_;
};

// This is a macro because GTEST_SKIP and ASSERT_EQ return from the function they stand in; inside
// a helper they would leave only the helper and the test would go on. It is variadic because the
// commas of a braced list split it into several macro arguments. It declares the variable named by
// result, so a name can be used once per scope.
#define PROBE_OR_SKIP(result, ...)                   \
    const ProcessResult result = probe(__VA_ARGS__); \
    if (result.exit_status == kKeyringUnavailable) { \
        GTEST_SKIP() << result.err;                  \
    }                                                \
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err

TEST_F(SecretServiceTest, KeepsThePairAcrossProcesses) {
    const std::vector<auth::TokenSet> pairs = {
        {"access-\xC3\xA9", "refresh",
         auth::UtcTime{sys_days{year{2030} / 1 / 2} + hours(3) + microseconds(6)},
         "profile:read skills:read"},
        {std::string(1536, 'A'), std::string(1536, 'r'), auth::UtcTime{sys_days{year{2031} / 5 / 6}},
         "exchange:write"},
    };
    // Nothing is cleared between the pairs, so saving the second must replace the first.
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.access_token.substr(0, 8));
        PROBE_OR_SKIP(saved, {"save", pair.access_token, pair.refresh_token,
                              auth::format_expiry(pair.expires_at), pair.scope});
        EXPECT_EQ(saved.out, "saved\n");
        PROBE_OR_SKIP(loaded, {"load"});
        // The probe prints "none" when it finds no pair; that is not JSON, so the assertion below
        // also catches a lost entry.
        const auto loaded_pair = auth::parse_token_set_json(loaded.out);
        ASSERT_TRUE(loaded_pair) << loaded.out;
        EXPECT_EQ(loaded_pair->access_token, pair.access_token);
        EXPECT_EQ(loaded_pair->refresh_token, pair.refresh_token);
        EXPECT_EQ(loaded_pair->expires_at, pair.expires_at);
        EXPECT_EQ(loaded_pair->scope, pair.scope);
    }
    PROBE_OR_SKIP(cleared, {"clear"});
    EXPECT_EQ(cleared.out, "cleared\n");
    PROBE_OR_SKIP(after, {"load"});
    EXPECT_EQ(after.out, "none\n");
    PROBE_OR_SKIP(again, {"clear"});
    EXPECT_EQ(again.out, "cleared\n") << "clearing a missing entry succeeds";
}

TEST_F(SecretServiceTest, WithoutAStoreEverythingFailsAndNothingIsWritten) {
    // The probe runs without the wrapper here, and its session bus address names a socket that
    // does not exist. HOME points into the temporary directory, so a file written there in place
    // of the keyring would be found by the search below.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", keyring_home_.path().string()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
    const std::string probe_path = std::getenv("TOKEN_STORE_PROBE");
    const std::vector<std::vector<std::string>> steps = {
        {"save", "secret-access", "secret-refresh", "2030-01-02T03:04:05", "s"}, {"load"}, {"clear"}};
    for (const auto& args : steps) {
        const ProcessResult result = run_process({probe_path, args, env, {}}, seconds(30));
        // The probe exits with 1 for a failure of the store and 2 for bad arguments. Load has to
        // fail as well: "none" with status 0 would pass off an unreachable store as an empty one.
        EXPECT_EQ(result.exit_status, 1) << args[0] << ": " << result.out << result.err;
        // With a start position of 0, rfind can match only at the beginning, so this tests for a
        // prefix.
        EXPECT_EQ(result.out.rfind("failed: ", 0), 0u) << result.out;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(keyring_home_.path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(read_file(entry.path()).find("secret-access"), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
}  // namespace vardant::test
