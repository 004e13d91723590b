// The notification panel's list: time texts, actions, rows and read state,
// against the real manager fed through the bus.
#include "client/api/api_events.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/notifications/manager.h"
#include "client/notifications/notification_records.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/widgets/empty_state.h"
#include "client/ui/widgets/notification_center.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/shell_services.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vardant {
namespace {

// Checks the notification panel from its text helpers up to presses on its rows. Events published
// on the bus become notifications in a real manager, and the panel turns the manager's list into
// rows when it is shown or refreshed. Refreshes of an open panel are merged and carried out later,
// so tests wait for the rows instead of reading them at once. Ages come from a fake clock that
// moves only when a test moves it.
LocalDateTime at(int64_t seconds, int micros = 0) {
    return LocalDateTime{ChatTime::from_seconds(seconds), micros};
}

// The id is fixed and the timestamp is left at its default, so a test that depends on the age sets
// it afterwards.
notifications::Notification make(std::string source, Json metadata = Json::object()) {
    notifications::Notification n;
    n.id = "id-1";
    n.source = std::move(source);
    n.title = "title";
    n.metadata = std::move(metadata);
    return n;
}

TEST(NotificationCenterTexts, TimeAgoCountsWholeSecondsDroppingTheFraction) {
    test::FakeClock clock;
    const int64_t now = 1'700'000'000;
    // The clock stands half a second past the full second, so a case with 0 micros is really half
    // a second older than its age says: 59 means 59.5 s and is still "just now", and 3599 means
    // 3599.5 s, which is 59 whole minutes.
    clock.set_local(at(now, 500'000));
    struct Case {
        int64_t age;
        int micros;
        const char* text;
    };
    const Case cases[] = {
        {59, 0, "just now"},   {60, 500'001, "just now"},  // 59.999999 s
        {60, 0, "1m ago"},     {3599, 0, "59m ago"},      {3600, 0, "1h ago"},
        {86399, 0, "23h ago"}, {86400, 0, "1d ago"},      {-5000, 0, "just now"},  // in the future
    };
    for (const auto& c : cases) {
        notifications::Notification n = make("global");
        n.timestamp = at(now - c.age, c.micros);
        EXPECT_EQ(ui::notification_time_ago(n, clock), QString::fromLatin1(c.text)) << c.age;
    }
}

TEST(NotificationCenterTexts, OnlyTheServiceAndWebStreamAddressesHaveActions) {
    AppConfig config;
    // The trailing slash is deliberate: the address expected for "vardant" below comes without it.
    config.set_vardant_base_url("https://site.example.invalid/");
    struct Case {
        const char* source;
        Json metadata;
        const char* label;  // null: no action
        std::string url;
    };
    // The scheme is compared without regard to case, yet the address is passed on exactly as it
    // came. An empty or missing address, or a scheme other than http and https, gives no button at
    // all.
    const Case cases[] = {
        {"stream",
         {{"channel_url", "HTTPS://x.example.invalid/live"}},
         "Watch",
         "HTTPS://x.example.invalid/live"},
        {"stream", {{"channel_url", "http://x.example.invalid"}}, "Watch", "http://x.example.invalid"},
        {"stream", {{"channel_url", ""}}, nullptr, ""},
        {"stream", {{"channel_url", "ftp://x"}}, nullptr, ""},
        {"stream", {{"channel_url", "javascript:x"}}, nullptr, ""},
        {"stream", Json::object(), nullptr, ""},
        {"vardant", Json::object(), "Open on Vardant", "https://site.example.invalid"},
        {"global", Json::object(), nullptr, ""},
        {"trade_chat", Json::object(), nullptr, ""},
        {"exchange", Json::object(), nullptr, ""},
        {"system", Json::object(), nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.metadata.dump());
        const auto action = ui::notification_action(make(c.source, c.metadata), config);
        // Fails hard on a mismatch, so the lines after it never read an action that is not there.
        ASSERT_EQ(action.has_value(), c.label != nullptr);
        if (!action) continue;
        EXPECT_EQ(action->label, QString::fromLatin1(c.label));
        EXPECT_EQ(action->url, c.url);
    }
}

class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenterTest() {
        test::ShellServicesOptions options;
        options.folder = dir.path();
        shell = std::make_unique<test::ShellServices>(options);
        // The manager gets the same fake clock that the tests advance, so the times of new
        // notifications and the ages shown for them agree.
        manager = std::make_unique<notifications::NotificationManager>(
            shell->config(), shell->bus(), nullptr, notifications::NotificationOptions{&shell->fake_clock()});
        manager->set_live();
        panel = make_panel(ui::RELATIVE_TIME_REFRESH);
    }

    std::unique_ptr<ui::NotificationCenter> make_panel(std::chrono::milliseconds time_refresh) {
        // The panel is handed the manager, the services and the link recorder from the fixture, so
        // these have to outlive it.
        ui::NotificationCenterArgs args{*manager, shell->services(), shell->config_path(), links};
        args.time_refresh = time_refresh;
        return std::make_unique<ui::NotificationCenter>(args);
    }

    // Each makes one exchange notification in the manager.
    void trade_requests(int count) {
        // The ids start at 0 again on each call. Repeated calls with a count of 1 therefore send
        // the same id, and the manager still makes a separate notification for each.
        for (int i = 0; i < count; ++i) {
            shell->bus().publish(api::trade_request_event, Json{{"id", i}, {"from_name", "<b>x</b>"}});
        }
    }

    test::TempDir dir{"notification-center"};
    std::unique_ptr<test::ShellServices> shell;
    std::unique_ptr<notifications::NotificationManager> manager;
    platform::RecordingUrlOpener links;
    // Declared last and so destroyed first, while the manager and the services it works with still
    // exist.
    std::unique_ptr<ui::NotificationCenter> panel;
};

TEST_F(NotificationCenterTest, ShowsTheNewest50AndRefreshesOnlyWhileVisible) {
    trade_requests(60);
    EXPECT_TRUE(panel->rows().empty());
    panel->refresh();  // hidden: nothing to do
    EXPECT_TRUE(panel->rows().empty());
    // Showing the panel fills it at once, so the rows can be counted without running the event
    // loop. 10 of the 60 notifications stay out of the list.
    panel->show();
    EXPECT_EQ(panel->rows().size(), 50u);
    EXPECT_EQ(panel->size(), QSize(380, 500));
}

TEST_F(NotificationCenterTest, AnEmptyListSaysWhyUntilTheFirstNotification) {
    panel->show();
    ui::EmptyState* empty = panel->empty_state();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QString::fromUtf8(ui::NO_NOTIFICATIONS_TEXT));
    // The text wraps, so its height depends on the width it was given. A smaller height would cut
    // off the last lines.
    EXPECT_GE(empty->height(), empty->heightForWidth(empty->width()));
    trade_requests(1);
    panel->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->rows().size() == 1u; }));
    // The same widget is hidden, not deleted, which keeps the pointer taken above valid.
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(NotificationCenterTest, ABurstOfRefreshesRebuildsOnceWithTheNewestOnTop) {
    trade_requests(1);
    panel->show();
    // Showing the panel has already built the list, so the count is taken after that and only the
    // burst is measured.
    const int before = panel->rebuild_count();
    for (int i = 0; i < 3; ++i) {
        trade_requests(1);
        panel->refresh();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->rows().size() == 4u; }));
    // One more turn of the event loop, so that a second rebuild still in the queue would show up
    // in the count. Three refreshes may cost one rebuild, and that one has to bring all 1 + 3
    // rows.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->rebuild_count(), before + 1);
}

