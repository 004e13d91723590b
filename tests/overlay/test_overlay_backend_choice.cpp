// The program's overlay manager and the development switch. Run once without
// VARDANT_OVERLAY_STANDIN and once with a value this build cannot serve: in
// both, the manager never polls and the game never counts as in view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/app/ui_wiring_table.h"
#include "client/core/logger.h"
#include "client/overlay/overlay_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/shell_services.h"

namespace vardant::overlay {
namespace {

TEST(OverlayBackendChoiceTest, TheProgramsManagerStaysOffWithoutABackend) {
    log::init(true);
    test::LogCapture logs;
    const char* standin = std::getenv("VARDANT_OVERLAY_STANDIN");

    test::TempDir folder;
    test::ShellServicesOptions options;
    options.folder = folder.path();
    test::ShellServices shell(options);
    const ui::UiWiring wiring = app::make_ui_wiring();
    ASSERT_TRUE(wiring.overlay_manager);
    const std::shared_ptr<ui::OverlayControl> control = wiring.overlay_manager(shell.services());
    auto* manager = dynamic_cast<OverlayManager*>(control.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->polling());
    EXPECT_FALSE(manager->game_focused());
    EXPECT_EQ(manager->desktop_windows(), nullptr);

    const auto lines = logs.lines_starting("[Vardant.OverlayManager]");
    if (standin && *standin) {
        EXPECT_EQ(lines, std::vector<std::string>{"[Vardant.OverlayManager] Overlay stand-in '" +
                                                  std::string(standin) +
                                                  "' not available (needs X11 and the xcb platform); in-game "
                                                  "overlays stay off"});
    } else {
        EXPECT_TRUE(lines.empty());
    }
    control->stop();
}

}  // namespace
}  // namespace vardant::overlay
