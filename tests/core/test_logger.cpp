// Logging as the program runs it with --verbose. The quiet level and the
// state before init are checked in test_logger_levels.cpp, a process of its
// own, because init takes effect once per process.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "client/core/logger.h"
#include "client/core/logger_sinks.h"
#include "client/core/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

namespace {

// A value whose formatting fails, as a broken formatter of a record would.
struct Unformattable {};

}  // namespace

// Only format is replaced. Parsing of the "{}" specification is inherited, so the format string is
// accepted and the failure comes when the record is formatted.
template <>
struct fmt::formatter<Unformattable> : fmt::formatter<std::string_view> {
    auto format(const Unformattable&, fmt::format_context&) const -> fmt::format_context::iterator {
        throw std::runtime_error("cannot format");
    }
};

namespace vardant {
namespace {

class LoggerTest : public ::testing::Test {
protected:
    // Logging is set up once per process; every test here runs it verbose.
    void SetUp() override { log::init(true); }
    test::ScopedHome home_;
};

// Returns what body printed to stdout. gtest allows one stdout capture at a time, so calls must
// not be nested and body must not start a capture of its own.
std::string stdout_of(const std::function<void()>& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(LoggerTest, WritesFullNameAndMessageOnOneStdoutLine) {
    const std::string out = stdout_of([] {
        log::get_logger("Watcher").info("Stopped");
        log::get_logger("Ingestion.Upload").debug("Queued {} of {}", 3, "7");
    });
    EXPECT_EQ(out, "[Vardant.Watcher] Stopped\n[Vardant.Ingestion.Upload] Queued 3 of 7\n");
}

// Loggers are compared by address: asking twice for a name yields one object, and a name that
// merely starts with the same letters yields another.
TEST_F(LoggerTest, SameNameGivesTheSameLogger) {
    log::Logger& first = log::get_logger("Hunt");
    EXPECT_EQ(&first, &log::get_logger("Hunt"));
    EXPECT_EQ(first.name(), "Vardant.Hunt");
    EXPECT_NE(&first, &log::get_logger("HuntDetector"));
}

// SetUp has already called init(true), so this second call must not lower the level.
TEST_F(LoggerTest, LaterInitWithoutVerboseKeepsDebug) {
    log::init(false);
    EXPECT_TRUE(log::get_logger("Watcher").enabled(log::Level::debug));
    EXPECT_EQ(stdout_of([] { log::get_logger("Watcher").debug("still here"); }),
              "[Vardant.Watcher] still here\n");
}

TEST_F(LoggerTest, RingKeepsTheLastFiftyLinesOldestFirst) {
    for (int i = 1; i <= 51; ++i) log::get_logger("Ring").info("line {}", i);
    const auto recent = log::get_recent_logs();
    ASSERT_EQ(recent.size(), 50u);
    EXPECT_EQ(recent.front(), "[Vardant.Ring] line 2");
    EXPECT_EQ(recent.back(), "[Vardant.Ring] line 51");
}

TEST_F(LoggerTest, RecentLogHandlerOfOtherSizeDropsOldest) {
    log::RecentLogHandler ring(2);
    for (const char* text : {"a", "b", "c"}) {
        // Records go straight to the handler, bypassing the loggers and the shared ring. With room
        // for two, storing "c" pushes out "a".
        ring.log(spdlog::details::log_msg("Vardant.X", spdlog::level::info, text));
    }
    EXPECT_EQ(ring.get_recent(), (std::vector<std::string>{"[Vardant.X] b", "[Vardant.X] c"}));
}

TEST_F(LoggerTest, RecordThatCannotBeFormattedIsDroppedQuietly) {
    log::get_logger("Ring").warning("before");
    // A snapshot rather than a count, so that a partial line or a placeholder for the failed
    // record would show up as a difference.
    const auto before = log::get_recent_logs();
    EXPECT_NO_THROW(log::get_logger("Ring").warning("{}", Unformattable{}));
    EXPECT_EQ(log::get_recent_logs(), before);
    log::get_logger("Ring").warning("after");
    EXPECT_EQ(log::get_recent_logs().back(), "[Vardant.Ring] after");
}

TEST_F(LoggerTest, ControlCharactersAreEscaped) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // C1 controls are two bytes in UTF-8, c2 80 to c2 9f, and come out as one escape of the code
    // point: c2 85 becomes \x85. The no-break space, c2 a0, lies just past that range and is kept,
    // as is a lead byte with nothing after it. The nul case gives its length, 7, because a plain C
    // string would end at the zero byte.
    const Case cases[] = {
        {"\x1b[31mred\nnext", "\\x1b[31mred\\x0anext"},
        {"tab\tkept", "tab\tkept"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"cr\r del\x7f", "cr\\x0d del\\x7f"},
        {"c1 \xc2\x85 \xc2\x9b \xc2\x80", "c1 \\x85 \\x9b \\x80"},
        {"nbsp \xc2\xa0 \xc3\xa9 \xf0\x9f\x98\x80", "nbsp \xc2\xa0 \xc3\xa9 \xf0\x9f\x98\x80"},
        {"lone lead \xc2", "lone lead \xc2"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(log::escape_control_characters(c.input), c.expected) << c.expected;
}

TEST_F(LoggerTest, OutsideTextCannotBreakTheLineOrDriveTheTerminal) {
    test::LogCapture capture;
    // The escape sequence would set a terminal's window title, and the newline would start a line
    // that looks like a separate record. Both arrive through an argument, not the format string.
    const std::string chat = "Rival\x1b]0;owned\x07\nfake line";
    const std::string out = stdout_of([&] { log::get_logger("Chat").warning("Message from {}", chat); });
    const std::string expected = "[Vardant.Chat] Message from Rival\\x1b]0;owned\\x07\\x0afake line";
    EXPECT_EQ(out, expected + "\n");
    // Stdout, the capture and the ring must agree on the escaped text; only stdout carries the
    // closing newline.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{expected});
    EXPECT_EQ(log::get_recent_logs().back(), expected);
}

TEST_F(LoggerTest, CaptureSeesLinesFromOtherThreadsOnlyWhileItLives) {
    // Held in an optional so that the test can end the capture midway with reset.
    std::optional<test::LogCapture> capture(std::in_place);
    auto writer = start_thread("log-writer", [] { log::get_logger("Worker").info("done"); });
    EXPECT_TRUE(capture->wait_for("[Vardant.Worker] done"));
    writer.join();
    EXPECT_EQ(capture->count("[Vardant.Worker] done"), 1u);
    EXPECT_EQ(capture->find_containing("Worker"), 0u);
    capture.reset();

    // The new capture starts empty: it holds "again" but not the earlier "done".
    test::LogCapture later;
    log::get_logger("Worker").info("again");
    EXPECT_EQ(later.lines(), std::vector<std::string>{"[Vardant.Worker] again"});
}

}  // namespace
}  // namespace vardant
