/*
 * Checks the text of crash reports, the hiding of the home path and the naming of crash files,
 * without starting a process or writing a file. The report tests take the fixed input of
 * sample_input(), change the fields they are about and compare the whole result of build_report(),
 * so a missing blank line or a stray space fails them. The shared header text has to stay in step
 * with that input.
 */
#include <gtest/gtest.h>

#include "client/core/chat_time.h"
#include "client/core/crash_handler.h"

namespace vardant::crash_handler {
namespace {

// Lines 1 to 7, the same for every failure of sample_input().
const std::string kHeader =
    "Vardant Crash Report\n"
    "========================================\n"
    "Version:   1.2.3\n"
    "Timestamp: 2024-05-06T07:08:09.012345Z\n"
    "Runtime:   GCC 12.2.0\n"
    "Qt:        6.4.2\n"
    "Platform:  Linux 6.1.0 #1 SMP\n";

// The message lies under `home`, so a report that skipped sanitising would show "/home/me/x"
// instead of ".../x". Thread name, thread list and logs keep their defaults until a test sets
// them.
ReportInput sample_input() {
    ReportInput input;
    input.version = "1.2.3";
    input.timestamp = "2024-05-06T07:08:09.012345Z";
    input.runtime_version = "GCC 12.2.0";
    input.qt_version = "6.4.2";
    input.platform = "Linux 6.1.0 #1 SMP";
    input.type = "std::runtime_error";
    input.message = "boom at /home/me/x";
    input.home = "/home/me";
    return input;
}

TEST(CrashReport, FullLayoutWithThreadAndLogs) {
    ReportInput input = sample_input();
    input.thread_name = "ocr-scan";
    // The two flags are alive and daemon. The three entries give "(alive)", "(alive, daemon)" and
    // "(dead)", in the order in which they are listed.
    input.threads = {{"MainThread", true, false}, {"ocr-scan", true, true}, {"uploader", false, false}};
    // Log lines pass through the same replacement as the message: "/home/me/config.json" comes out
    // as ".../config.json", indented by two spaces.
    input.recent_logs = {"[Vardant.App] Loading /home/me/config.json", "[Vardant.Ocr] second"};

    // The thread line follows the header directly, before the blank line that opens the exception
    // section. The text ends with the last log line and has no final line break.
    const std::string expected = kHeader +
                                 "Thread:    ocr-scan\n"
                                 "\n"
                                 "Exception\n"
                                 "----------------------------------------\n"
                                 "Type:    std::runtime_error\n"
                                 "Message: boom at .../x\n"
                                 "\n"
                                 "\n"
                                 "Active Threads\n"
                                 "----------------------------------------\n"
                                 "  - MainThread (alive)\n"
                                 "  - ocr-scan (alive, daemon)\n"
                                 "  - uploader (dead)\n"
                                 "\n"
                                 "Recent Log Messages\n"
                                 "----------------------------------------\n"
                                 "  [Vardant.App] Loading .../config.json\n"
                                 "  [Vardant.Ocr] second";
    EXPECT_EQ(build_report(input), expected);
}

TEST(CrashReport, MainThreadFailureWithoutLogsOrMessage) {
    ReportInput input = sample_input();
    input.type = "Unknown";
    // An empty message keeps its label and the blank behind it, "Message: ". With no thread name
    // set, the "Thread:" line is left out entirely and the header is followed by the blank line.
    input.message = "";
    input.threads = {{"MainThread", true, false}};

    const std::string expected = kHeader +
                                 "\n"
                                 "Exception\n"
                                 "----------------------------------------\n"
                                 "Type:    Unknown\n"
                                 "Message: \n"
                                 "\n"
                                 "\n"
                                 "Active Threads\n"
                                 "----------------------------------------\n"
                                 "  - MainThread (alive)\n"
                                 "\n"
                                 "Recent Log Messages\n"
                                 "----------------------------------------\n"
                                 "  (no log messages captured)";
    EXPECT_EQ(build_report(input), expected);
}

TEST(CrashReport, SanitizeReplacesHomeInBothSlashForms) {
    struct Case {
        std::string text;
        std::string home;
        std::string expected;
    };
    // Home is given once, with backslashes, yet the spelling with forward slashes must be found as
    // well, and the separator after it stays as written. Repeated matches are replaced one by one:
    // "/home/me/home/me/x" gives two times three dots and then "/x". A home of "~" counts as
    // unknown, so that text comes back unchanged.
    const Case cases[] = {
        {R"(open C:\Users\me\chat.log)", R"(C:\Users\me)", R"(open ...\chat.log)"},
        {"open C:/Users/me/chat.log", R"(C:\Users\me)", "open .../chat.log"},
        {R"(C:\Users\me\a and C:/Users/me/b)", R"(C:\Users\me)", R"(...\a and .../b)"},
        {"/home/me/home/me/x", "/home/me", "....../x"},
        // Only the exact spelling is the user's path.
        {R"(c:\users\me\x)", R"(C:\Users\me)", R"(c:\users\me\x)"},
        // Unknown home: nothing to hide.
        {"/home/me/x", "", "/home/me/x"},
        {"~/x and /home/me", "~", "~/x and /home/me"},
        {"", "/home/me", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize(c.text, c.home), c.expected) << c.text << " with home " << c.home;
    }
}

TEST(CrashReport, CrashFileNameUsesPaddedLocalFields) {
    // Single digits are padded to two places, so month 1, day 2 becomes "0102" and 3:04:05 becomes
    // "030405".
    EXPECT_EQ(crash_file_name(2024, 1, 2, 3, 4, 5), "vardant-crash-20240102-030405.txt");
    // The second overload takes a ChatTime. The result of from_fields() is tested before it is
    // dereferenced, as it may hold no time.
    const auto local = ChatTime::from_fields(2031, 12, 31, 23, 59, 58);
    ASSERT_TRUE(local);
    EXPECT_EQ(crash_file_name(*local), "vardant-crash-20311231-235958.txt");
}

}  // namespace
}  // namespace vardant::crash_handler
