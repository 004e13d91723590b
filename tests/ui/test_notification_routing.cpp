// Where a new notification goes: the bell, the in-game search bar's dot, the
// taskbar flash, a toast over the game or a tray message, and the sound.
#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/notifications/notification_records.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/widgets/notification_center.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/window_harness.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace vardant {
namespace {

// One object stands in for all three interfaces, so a test can hand the same instance to
// set_overlay_manager, set_toast_manager and set_search_overlay and read back in one place what
// the window sent.
class FakeOverlays final : public ui::OverlayControl, public ui::ToastPresenter, public ui::UnreadIndicator {
public:
    bool game_focused() const override { return focused; }
    void stop() override {}
    void show_toast(const notifications::Notification& notification) override {
        toasts.push_back(notification.title);
    }
    void set_unread_count(int count) override { unread = count; }

    // No test here changes it, so wherever the overlays are attached the game counts as being in
    // front.
    bool focused = true;
    std::vector<std::string> toasts;
    // Starts at -1 so that a later 0 can only come from a set_unread_count call.
    int unread = -1;
};

// The id is the same on every call. Two publishes in one test therefore carry the same id, and
// both must still be delivered: the tray test counts two messages.
notifications::Notification make_notification(std::string body = "Hunting atrox") {
    notifications::Notification n;
    n.id = "n-1";
    n.source = "stream";
    n.title = "Streamer One is live on twitch";
    n.body = std::move(body);
    return n;
}

class NotificationRouting : public ::testing::Test {
protected:
    NotificationRouting() {
        // Four bytes are enough: the tests depend on whether the file is there and count plays
        // through harness.sound.
        test::write_file(package / "assets/notification.wav", "RIFF");
        harness.make_window();
        // EXPECT, because the ASSERT macros return from the function they stand in and cannot be
        // used in a constructor.
        EXPECT_TRUE(harness.show_window());
    }

    ui::MainWindow& window() { return *harness.window; }
    AppConfig& config() { return harness.shell->config(); }

    // Another window takes the focus, as when the user works elsewhere.
    void deactivate_window() {
        other.show();
        other.activateWindow();
        // Focus changes arrive through the event loop. Without the wait a test could publish while
        // the window still counts as active, and the flash would not come. A failed ASSERT leaves
        // only this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window().isActiveWindow(); }));
    }

    // The bridge queues the event to the GUI thread; one pass of the event loop delivers it.
    void publish(const notifications::Notification& n = make_notification()) {
        harness.shell->bus().publish(notifications::notification_event, n);
        QCoreApplication::processEvents();
    }
    // Takes the longer way: publish() sends a finished notification, while this sends an API event
    // from which the manager has to raise one. Nothing shows until the manager is live.
    void publish_trade_request() {
        harness.shell->bus().publish(api::trade_request_event, Json::parse(R"({"id": 7})"));
        QCoreApplication::processEvents();
    }
    size_t flashes() const {
        size_t count = 0;
        // rfind with position 0 matches only at the start of the call's text, and the comparison
        // adds 0 or 1.
        for (const auto& call : harness.desktop.calls()) count += call.rfind("flash_window", 0) == 0;
        return count;
    }
    // Looks the button up on each call, so the count is that of the window the harness holds now.
    int bell() { return window().sidebar_->findChild<ui::BellButton*>()->unread_count(); }

    // The order of these members matters: paths takes its folder from package, and harness comes
    // after both, so the window is built while the paths are in force and destroyed before they
    // go.
    test::TempDir package{"routing-package"};
    ScopedAppPaths paths{AppPaths{package.path(), std::nullopt}};
    test::WindowHarness harness;
    FakeOverlays overlays;
    QWidget other;
};

TEST_F(NotificationRouting, EachSettingAndStateChoosesItsWay) {
    struct Case {
        const char* what;
        bool set_overlays;
        bool toasts;
        bool sound;
        bool active;
        size_t toasts_shown;
        size_t tray_messages;
        int plays;
        size_t flashes;
    };
    // With toasts on, the message goes to the overlay layer if one is attached and otherwise to
    // the tray. With toasts off it goes to neither, but sound and flash remain. An active window
    // stops only the flash: its row still expects one tray message and one play.
    const Case cases[] = {
        {"game in front with the overlay layer", true, true, true, false, 1, 0, 1, 1},
        {"game in front before the overlay layer", false, true, true, false, 0, 1, 1, 1},
        {"toasts off", true, false, true, false, 0, 0, 1, 1},
        {"sound off", false, true, false, false, 0, 1, 0, 1},
        {"window active", false, true, true, true, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new window. The tray pointer is cleared along with the old one,
        // so the messages counted below belong to the new window's tray.
        harness.window.reset();
        harness.tray = nullptr;
        harness.sound = test::RecordingSound{};
        overlays.toasts.clear();
        harness.make_window();
        ASSERT_TRUE(harness.show_window());
        if (c.set_overlays) {
            window().set_overlay_manager(&overlays);
            window().set_toast_manager(&overlays);
        }
        // Set in every case, since the shell and its config are not rebuilt with the window and
        // would carry the last case's values over.
        config().set_notification_toast_enabled(c.toasts);
        config().set_notification_sound_enabled(c.sound);
        if (c.active) {
            window().activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return window().isActiveWindow(); }));
        } else {
            deactivate_window();
        }

