// The developer tool against the fake game window and the real xdotool:
// the lookup's log line, and window captures that match the shown PNG pixel
// for pixel through XShm and through XGetImage.
#include "client/ocr/png_file.h"
#include "tests/ocr/x11_test_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardant::test {
namespace {

using ::testing::HasSubstr;

// Each test saves a noise picture, has a fake game window show it on a virtual X server, and runs
// the OCR tool as a separate process, judged by its exit status and printed text. The first test
// starts the server and the window itself and hands the display to the tool through run_tool's
// DISPLAY variable. The second leaves that setup to a shell script, which gets the tool's command
// line after "--".
ProcessResult run_tool(const std::string& display, std::vector<std::string> args) {
    return run_process({ocr_tool(), std::move(args), {{"DISPLAY", display}}, {}}, std::chrono::seconds(30));
}

TEST(FakeWindow, ToolFindsAndCapturesTheWindow) {
    TempDir dir;
    Xvfb xvfb;
    const std::string frame = (dir / "frame.png").string();
    ocr::write_png(frame, noise_image(1024, 768, 11));
    std::string id;
    auto window = show_fake_window(xvfb.display(), frame, 120, 90, id);
    // The window shows up asynchronously. With --sync, xdotool blocks until a window of that name
    // exists, so find-window below cannot run too early.
    const auto sync = run_process({program_on_path("xdotool"),
                                   {"search", "--sync", "--name", "Entropia Universe Client"},
                                   {{"DISPLAY", xvfb.display()}},
                                   {}},
                                  std::chrono::seconds(20));
    ASSERT_EQ(sync.exit_status, 0) << sync.err;

    const auto found = run_tool(xvfb.display(), {"find-window"});
    EXPECT_EQ(found.exit_status, 0) << found.err;
    EXPECT_THAT(found.out, HasSubstr("[Vardant.Detector] Found game window via xdotool: wid=" + id +
                                     " at (120,90) 1024x768\n"));

    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "XGetImage" : "XShmGetImage");
        const std::string capture = (dir / "cap.png").string();
        std::vector<std::string> args{"capture", "--window", "--out", capture};
        if (plain) args.push_back("--no-shm");
        const auto captured = run_tool(xvfb.display(), args);
        // Both rounds write to the same cap.png. Stopping here on failure keeps the second round
        // from comparing the picture left by the first.
        ASSERT_EQ(captured.exit_status, 0) << captured.out << captured.err;
        const auto diff = run_tool(xvfb.display(), {"imgdiff", capture, frame});
        EXPECT_EQ(diff.out, "0 differing pixels\n");
        EXPECT_EQ(diff.exit_status, 0);
    }
}

TEST(FakeWindow, WrapperScriptRunsACommandAgainstTheWindow) {
    TempDir dir;
    const std::string frame = (dir / "frame.png").string();
    ocr::write_png(frame, noise_image(1024, 768, 3));
    const auto script = env_path("VARDANT_SOURCE_DIR") / "tests" / "ocr" / "with_fake_window.sh";
    const auto result = run_process(
        {script, {"--pos", "120,90", "--show", frame, "--", ocr_tool().string(), "find-window"}, {}, {}},
        std::chrono::seconds(60));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The window id is not known here, so the line is checked in two parts, before and after it.
    EXPECT_THAT(result.out, HasSubstr("[Vardant.Detector] Found game window via xdotool: wid="));
    EXPECT_THAT(result.out, HasSubstr(" at (120,90) 1024x768\n"));
}

}  // namespace
}  // namespace vardant::test
