#include "tools/screenshots/overlay_shots.h"

#include <QPropertyAnimation>
#include <QTest>

#include "client/core/config.h"
#include "client/notifications/notification_records.h"
#include "client/overlay/toast_manager.h"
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
    const bool settled = QTest::qWaitFor(
        [&] {
            for (overlay::ToastWidget* toast : toasts.active())
                if (!toast->findChildren<QPropertyAnimation*>().isEmpty()) return false;
            return true;
        },
        2000);
    if (!settled) return {};
    std::vector<QWidget*> windows(toasts.active().begin(), toasts.active().end());
    return compose_overlay_shot(windows);
}

}  // namespace vardant::tools
