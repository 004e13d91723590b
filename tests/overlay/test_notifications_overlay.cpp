// The in-game notification history over the real notification manager.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "client/api/api_events.h"
#include "client/core/event_bus.h"
#include "client/notifications/manager.h"
#include "client/notifications/time_ago.h"
#include "client/overlay/notifications_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/ui/live_notifications.h"

namespace vardant::overlay {
namespace {

using platform::InFront;
using test::game_view;

// Checks how the notification history words ages, builds and rebuilds its rows, marks them read
// and opens links. Events published on the bus become notifications in the manager, and the
// overlay turns these into rows when it is shown with the game in front. The manager, the overlay
// and the tests share one fake clock, so each age follows from how far a test moved it. Rows are
// replaced on a rebuild, so a row pointer is good only until the overlay is shown again.
TEST(TimeAgoTest, WholeUnitsRoundedDown) {
    const LocalDateTime now{ChatTime::from_seconds(1'000'000), 0};
    // Each unit starts exactly at its own length and fractions are dropped: 3599 s is 59 whole
    // minutes, 3600 s is 1h. An age of -5 is a time ahead of now and reads like a fresh one.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {59, "just now"},   {60, "1m ago"},    {3599, "59m ago"}, {3600, "1h ago"},
        {86399, "23h ago"}, {86400, "1d ago"}, {-5, "just now"},  {0, "just now"},
    };
    for (const auto& [age, text] : cases) {
        const LocalDateTime then{ChatTime::from_seconds(1'000'000 - age), 0};
        EXPECT_EQ(notifications::time_ago(then, now), text) << age;
    }
    // 59.9 seconds are still under a minute.
    EXPECT_EQ(notifications::time_ago({ChatTime::from_seconds(1'000'000 - 60), 100'000}, now), "just now");
}

class NotificationsOverlayTest : public ::testing::Test {
protected:
    NotificationsOverlayTest() {
        // The manager stamps notifications with the fake clock; with real time the ages shown
        // would not match the minutes a test advances.
        notifications::NotificationOptions options;
        options.clock = &clock;
        notif_manager =
            std::make_shared<notifications::NotificationManager>(rig.config, bus, nullptr, options);
        notif_manager->set_live();
    }

    // "exchange" rows, one minute apart, the newest last.
    void trade_requests(int count) {
        // The clock moves on after each event, so even the newest is a minute old when this
        // returns: three requests are 3, 2 and 1 minutes old. The ids start again at 0 on each
        // call.
        for (int i = 0; i < count; ++i) {
            bus.publish(api::trade_request_event,
                        Json{{"id", i}, {"partner_name", "Partner " + std::to_string(i)}});
            clock.advance(std::chrono::minutes(1));
        }
    }

    std::unique_ptr<NotificationsOverlay> make(
        std::chrono::milliseconds time_refresh = ui::RELATIVE_TIME_REFRESH) {
        // The arguments are filled by position, so a field added in the middle of the struct
        // shifts those after it.
        return std::make_unique<NotificationsOverlay>(
            NotificationsOverlayArgs{rig.config, rig.folder.path() / "config.json", notif_manager,
                                     rig.manager.get(), &clock, &opener, nullptr, time_refresh});
    }

    // The order matters: live is built from rig.config, and clock and bus are references into
    // live.
    test::OverlayRig rig;
    test::LiveNotifications live{rig.config};
    test::FakeClock& clock = live.clock;
    EventBus& bus = live.bus;
    platform::RecordingUrlOpener opener;
    std::shared_ptr<notifications::NotificationManager> notif_manager = live.manager;
};

TEST_F(NotificationsOverlayTest, ShowsTheNewestFiftyNewestFirst) {
    trade_requests(120);
    auto overlay = make();
    // The overlay shows only while the game is in view, so the poll reports the game in front
    // before visibility is asked for.
    rig.poll(game_view(InFront::game));
    overlay->set_wants_visible(true);
    // Of the ids 0 to 119 the newest 50 remain, which are 119 down to 70.
    ASSERT_EQ(overlay->rows().size(), 50u);
    EXPECT_EQ(overlay->rows().front()->notification().metadata["trade_request_id"], 119);
    EXPECT_EQ(overlay->rows().back()->notification().metadata["trade_request_id"], 70);
    EXPECT_EQ(overlay->rows().front()->age_label()->text(), "1m ago");
    EXPECT_EQ(overlay->rows().front()->action_button(), nullptr) << "exchange rows have no button";
    EXPECT_EQ(overlay->size(), QSize(380, 500));
}

TEST_F(NotificationsOverlayTest, ClicksMarkReadOnceAndFoldAgain) {
    trade_requests(3);
    auto overlay = make();
    rig.poll(game_view(InFront::game));
    overlay->set_wants_visible(true);
    QSignalSpy changed(overlay.get(), &NotificationsOverlay::read_state_changed);
    OverlayNotificationRow* row = overlay->rows()[0];
    // The id is kept as a copy because the rows are rebuilt further down, and row must not be used
    // after that.
    const std::string id = row->notification().id;

    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(row->expanded());
    // A folded row is held to 48 px; unfolding lifts the limit, and the next click sets it again.
    EXPECT_GT(row->maximumHeight(), 48) << "the height limit is lifted";
    EXPECT_EQ(changed.count(), 1);
    // Three requests less the one just clicked.
    EXPECT_EQ(notif_manager->get_unread_count(), 2u);
    // The right button folds as the left one unfolds, and an already read row must not announce a
    // change again.
    QTest::mouseClick(row, Qt::RightButton);
    EXPECT_FALSE(row->expanded());
    EXPECT_EQ(row->maximumHeight(), 48);
    EXPECT_EQ(changed.count(), 1) << "a second click only folds";

    // Read rows only unfold, also after a rebuild.
    overlay->hide();
    // Showing again builds new rows. The read state comes back from the notification, while the
    // unfolded state starts afresh.
    overlay->show();
    ASSERT_EQ(overlay->rows()[0]->notification().id, id);
    EXPECT_TRUE(overlay->rows()[0]->marked_read());
    QTest::mouseClick(overlay->rows()[0], Qt::LeftButton);
    EXPECT_TRUE(overlay->rows()[0]->expanded());
    EXPECT_EQ(changed.count(), 1);

    // Two rows are still unread, yet a single signal covers both, so the count goes from 1 to 2.
    // The rows come back read and folded.
    QTest::mouseClick(overlay->mark_all_button(), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(notif_manager->get_unread_count(), 0u);
    ASSERT_EQ(overlay->rows().size(), 3u);
    for (OverlayNotificationRow* each : overlay->rows()) {
        EXPECT_TRUE(each->marked_read());
        EXPECT_FALSE(each->expanded());
    }
}

TEST_F(NotificationsOverlayTest, TheGamesReturnRebuildsTheList) {
    trade_requests(1);
    auto overlay = make();
    rig.poll(game_view(InFront::game));
    overlay->set_wants_visible(true);
    QTest::mouseClick(overlay->rows()[0], Qt::LeftButton);
    trade_requests(1);
    EXPECT_EQ(overlay->rows().size(), 1u) << "no new rows while open";
    // Leaving the game hides the overlay and returning shows it again, which is what brings in the
    // second request.
    rig.poll(game_view(InFront::other, 0));
    rig.poll(game_view(InFront::game));
    // The newer request is now on top, so the row unfolded earlier is at index 1 and folded again.
    ASSERT_EQ(overlay->rows().size(), 2u);
    EXPECT_FALSE(overlay->rows()[1]->expanded());
    // One minute passed after each of the two requests, so the older one is 2 minutes old.
    EXPECT_EQ(overlay->rows()[1]->age_label()->text(), "2m ago") << "times recomputed";
}

TEST_F(NotificationsOverlayTest, AnOpenListsTimesCountOnWithoutARebuild) {
    trade_requests(1);
    // The refresh runs on a real timer, so a 5 ms interval keeps the wait short.
    auto overlay = make(std::chrono::milliseconds(5));
    rig.poll(game_view(InFront::game));
    overlay->set_wants_visible(true);
    OverlayNotificationRow* row = overlay->rows()[0];
    EXPECT_EQ(row->age_label()->text(), "1m ago");
    QTest::mouseClick(row, Qt::LeftButton);
    // Moving the fake clock changes no label by itself; the next refresh reads it and finds 1 + 4
    // = 5 minutes.
    clock.advance(std::chrono::minutes(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->age_label()->text() == "5m ago"; }));
    // The same row object, still unfolded, shows that the label was updated in place.
    EXPECT_EQ(overlay->rows()[0], row);
    EXPECT_TRUE(row->expanded());
}

TEST_F(NotificationsOverlayTest, RowsShowOutsideTextPlainAndOpenOnlyWebAddresses) {
    notifications::Notification tags;
    tags.id = "a";
    tags.source = "vardant";
    tags.title = "<b>x</b>";
    // Not a web address, so it must never reach the opener.
    tags.metadata = Json{{"url", "javascript:alert(1)"}};
    tags.timestamp = clock.local_now();
    // Set before get_row_action() runs, because the button falls back to this address when the
    // notification's own is refused.
    rig.config.set_vardant_base_url("https://site.example");
    OverlayNotificationRow row(tags, get_row_action(tags, rig.config), "just now", &opener);
    EXPECT_EQ(row.title_label()->text(), "<b>x</b>");
    EXPECT_EQ(row.title_label()->textFormat(), Qt::PlainText);
    ASSERT_NE(row.action_button(), nullptr);
    EXPECT_EQ(row.action_button()->text(), "Open on Vardant");
    QTest::mouseClick(&row, Qt::LeftButton);
    QTest::mouseClick(row.action_button(), Qt::LeftButton);
    // Exactly one entry: the click on the row opened nothing, and the button opened the site's
    // address in place of the script.
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://site.example"});

    notifications::Notification trade = tags;
    // Same metadata, other source: the source alone decides that there is no button.
    trade.source = "trade_chat";
    EXPECT_EQ(get_row_action(trade, rig.config), std::nullopt);
}

TEST_F(NotificationsOverlayTest, WithoutANotificationManagerTheListIsEmpty) {
    NotificationsOverlay overlay({rig.config, rig.folder.path() / "config.json", nullptr, rig.manager.get(),
                                  &clock, &opener, nullptr});
    overlay.refresh();
    EXPECT_TRUE(overlay.rows().empty());
    // With no manager behind it the button must do nothing, and must not fail.
    QTest::mouseClick(overlay.mark_all_button(), Qt::LeftButton);
    EXPECT_TRUE(overlay.rows().empty());
}

}  // namespace
}  // namespace vardant::overlay
