#pragma once
// The in-game overlays' backend of this system, asked once per process.
// `standin` is the development switch's value ("" when unset); `qt_on_xcb`
// says whether the GUI runs on X11; `title_prefix` is the game window's title
// prefix, which every title test uses. Either pointer may be null; a non-empty
// `refusal` says why a requested stand-in is not available.
#include <memory>
#include <string>
#include <string_view>

namespace vardant::platform {

class DesktopWindows;
class GlobalKeyFilter;

struct OverlayBackend {
    std::shared_ptr<DesktopWindows> desktop;
    std::shared_ptr<GlobalKeyFilter> keys;
    std::string refusal;
};

OverlayBackend make_overlay_backend(std::string_view standin, bool qt_on_xcb, std::string title_prefix);

}  // namespace vardant::platform
