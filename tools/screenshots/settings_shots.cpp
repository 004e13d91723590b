/*
 * Drives the notification panel, the scan-region dialog and the rule editor into fixed states and
 * returns a grab of each. The functions take turns on one main window and one configuration held
 * by the context, so the scan setting is put back and the panel is closed again before they
 * return. Example data is put in first, then the code lets the events settle, and only then grabs.
 */
#include "tools/screenshots/settings_shots.h"

#include "client/core/config.h"
#include "client/ui/dialogs/scan_roi_dialog.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/widgets/notification_center.h"
#include "client/ui/widgets/notification_rules.h"
#include "tests/fake_service/feed_routes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

#include <nlohmann/json.hpp>

namespace vardant::tools {

QImage scan_roi_dialog_shot(ShotContext& context) {
    AppConfig& config = context.shell.config();
    // Kept as a value, because the shared configuration is overwritten on the next line and needs
    // it back.
    const Json stored = config.scan_roi_overrides();
    config.set_scan_roi_overrides(Json::parse(R"({"table": [-200, 71, 698, 316]})"));
    ui::ScanRoiDialog dialog(ui::ScanRoiDialogArgs{context.shell.services(), context.shell.config_path()});
    // The old value returns as soon as the dialog is built, so the picture depends on the dialog
    // reading the region in its constructor, not when shown.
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
        window.poll_server_notifications();
        window.poll_streams();
        context.wait_until_quiet();
    };
    poll_both();
    // Added between the rounds: present in the first round, it would only be noted and raise
    // nothing.
    feeds->add_notification("system", "Scheduled maintenance tonight at 02:00 UTC");
    poll_both();
    window.sidebar_->set_active(ui::PAGE_DASHBOARD);
    // The call is a toggle, so on an open panel it would close it; hence the check first.
    if (!window.notification_center().isVisible()) window.toggle_notification_center();
    context.wait_until_quiet();
    QImage image = window.grab().toImage();
    window.toggle_notification_center();
    return image;
}

namespace {

notifications::GlobalNotificationRule example_rule() {
    return notifications::GlobalNotificationRule::from_dict(Json::parse(
        R"({"id": "example", "priority": 5, "player_name": "Foo", "min_value": 100,
            "global_types": ["kill", "hof"]})"));
}

}  // namespace

QImage notification_rules_shot(ShotContext& context) {
    ui::MainWindow& window = context.window;
    ui::NotificationCenter& panel = window.notification_center();
    ui::RulesTab& rules = *panel.rules_tab();
    // Two rules added as a user would, through the editor; they stay unsaved.
    int added = 0;
    rules.set_dialog_runner([&added](ui::RuleEditDialog& dialog) {
        // The first add_rule() finds 0 and fills in the player rule, the second finds 1 and takes
        // the other branch.
        if (added++ == 0) {
            dialog.player_box()->setText(QStringLiteral("Foo"));
            dialog.min_value_box()->setValue(100);
            dialog.type_boxes()[0]->setChecked(true);
            dialog.type_boxes()[9]->setChecked(true);
        } else {
            dialog.action_box()->setCurrentIndex(1);
            dialog.mob_box()->setText(QStringLiteral("Atrox"));
        }
        return true;
    });
    rules.add_rule();
    rules.add_rule();
    if (!panel.isVisible()) window.toggle_notification_center();
    panel.tabs()->setCurrentIndex(1);
    context.wait_until_quiet();
    QImage image = panel.grab().toImage();
    // Back to the first tab, after the grab, so that the next shot opens the panel there.
    panel.tabs()->setCurrentIndex(0);
    window.toggle_notification_center();
    return image;
}

QImage rule_edit_dialog_shot(ShotContext&) {
    ui::RuleEditDialog dialog(example_rule());
    dialog.show();
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

}  // namespace vardant::tools
