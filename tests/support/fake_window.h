#pragma once
// The fake game window on a test X server (tests/ocr/fake_game_window.cpp),
// started one way by every area. With another title it plays any other
// program's window.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/process_runner.h"

namespace vardant::test {

// A program found on PATH, as a shell would find it; throws when none is.
std::filesystem::path program_on_path(const std::string& name);

struct FakeWindowOptions {
    int x = 0;
    int y = 0;
    // A PNG shown 1:1, or else a solid window of width x height in `color` ("RRGGBB").
    std::string show_png;
    int width = 0;
    int height = 0;
    std::string color = "000000";
    // Unset: the game's title.
    std::optional<std::string> title;
    std::string type = "normal";  // normal, utility, dock, desktop
    bool no_input = false;
    bool hidden = false;
    // Marked stay-on-top (_NET_WM_STATE_ABOVE); nothing keeps it there without a window manager.
    bool above = false;
    // 0: the window's own process.
    long pid = 0;
    bool log_input = false;
    // Takes stdin commands ("state hidden|normal", "move X Y", ...) through process->write_stdin.
    bool commands = false;
};

struct FakeWindow {
    std::unique_ptr<ProcessRunner> process;
    // The X window id it printed, as text and as a number.
    std::string id_text;
    unsigned long id = 0;
};

// Starts the window on `display` and waits until it is drawn; throws
// std::runtime_error when it does not start.
FakeWindow start_fake_window(const std::string& display, const FakeWindowOptions& options);

}  // namespace vardant::test
