#include "tools/screenshots/settings_shots.h"

#include "client/core/config.h"
#include "client/ui/dialogs/scan_roi_dialog.h"
#include "client/ui/main_window.h"
#include "client/ui/sidebar.h"
#include "client/ui/widgets/notification_center.h"
#include "tests/fake_service/feed_routes.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

#include <nlohmann/json.hpp>

namespace vardant::tools {

QImage scan_roi_dialog_shot(ShotContext& context) {
    AppConfig& config = context.shell.config();
    const Json stored = config.scan_roi_overrides();
    config.set_scan_roi_overrides(Json::parse(R"({"table": [-200, 71, 698, 316]})"));
    ui::ScanRoiDialog dialog(ui::ScanRoiDialogArgs{context.shell.services(), context.shell.config_path()});
    config.set_scan_roi_overrides(stored);
    dialog.adjustSize();
    dialog.show();
    context.wait_until_quiet();
    return dialog.grab().toImage();
}

QImage notification_center_shot(ShotContext& context) {
    ui::MainWindow& window = context.window;
    auto feeds = fake::add_feed_routes(context.fake);
    feeds->set_stream_states(Json::parse(R"([
        {"creators": [{"id": 1, "is_live": false}]},
        {"creators": [{"id": 1, "is_live": true, "name": "Streamer One", "platform": "twitch",
                       "stream_title": "Hunting atrox", "game_name": "Entropia Universe",
                       "channel_url": "https://twitch.invalid/one"}]}])"));
    // The first polls only note what is there; the second ones raise what is new.
    const auto poll_both = [&] {
        window._poll_server_notifications();
        window._poll_streams();
        context.wait_until_quiet();
    };
    poll_both();
    feeds->add_notification("system", "Scheduled maintenance tonight at 02:00 UTC");
    poll_both();
    window._sidebar->set_active(ui::PAGE_DASHBOARD);
    if (!window._notification_center->isVisible()) window._toggle_notification_center();
    context.wait_until_quiet();
    QImage image = window.grab().toImage();
    window._toggle_notification_center();
    return image;
}

}  // namespace vardant::tools