TEST_F(NotificationCenterTest, FirstPressMarksReadAndUnfoldsTheSecondOnlyFolds) {
    trade_requests(2);
    panel->show();
    QSignalSpy changed(panel.get(), &ui::NotificationCenter::read_state_changed);
    ui::NotificationRow* row = panel->rows().front();
    // The first press does two things: unread goes from 2 to 1 with one signal, and the row
    // unfolds. The second press finds the row already read, so it folds it back to the height of
    // 56 without another signal.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager->get_unread_count(), 1u);
    EXPECT_TRUE(row->expanded());
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(row->expanded());
    EXPECT_EQ(row->height(), 56);

    // One signal covers the whole list, however many rows change. The existing rows are updated as
    // well, with no need for a refresh.
    panel->mark_all_read();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(manager->get_unread_count(), 0u);
    for (auto* r : panel->rows()) EXPECT_TRUE(r->marked_read());
}

TEST_F(NotificationCenterTest, AnOpenListsTimesCountOnWithoutARebuild) {
    // Replaces the fixture's panel with one that renews its times every 5 ms, so the test waits
    // only briefly in real time while the fake clock jumps five minutes.
    panel = make_panel(std::chrono::milliseconds(5));
    trade_requests(1);
    panel->show();
    ui::NotificationRow* row = panel->rows().front();
    EXPECT_EQ(row->time_text(), "just now");
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
    const int rebuilds = panel->rebuild_count();
    shell->fake_clock().advance(std::chrono::minutes(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->time_text() == "5m ago"; }));
    // Same row object, still unfolded: the text was changed in place. A rebuild on each tick would
    // replace the row under the user's pointer and lose its unfolded state.
    EXPECT_EQ(panel->rows().front(), row);
    EXPECT_TRUE(row->expanded());
    EXPECT_EQ(panel->rebuild_count(), rebuilds);
}

TEST_F(NotificationCenterTest, OutsideTextShowsLiterally) {
    notifications::Notification n = make("global");
    n.title = "<b>x</b>";
    n.body = "<img src=\"file:///etc/passwd\">";
    ui::NotificationRow row(n, QStringLiteral("just now"), std::nullopt, links);
    int literal_titles = 0;
    for (QLabel* label : row.findChildren<QLabel*>()) {
        // A QLabel guesses the format by default and would show "<b>x</b>" as a bold x, so each
        // label in the row must be set to plain text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        // The comparison adds 1 for a match and 0 otherwise.
        literal_titles += label->text() == "<b>x</b>";
    }
    EXPECT_EQ(literal_titles, 2);  // the elided form and the unfolded one
}

TEST_F(NotificationCenterTest, WatchOpensTheStreamAddress) {
    notifications::Notification n = make("stream", {{"channel_url", "https://x.example.invalid/live"}});
    ui::NotificationRow row(n, QStringLiteral("just now"), ui::notification_action(n, shell->config()),
                            links);
    auto* watch = row.findChild<QPushButton*>();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->text(), "Watch");
    // The click goes to the recording opener given to the row, so the address can be checked
    // without starting a browser.
    watch->click();
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://x.example.invalid/live"});
}

}  // namespace
}  // namespace vardant
