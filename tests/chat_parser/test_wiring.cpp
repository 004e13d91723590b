// The run modes through the program's real factories of the chat watcher and
// the hotkey manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/app/app.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/constants.h"
#include "client/hotkeys/hotkey_manager.h"
#include "tests/chat_parser/watcher_harness.h"

using namespace vardant::hotkeys;

namespace vardant::test {
namespace {

// The real watcher, counting the batch parses asked of it.
class CountingWatcher : public ChatWatcherWorker {
public:
    // Shares ownership of the wrapped watcher and forwards each call to it, so the app drives the
    // real one.
    explicit CountingWatcher(std::shared_ptr<ChatWatcherWorker> real) : real_(std::move(real)) {}
    void start() override { real_->start(); }
    void stop() override { real_->stop(); }
    std::optional<std::string> parse_file() override {
        // Counted before the call is forwarded, so a parse that fails counts as well.
        ++parses;
        return real_->parse_file();
    }
    std::string class_name() const override { return real_->class_name(); }
    int parses = 0;

private:
    std::shared_ptr<ChatWatcherWorker> real_;
};

// Config, bus and database come from the harness, so what the workers do can be checked through
// `h`. The clock and the paths are the program's own.
AppServices services_of(WatcherHarness& h) {
    return AppServices(h.config, h.bus, h.db, system_clock(), AppPaths::get());
}

// Returned by value, so a test can replace one factory and keep the other, as the batch test does.
app::AppWiring real_wiring() {
    app::AppWiring wiring;
    wiring.chat_watcher = chat::make_chat_log_watcher;
    wiring.hotkey_manager = make_hotkey_manager;
    return wiring;
}

TEST(ChatWiring, AWatcherOverAMissingFolderFailsToStartAndIsInNoList) {
    WatcherHarness h;
    h.config.set_chat_log_path((h.dir / "missing/chat.log").string());
    AppServices services = services_of(h);
    WorkerList workers = app::start_chat_watcher(services, real_wiring());
    EXPECT_TRUE(workers.empty());
    EXPECT_TRUE(h.logs.find_containing("[Vardant.App] Chat watcher failed to start: ").has_value());
    // A watcher that had stayed subscribed after its failed start would answer this request with a
    // "Re-parsing" log line.
    h.bus.publish(chat::reparse_requested_event);
    EXPECT_FALSE(h.logs.find_containing("Re-parsing").has_value());
}

TEST(ChatWiring, HeadlessStartersStartAndStopTheRealWorkers) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 2));
    AppServices services = services_of(h);
    WorkerList workers = app::start_chat_watcher(services, real_wiring());
    ASSERT_EQ(workers.size(), 1u);
    // Waits for the catch-up to end, since a stop in the middle of it would leave rows missing
    // from the last check.
    ASSERT_TRUE(h.wait_for_watcher_events(EVENT_CATCHUP_COMPLETE, 1));
    const WorkerList hotkeys = app::start_hotkey_manager(services, real_wiring());
    ASSERT_EQ(hotkeys.size(), 1u);
    // Joined into one list, so that a single cleanup stops both workers.
    workers.insert(workers.end(), hotkeys.begin(), hotkeys.end());
    app::cleanup_workers(workers);

    const auto lines = h.logs.lines();
    EXPECT_TRUE(h.logs.contains("[Vardant.App] Chat watcher started: " + h.log_path().string()));
    EXPECT_TRUE(h.logs.contains("[Vardant.App] Hotkey manager started"));
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Stopped"));
    EXPECT_FALSE(h.logs.find_containing("Error stopping").has_value());
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 2));
}

TEST(ChatWiring, BatchModeParsesOnceWithTheRealWatcher) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 3));
    std::shared_ptr<CountingWatcher> counting;
    app::AppWiring wiring = real_wiring();
    // The test keeps a shared pointer of its own, so the count can still be read after the batch
    // run has let go of its watcher.
    wiring.chat_watcher = [&](AppServices& services, bool authenticated) {
        counting = std::make_shared<CountingWatcher>(chat::make_chat_log_watcher(services, authenticated));
        return counting;
    };
    AppServices services = services_of(h);
    // The parse runs within this call, with no start() or wait in the test, so count, rows and
    // events can be checked as soon as it returns.
    EXPECT_EQ(app::run_batch_parse(services, wiring), 0);
    ASSERT_TRUE(counting);
    EXPECT_EQ(counting->parses, 1);
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 3));
    // Published, since nothing mutes a batch parse.
    EXPECT_EQ(h.chat_events.count(EVENT_SKILL_GAIN), 3u);
}

}  // namespace
}  // namespace vardant::test
