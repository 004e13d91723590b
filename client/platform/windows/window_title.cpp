/*
 * Asks for the length first, then adds one for the terminator: 5 units need a buffer of 6.
 */
#include "client/platform/windows/window_system.h"

namespace vardant::platform {

std::string window_title(WindowSystem& windows, WindowHandle window) {
    if (window == 0) return {};
    const int length = windows.get_window_text_length(window);
    if (length <= 0) return {};
    return windows.get_window_text(window, length + 1);
}

}  // namespace vardant::platform