        // The desktop's record of calls is not cleared between cases, so only the difference
        // across this one publish counts.
        const size_t flashes_before = flashes();
        publish();
        EXPECT_EQ(overlays.toasts.size(), c.toasts_shown);
        EXPECT_EQ(harness.tray->messages().size(), c.tray_messages);
        EXPECT_EQ(harness.sound.plays(), c.plays);
        EXPECT_EQ(flashes() - flashes_before, c.flashes);
    }
}

TEST_F(NotificationRouting, TrayMessageCarriesTitleAndAtMost200CharactersOfBody) {
    deactivate_window();
    publish(make_notification(std::string(300, 'b')));
    ASSERT_EQ(harness.tray->messages().size(), 1u);
    const test::TrayMessage& message = harness.tray->messages().front();
    EXPECT_EQ(message.title, "Streamer One is live on twitch");
    EXPECT_EQ(message.text, QString(200, 'b'));
    EXPECT_EQ(message.icon, QSystemTrayIcon::Information);
    EXPECT_EQ(message.duration_ms, 5000);

    // 200 characters, not 200 UTF-16 units: one "a", then characters of two units each.
    std::string emoji = "a";
    // Each four-byte sequence is one character outside the 16-bit range, so the body has 251
    // characters in 501 UTF-16 units.
    for (int i = 0; i < 250; ++i) emoji += "\xF0\x9F\x8E\xAF";
    publish(make_notification(emoji));
    ASSERT_EQ(harness.tray->messages().size(), 2u);
    const QString text = harness.tray->messages().back().text;
    // The "a" takes one unit and the other 199 kept characters two each, 399 in all. A cut at 200
    // units would keep 99 pairs and half of the next; the leading "a" is what puts that cut inside
    // a pair.
    EXPECT_EQ(text.size(), 1 + 2 * 199);
    EXPECT_TRUE(text.back().isLowSurrogate()) << "a pair was cut";
}

TEST_F(NotificationRouting, TheManagerRaisesNothingBeforeTheFirstCatchUpAndCountsAfterIt) {
    window().set_search_overlay(&overlays);
    publish_trade_request();
    EXPECT_TRUE(harness.tray->messages().empty());
    EXPECT_EQ(bell(), 0);

    // The watcher ends its catch-up on its own thread and handles the next
    // line there at once: the manager is live before the event loop turns.
    start_thread("catch-up", [&] { harness.shell->bus().publish(chat::catchup_complete_event); }).join();
    publish_trade_request();
    // One message, not two: the request from before the catch-up was dropped and not held back for
    // later.
    EXPECT_EQ(harness.tray->messages().size(), 1u);
    EXPECT_EQ(bell(), 1);
    EXPECT_EQ(overlays.unread, 1);

    // After cleanup the window object still exists, but a further request must not add to the one
    // tray message.
    window().cleanup();
    publish_trade_request();
    EXPECT_EQ(harness.tray->messages().size(), 1u);
}

TEST_F(NotificationRouting, AMissingSoundFileSilencesTheWholeRun) {
    std::filesystem::remove(package / "assets/notification.wav");
    publish();
    // The file is back before the second notification, which must stay silent all the same: the
    // first failed attempt settles it, and the single factory call below shows that no second one
    // is made.
    test::write_file(package / "assets/notification.wav", "RIFF");
    publish();
    EXPECT_EQ(harness.sound.factory_calls(), 1);
    EXPECT_EQ(harness.sound.plays(), 0);
}

TEST_F(NotificationRouting, ASoundEffectThatReportsAnErrorStaysSilent) {
    publish();
    ASSERT_EQ(harness.sound.plays(), 1);
    // The error comes after one good play. Later notifications neither play nor make a replacement
    // effect.
    harness.sound.report_error();
    publish();
    EXPECT_EQ(harness.sound.plays(), 1);
    EXPECT_EQ(harness.sound.factory_calls(), 1);
}

TEST_F(NotificationRouting, TheBellOpensThePanelOnTheStatusBarAndAResizeKeepsItThere) {
    window().resize(1100, 640);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().height() == 640; }));

    window().sidebar_->bell_btn_->click();
    QWidget* panel = window().notif_panel_;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // At a height of 640 the panel's top is at 118, and at 700 it is at 178. Both lie 522 pixels
    // above the window's lower edge, so the panel moves down by the 60 pixels the window grew.
    EXPECT_EQ(panel->pos(), QPoint(48, 118));
    window().resize(1100, 700);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->pos() == QPoint(48, 178); }));
    window().sidebar_->bell_btn_->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(NotificationRouting, TheOpenPanelShowsANewNotificationAtOnceAndMarkAllReadClearsBothBadges) {
    window().set_search_overlay(&overlays);
    // Without this the manager would not be live and the trade requests below would raise nothing.
    harness.shell->bus().publish(chat::catchup_complete_event);
    QCoreApplication::processEvents();
    publish_trade_request();
    window().sidebar_->bell_btn_->click();
    ui::NotificationCenter* panel = window().notification_center_;
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->rows().size(), 1u);

    harness.shell->bus().publish(api::trade_request_event,
                                 Json::parse(R"({"id": 8, "from_name": "Newest"})"));
    // The panel stays open throughout, so the second row has to come from the event itself and not
    // from opening the panel again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->rows().size() == 2u; }));
    EXPECT_EQ(bell(), 2);
    EXPECT_EQ(overlays.unread, 2);

    // The button is found by its label. If the label changes, nothing is clicked and the zero
    // checks below fail.
    for (auto* button : panel->findChildren<QPushButton*>()) {
        if (button->text() == "Mark all read") button->click();
    }
    EXPECT_EQ(bell(), 0);
    EXPECT_EQ(overlays.unread, 0);
}

}  // namespace
}  // namespace vardant
