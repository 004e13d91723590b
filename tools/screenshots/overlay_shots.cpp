/*
 * Builds real overlays, feeds them scripted content and hands their windows to
 * compose_overlay_shot. Each shot takes the shell's config, writes the settings it needs there
 * before it creates the overlay, then runs the event loop until the windows are ready to be
 * grabbed. A null image means that this wait failed. The notification shot goes furthest round:
 * events on a bus reach a manager, and the overlay reads its rows from that manager.
 */
#include "tools/screenshots/overlay_shots.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/notifications/manager.h"
#include "client/notifications/notification_records.h"
#include "client/overlay/confirm_overlay.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/toast_manager.h"
#include "client/platform/fake/recording_url_opener.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/live_notifications.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

notifications::Notification toast_note(std::string source, std::string title, std::string body,
                                       Json metadata) {
    notifications::Notification n;
    n.source = std::move(source);
    n.title = std::move(title);
    n.body = std::move(body);
    n.metadata = std::move(metadata);
    return n;
}

// A kill with fixed target, unit and place, so that the calls differ only in time, player and
// value. The timestamp comes from the caller because the shot runs on a fake clock.
chat::GlobalEvent hof_kill(const ChatTime& time, std::string player, double value) {
    chat::GlobalEvent event;
    event.timestamp = time;
    event.player_name = std::move(player);
    event.target_name = "Gloomback Young";
    event.value = value;
    event.value_unit = "PED";
    event.location = "Amber Ridge";
    event.is_hof = true;
    return event;
}

}  // namespace

QImage toasts_shot(ShotContext& context) {
    AppConfig& config = context.shell.config();
    config.set_notification_toast_corner("bottom_right");
    overlay::ToastManager toasts(config, nullptr, overlay::ToastTiming{60 * 60 * 1000, 0});
    toasts.show_toast(toast_note("trade_chat", "WTS Adjusted Nemesis, 120% markup, pm me",
                                 "Also buying stackable oils at good prices.", Json::object()));
    toasts.show_toast(toast_note("global",
                                 "Caedric Vane killed a creature (Atrox Young) with a value of 812 PED!", "",
                                 Json::object()));
    toasts.show_toast(
        toast_note("vardant", "Your loadout was shared",
                   "Somebody opened your shared loadout \"Atrox farming\" three times today. The "
                   "link stays open until you revoke it from the loadout page. This text is long "
                   "enough to be cut at the body's height.",
                   Json{{"url", "https://vardant.invalid/loadouts/12"}}));
    toasts.show_toast(toast_note("stream", "Miralyn is live", "Mining run on Calypso",
                                 Json{{"channel_url", "https://live.example/miralyn"}}));
    // The zero-length slides end on the next turn of the event loop.
    const bool settled = test::run_events_until(
        [&] {
            // A toast that still owns a QPropertyAnimation child is counted as sliding, and one
            // such toast is enough to keep waiting. The wait gives up after 2000 ms.
            for (overlay::ToastWidget* toast : toasts.active())
                if (!toast->findChildren<QPropertyAnimation*>().isEmpty()) return false;
            return true;
        },
        2000);
    if (!settled) return {};
    // Copied into a new vector because a vector of ToastWidget pointers does not convert to the
    // vector of QWidget pointers that the composer takes. The pointers are only borrowed, so
    // `toasts` has to live until the picture is made.
    std::vector<QWidget*> windows(toasts.active().begin(), toasts.active().end());
    return compose_overlay_shot(windows);
}

QImage confirm_shot(ShotContext& context, bool long_list) {
    AppConfig& config = context.shell.config();
    overlay::ConfirmOverlayArgs args{
        config, context.shell.config_path(), nullptr, "Skill Points Decreased", "", "Sync Anyway", "Cancel",
        nullptr};
    // A QPointer turns null if the dialog is destroyed while events run, so the later delete
    // cannot hit a dead object.
    QPointer<overlay::ConfirmOverlay> dialog = new overlay::ConfirmOverlay(args);
    // Every second number is below the first. The drops range from 50 points for Rifle to 0.2 for
    // Evade, which stays within the same whole number, while Anatomy's 0.8 crosses 100.
    overlay::ShrunkSkills shrunk = {
        {"Rifle", 1200.0, 1150.0}, {"Anatomy", 100.4, 99.6}, {"Handgun", 1.5, 0.5}, {"Evade", 2.4, 2.2}};
    if (long_list) {
        shrunk.clear();
        // The drop grows by half a point a line: the first goes from 500 to 480, the last (i = 29)
        // from 529 to 494.5, so all thirty lines are decreases.
        for (int i = 0; i < 30; ++i)
            shrunk.push_back({"Skill " + std::to_string(i + 1), 500.0 + i, 480.0 + i / 2.0});
    }
    dialog->set_shrinkage_warning(shrunk);
    dialog->set_wants_visible(true);  // no manager: shown at once
    if (!test::run_events_until_exposed(dialog)) return {};
    QImage image = compose_overlay_shot({dialog.data()});
    delete dialog;
    return image;
}

QImage notifications_shot(ShotContext& context, bool unfolded) {
    AppConfig& config = context.shell.config();
    test::LiveNotifications live(config);
    test::FakeClock& clock = live.clock;
    EventBus& bus = live.bus;
    const auto& notif_manager = live.manager;
    // In place before the first kill is published, so the rule already applies when the events
    // arrive.
    notif_manager->update_rules({notifications::GlobalNotificationRule::from_dict(Json{{"id", "all"}})});
    const ChatTime start = clock.local_now().time;
    bus.publish(chat::global_event, hof_kill(start, "Caedric Vane", 1520.0));
    clock.advance(std::chrono::minutes(42));
    bus.publish(api::trade_request_event, Json{{"id", 1}, {"partner_name", "Miralyn"}, {"item_count", 3}});
    clock.advance(std::chrono::hours(3));
    bus.publish(chat::global_event, hof_kill(start.plus_seconds(3 * 3600), "Nova Hunter", 2210.5));
    clock.advance(std::chrono::minutes(5));
    bus.publish(api::trade_request_event,
                Json{{"id", 2}, {"partner_name", "Quill Trader"}, {"item_count", 1}});
    // With this last step the four events were published 3 h 47 min 20 s, 3 h 5 min 20 s, 5 min 20
    // s and 20 s before the clock's present time, which spreads the history over minutes and
    // hours.
    clock.advance(std::chrono::seconds(20));
    const auto stored = notif_manager->get_notifications(50);
    // One entry is marked so that the list mixes read and unread rows. The size check keeps index
    // 2 within the list if fewer were stored.
    if (stored.size() >= 3) notif_manager->mark_read(stored[2].id);

    platform::RecordingUrlOpener opener;
    config.set_notifications_overlay_position({760, 240});
    QPointer<overlay::NotificationsOverlay> overlay = new overlay::NotificationsOverlay(
        {config, context.shell.config_path(), notif_manager, nullptr, &clock, &opener, nullptr});
    overlay->set_wants_visible(true);  // no manager: shown at once
    // The check for rows also guards the click below, since front() on an empty list is undefined.
    if (!test::run_events_until_exposed(overlay) || overlay->rows().empty()) return {};
    if (unfolded) QTest::mouseClick(overlay->rows().front(), Qt::LeftButton);
    // Handles what the click left in the event queue, so the grab shows the row after it has
    // reacted.
    QCoreApplication::processEvents();
    QImage image = compose_overlay_shot({overlay.data()});
    // Deleted here while the clock, the manager and the opener it was given still exist; all of
    // them end with this function.
    delete overlay;
    return image;
}

}  // namespace vardant::tools
