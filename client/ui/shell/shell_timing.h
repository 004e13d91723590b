#pragma once
// The waits of the main window and its bars in one place, so tests can run
// them in milliseconds. The defaults are the program's.
#include <chrono>

namespace vardant::ui {

struct ShellTiming {
    // Pause after the last keystroke before the title bar searches.
    std::chrono::milliseconds search_debounce{300};
    // Delay before the results popup hides after the field lost the focus,
    // long enough for a click into the popup to land first.
    std::chrono::milliseconds focus_loss_hide{200};
    // How long stopping the avatar download waits for its thread.
    std::chrono::milliseconds avatar_wait{1000};
    // Periods of the server-notification and live-stream polls.
    std::chrono::milliseconds notification_poll{120000};
    std::chrono::milliseconds stream_poll{180000};
};

}  // namespace vardant::ui
