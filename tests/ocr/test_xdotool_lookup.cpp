// The xdotool lookup against a fake xdotool first on PATH: each failure gives
// its warning and null, and no child process is left behind.
#include "client/core/logger.h"
#include "client/ocr/game_window.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>

namespace vardant::test {
namespace {

using ::testing::StartsWith;

// A lookup with PATH and the fake's mode set for its duration.
class XdotoolLookup : public ::testing::Test {
protected:
    void SetUp() override {
        log::init(true);
        // Copied into a string because later setenv calls may invalidate the pointer, and because
        // getenv gives null for an unset PATH.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("FAKE_XDOTOOL_LOG", (dir_ / "calls.log").c_str(), 1);
        setenv("FAKE_XDOTOOL_PIDS", (dir_ / "pids").c_str(), 1);
    }
    void TearDown() override {
        // Repeats the restore in lookup, which is skipped if the search throws.
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("FAKE_XDOTOOL_MODE");
        unsetenv("FAKE_XDOTOOL_LOG");
        unsetenv("FAKE_XDOTOOL_PIDS");
    }

    // Runs one search with the mode passed through the environment, which the child process
    // inherits. PATH is changed only around the call, so the assertions that follow run with the
    // real one.
    std::optional<ocr::GameWindow> lookup(const std::string& mode, bool with_fake = true,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        setenv("FAKE_XDOTOOL_MODE", mode.c_str(), 1);
        // The fake's folder comes first so that it wins over an installed xdotool; the system
        // folders stay for the commands a script needs. Without the fake, PATH names a folder that
        // is never created here, so no command can be found.
        const std::string path = with_fake ? env_path("VARDANT_FAKE_XDOTOOL_DIR").string() + ":/usr/bin:/bin"
                                           : (dir_ / "empty").string();
        setenv("PATH", path.c_str(), 1);
        auto found = ocr::find_game_window_linux(timeout);
        setenv("PATH", old_path_.c_str(), 1);
        return found;
    }

    // Gives an empty string when the log doesn't exist.
    std::string calls() const {
        std::ifstream in(dir_ / "calls.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Every child of this process has been reaped.
    static bool no_children() {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while a child is still running and a pid when it finds
        // one that was not reaped. Only -1 with ECHILD means there are no children at all.
        return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }

    TempDir dir_;
    std::string old_path_;
    LogCapture log_;
};

TEST_F(XdotoolLookup, FindsTheWindow) {
    const auto found = lookup("ok");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (ocr::GameWindow{4194305, 120, 90, 1024, 768}));
    EXPECT_TRUE(
        log_.contains("[Vardant.Detector] Found game window via xdotool: wid=4194305 at (120,90) 1024x768"));
    // Pins both the order of the two commands and the id passed from the first to the second.
    EXPECT_EQ(calls(), "search --name Entropia Universe Client\ngetwindowgeometry --shell 4194305\n");
    EXPECT_TRUE(no_children());
}

TEST_F(XdotoolLookup, IdsAreParsedAndFormattedByUs) {
    struct Case {
        const char* mode;
        ocr::GameWindow window;
    };
    for (const auto& c :
         {Case{"two_ids", {4194305, 120, 90, 1024, 768}}, Case{"padded_id", {4194305, 120, 90, 1024, 768}},
          Case{"negative_x", {4194305, -5, 90, 1024, 768}}}) {
        SCOPED_TRACE(c.mode);
        // The fake's log is removed between cases, so the check below sees only this case's calls.
        std::filesystem::remove(dir_ / "calls.log");
        // An empty optional never equals a window, so a failed lookup fails here too.
        EXPECT_EQ(lookup(c.mode), c.window);
        // The raw output never goes back as an argument.
        EXPECT_THAT(calls(), ::testing::EndsWith("getwindowgeometry --shell 4194305\n"));
    }
}

TEST_F(XdotoolLookup, FailuresWarnAndAnswerNull) {
    struct Case {
        const char* mode;
        const char* warning;
    };
    const Case cases[] = {
        {"no_width", "[Vardant.Detector] Invalid window geometry: 0x768"},
        {"search_fails", "[Vardant.Detector] No matching window found via xdotool"},
        {"search_empty", "[Vardant.Detector] No matching window found via xdotool"},
        {"geometry_fails", "[Vardant.Detector] xdotool getwindowgeometry failed for window 4194305"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Needed because two cases expect the same warning; without it the second would pass on
        // the first one's line.
        log_.clear();
        EXPECT_EQ(lookup(c.mode), std::nullopt);
        EXPECT_TRUE(log_.contains(c.warning)) << ::testing::PrintToString(log_.lines());
        EXPECT_TRUE(no_children());
    }
}

TEST_F(XdotoolLookup, ValueThatIsNotAnIntegerFailsTheLookup) {
    EXPECT_EQ(lookup("bad_x"), std::nullopt);
    const auto line = log_.find_containing("xdotool window search failed: ");
    // The index is dereferenced below, so the test must stop here if no line matched.
    ASSERT_TRUE(line.has_value());
    EXPECT_THAT(log_.lines()[*line], StartsWith("[Vardant.Detector] xdotool window search failed: "));
    EXPECT_THAT(log_.lines()[*line], ::testing::HasSubstr("abc"));
}

TEST_F(XdotoolLookup, MissingCommandGivesTheInstallHint) {
    EXPECT_EQ(lookup("ok", false), std::nullopt);
    EXPECT_TRUE(
        log_.contains("[Vardant.Detector] xdotool not found — install it with your package manager (e.g. apt "
                      "install xdotool)"));
}

// True once the process is gone or is a zombie. Signal 0 delivers nothing and only tests whether
// the pid exists; an error other than ESRCH, such as EPERM, means that it still does.
bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // An orphan waiting for its reaper has ended too.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself contain spaces or ")", so the search
    // runs from the end. In "123 (sh) Z 1" the state letter is two characters after the last ")".
    // If the file has vanished, the text is empty and the answer is false until the next poll.
    const auto paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

TEST_F(XdotoolLookup, TimeOutKillsTheCommandAndItsChildren) {
    // The fake sleeps 6 s; the deadline is shortened so the test stays quick.
    EXPECT_EQ(lookup("sleep", true, std::chrono::milliseconds(1000)), std::nullopt);
    const auto line = log_.find_containing("[Vardant.Detector] xdotool window search failed: ");
    ASSERT_TRUE(line.has_value()) << ::testing::PrintToString(log_.lines());
    EXPECT_THAT(log_.lines()[*line], ::testing::HasSubstr("timed out"));
    EXPECT_TRUE(no_children());
    std::ifstream pids(dir_ / "pids");
    pid_t script = 0;
    pid_t sleeper = 0;
    // Both pids must have been written before the deadline, or there is nothing to check.
    ASSERT_TRUE(pids >> script >> sleeper);
    // The sleeper is not a direct child of this process, so no_children can't vouch for it. Its
    // end is polled for, since it may come slightly after lookup returns.
    EXPECT_TRUE(wait_until([&] { return ended(script) && ended(sleeper); }));
}

}  // namespace
}  // namespace vardant::test
