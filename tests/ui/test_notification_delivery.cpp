// Delivery end to end inside one process: the real manager polling the fake
// service from its own thread, and the window showing what it raised.
#include "client/core/app_paths.h"
#include "client/core/thread.h"
#include "client/notifications/notification_records.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/feed_routes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/window_harness.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

namespace vardant {
namespace {

test::ShellServicesOptions fake_bases(fake::FakeService& fake) {
    test::ShellServicesOptions options;
    options.site_base = fake.site_base();
    options.api_base = fake.public_base();
    return options;
}

class NotificationDelivery : public ::testing::Test {
protected:
    NotificationDelivery() {
        fake.start();
        feeds = fake::add_feed_routes(fake);
        test::write_file(package / "assets/notification.wav", "RIFF");
    }
    ~NotificationDelivery() override {
        harness.reset();
        fake.stop();
    }

    fake::FakeService fake;
    std::shared_ptr<fake::FeedRoutes> feeds;
    test::TempDir package{"delivery-package"};
    ScopedAppPaths paths{AppPaths{package.path(), std::nullopt}};
    std::unique_ptr<test::WindowHarness> harness;
    QWidget other;
};

TEST_F(NotificationDelivery, AStreamGoingLiveReachesTheTrayBellSoundAndTaskbarOnce) {
    feeds->set_stream_states(Json::parse(R"([
        {"creators": [{"id": 1, "is_live": false}]},
        {"creators": [{"id": 1, "is_live": true, "name": "Streamer One", "platform": "twitch",
                       "stream_title": "Hunting atrox", "game_name": "Entropia Universe"}]}])"));
    harness = std::make_unique<test::WindowHarness>(fake_bases(fake));
    harness->timing.stream_poll = std::chrono::milliseconds(50);
    std::mutex mutex;
    std::vector<std::string> made_on;
    Subscription made(harness->shell->bus(), notifications::notification_event,
                      [&](const notifications::Notification&) {
                          std::lock_guard lock(mutex);
                          made_on.push_back(current_thread_name());
                      });
    harness->make_window();
    ASSERT_TRUE(harness->show_window());
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !harness->window->isActiveWindow(); }));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !harness->tray->messages().empty(); }, 20000));
    // Later polls see the same stream live and raise nothing more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.requests_to("GET", "/api/streams").size() >= 5; }, 20000));
    QCoreApplication::processEvents();

    ASSERT_EQ(harness->tray->messages().size(), 1u);
    const test::TrayMessage& message = harness->tray->messages().front();
    EXPECT_EQ(message.title, "Streamer One is live on twitch");
    EXPECT_EQ(message.text, QString::fromUtf8("Hunting atrox \u2014 Entropia Universe"));
    EXPECT_EQ(message.icon, QSystemTrayIcon::Information);
    EXPECT_EQ(message.duration_ms, 5000);
    EXPECT_EQ(harness->window->sidebar_->findChild<ui::BellButton*>()->unread_count(), 1);
    EXPECT_EQ(harness->sound.plays(), 1);
    size_t flashes = 0;
    for (const auto& call : harness->desktop.calls()) flashes += call.rfind("flash_window", 0) == 0;
    EXPECT_EQ(flashes, 1u);
    std::lock_guard lock(mutex);
    EXPECT_EQ(made_on, std::vector<std::string>{"stream-poll"});
}

size_t running_threads_named(const std::string& name) {
    size_t count = 0;
    for (const ThreadInfo& thread : active_threads()) count += thread.name == name;
    return count;
}

// The service holds the first stream poll: later timer ticks start no second
// one, and once the program's shutdown closed the clients, the window's end
// leaves no poll of it running (one would read the settings and the bus the
// window's owner destroys next).
TEST_F(NotificationDelivery, ASlowServiceGetsOnePollAtATimeAndNoPollOutlivesTheWindow) {
    fake.add_fault(fake::Fault::delayed("GET", "/api/streams", std::chrono::minutes(5)));
    harness = std::make_unique<test::WindowHarness>(fake_bases(fake));
    harness->timing.stream_poll = std::chrono::milliseconds(10);
    harness->make_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.requests_to("GET", "/api/streams").empty(); }));
    // Many ticks of the poll's timer while the service holds the first answer.
    QTest::qWait(300);
    EXPECT_EQ(fake.requests_to("GET", "/api/streams").size(), 1u);
    EXPECT_EQ(running_threads_named("stream-poll"), 1u);

    harness->shell->close_clients();
    harness->window.reset();
    EXPECT_EQ(running_threads_named("stream-poll"), 0u);
}

}  // namespace
}  // namespace vardant
