#include "client/platform/overlay_backend.h"

#include <stdexcept>

#include "client/platform/desktop_windows.h"
#include "client/platform/global_key_filter.h"
#include "client/platform/linux/x11_desktop_windows.h"
#include "client/platform/linux/x11_global_key_filter.h"

namespace vardant::platform {

OverlayBackend make_overlay_backend(std::string_view standin, bool qt_on_xcb, std::string title_prefix) {
    // No in-game overlays on this system by default: the screen reader captures
    // the game as a screen region here, overlays included. The X11 stand-in is
    // a development and test aid, chosen only by the switch.
    OverlayBackend backend;
    if (standin.empty()) return backend;
    if (standin == "x11" && qt_on_xcb) {
        try {
            backend.desktop = make_x11_desktop_windows(std::move(title_prefix));
            backend.keys = make_x11_global_key_filter();
            return backend;
        } catch (const std::runtime_error&) {
            // an unreachable display: refused below like a missing platform
        }
    }
    backend.refusal = "needs X11 and the xcb platform";
    return backend;
}

}  // namespace vardant::platform
