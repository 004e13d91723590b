#pragma once
// The desktop service of the in-game overlays over X11: the development and
// test stand-in, chosen only by the overlay switch. Titles are tested against
// `title_prefix`. Each thread that calls it gets a connection of its own,
// closed when the thread ends. Construction opens the calling thread's
// connection and throws std::runtime_error when the display is unreachable.
#include <memory>
#include <string>

#include "client/platform/desktop_windows.h"

namespace vardant::platform {

std::shared_ptr<DesktopWindows> make_x11_desktop_windows(std::string title_prefix);

// How many requests the calling thread's connection of this service has sent
// so far; 0 before its first call. For benchmarks that count X requests per call.
unsigned long x11_desktop_requests_sent();

}  // namespace vardant::platform
