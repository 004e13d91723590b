#include "client/platform/overlay_backend.h"

#include "client/platform/desktop_windows.h"
#include "client/platform/global_key_filter.h"

namespace vardant::platform {

OverlayBackend make_overlay_backend(std::string_view standin, bool /*qt_on_xcb*/,
                                    std::string /*title_prefix*/) {
    // No in-game overlays on this system by default: the screen reader captures
    // the game as a screen region here, overlays included. The X11 stand-in
    // for development and tests is not available in this build.
    OverlayBackend backend;
    if (!standin.empty()) backend.refusal = "needs X11 and the xcb platform";
    return backend;
}

}  // namespace vardant::platform
