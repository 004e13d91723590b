#pragma once
// The overlay layer's backend. A null `desktop` means this system shows no
// in-game overlays at all; a null `keys` means it offers no low-level key
// catching (the hotkeys stay off without a message).
#include <memory>

namespace vardant::platform {
class DesktopWindows;
class GlobalKeyFilter;
}  // namespace vardant::platform

namespace vardant::overlay {

struct OverlayPlatform {
    std::shared_ptr<platform::DesktopWindows> desktop;
    std::shared_ptr<platform::GlobalKeyFilter> keys;
};

// The backend this run uses: none unless VARDANT_OVERLAY_STANDIN selects a
// stand-in that works here (read once per process; logs which).
OverlayPlatform default_overlay_platform();

}  // namespace vardant::overlay
