// The helper channel over the spawn's socket pair, with shell programs as
// helpers: frames both ways, deadlines, a helper that ends or sends a broken
// header, and descriptors no other child inherits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "client/platform/helper_channel.h"

namespace vardant::platform {
namespace {

using namespace std::chrono_literals;
using Status = HelperFrame::Status;

std::chrono::steady_clock::time_point in(std::chrono::milliseconds delay) {
    return std::chrono::steady_clock::now() + delay;
}

std::unique_ptr<HelperChannel> shell(const std::string& script) {
    return HelperChannel::start({"/bin/sh", "-c", script});
}

TEST(HelperChannel, FramesTravelBothWaysUnchanged) {
    // cat returns every byte, so a sent frame comes back as a received one.
    auto echo = shell("cat");
    std::string error;
    const std::string binary("a\0b\xff\n", 5);
    for (const std::string& payload :
         {std::string("hello"), std::string(), binary, std::string(300000, 'x')}) {
        ASSERT_TRUE(echo->send(payload, in(10s), error)) << error;
        const auto frame = echo->receive(in(10s), 1 << 20);
        ASSERT_EQ(frame.status, Status::frame) << frame.error;
        EXPECT_EQ(frame.payload, payload);
    }
    const auto nothing = echo->receive(in(20ms), 1 << 20);
    EXPECT_EQ(nothing.status, Status::timeout);
}

TEST(HelperChannel, EndedHelperGivesEofItsLastLineAndNoSignalOnSend) {
    auto ending = shell("echo first >&2; echo 'last words' >&2; exit 3");
    const auto frame = ending->receive(in(10s), 1024);
    EXPECT_EQ(frame.status, Status::eof);
    EXPECT_EQ(ending->last_stderr_line(), "last words");
    std::string error;
    // EPIPE is an answer, not a SIGPIPE that would end this test.
    EXPECT_FALSE(ending->send(std::string(1 << 20, 'x'), in(10s), error));
    EXPECT_FALSE(error.empty());
    const long long pid = ending->pid();
    ending->kill_and_reap();
    EXPECT_EQ(ending->pid(), -1);
    EXPECT_FALSE(process_alive(pid));
}

TEST(HelperChannel, OversizeHeaderIsAnError) {
    auto liar = shell(R"(printf '\377\377\377\377\000\000\000\000'; cat >/dev/null)");
    const auto frame = liar->receive(in(10s), 1 << 20);
    EXPECT_EQ(frame.status, Status::error);
    EXPECT_NE(frame.error.find("exceeds the limit"), std::string::npos) << frame.error;
}

TEST(HelperChannel, EveryHelperSeesItsOwnEof) {
    // The second helper starts while the first one's channel is open; if it
    // inherited the program's end, the first would never read EOF and would
    // be killed instead of printing its line.
    auto first = shell("cat >/dev/null; echo ended by itself >&2");
    auto second = shell("cat >/dev/null");
    const long long pid = first->pid();
    first->close_and_reap(60s);
    EXPECT_EQ(first->last_stderr_line(), "ended by itself");
    EXPECT_FALSE(process_alive(pid));
    EXPECT_TRUE(process_alive(second->pid()));
}

}  // namespace
}  // namespace vardant::platform
