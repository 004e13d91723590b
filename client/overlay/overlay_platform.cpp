/*
 * Picks the overlay backend from an environment variable and the Qt platform in use, and hands the
 * same shared objects to each caller. With the variable unset or empty nothing is logged; with it
 * set, the log tells whether a desktop backend came of it.
 */
#include "client/overlay/overlay_platform.h"

#include <cstdlib>
#include <string>

#include <QGuiApplication>

#include "client/core/constants.h"
#include "client/core/logger.h"
#include "client/platform/desktop_windows.h"
#include "client/platform/global_key_filter.h"
#include "client/platform/overlay_backend.h"

namespace vardant::overlay {

namespace {

OverlayPlatform choose_overlay_platform() {
    const char* value = std::getenv("VARDANT_OVERLAY_STANDIN");
    // getenv() returns null for an unset variable, which std::string must not be given, so unset
    // and empty look alike below.
    const std::string standin = value ? value : "";
    const bool qt_on_xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    platform::OverlayBackend backend =
        platform::make_overlay_backend(standin, qt_on_xcb, std::string(GAME_TITLE_PREFIX));
    auto& logger = log::get_logger("OverlayManager");
    if (!standin.empty()) {
        if (backend.desktop)
            logger.info("Overlay stand-in: X11 (development and test use only)");
        else
            logger.warning(
                "Overlay stand-in '{}' not available (needs X11 and the xcb platform); in-game overlays stay "
                "off",
                standin);
    }
    return {std::move(backend.desktop), std::move(backend.keys)};
}

}  // namespace

OverlayPlatform default_overlay_platform() {
    // The switch is read once per process; every manager shares the backend.
    static const OverlayPlatform chosen = choose_overlay_platform();
    return chosen;
}

}  // namespace vardant::overlay
