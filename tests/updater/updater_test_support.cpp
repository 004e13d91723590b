/*
 * Gives the updater tests an installed copy of version 1.0.0, a fake service offering a release,
 * and a record of what the checker publishes. The fixture's constructor lays out the folder and
 * starts the service, make_env() and make_checker() build a checker on top, and staged_checker()
 * runs one up to update_ready. Events arrive on the checker's thread, are turned into JSON and
 * stored under a mutex, and tests wait on them or read copies. The destructor stops the checkers
 * before the service and the shared members go away.
 */
#include "tests/updater/updater_test_support.h"

#include <cstdlib>

#include "client/core/logger.h"
#include "client/updater/update_events.h"
#include "tests/fake_service/release_manifest.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {

namespace {

using namespace updater;

// One overload per payload type; the generic recorder below picks among them, so a new event needs
// its own. The "event" key is already set by the caller.
void add_fields(Json& json, const UpdateAvailable& available) {
    json["version"] = available.version;
    json["current_version"] = available.current_version;
    json["download_size"] = available.download_size;
    json["file_count"] = available.file_count;
    json["changelog"] = available.changelog;
}

void add_fields(Json& json, const UpdateProgress& progress) {
    json["downloaded"] = progress.downloaded;
    json["total"] = progress.total;
    json["current_file"] = progress.current_file;
}

void add_fields(Json& json, const UpdateReady& ready) { json["version"] = ready.version; }

void add_fields(Json& json, const UpdateError& error) {
    json["error"] = error.error;
    // Written only when set, so tests can check for the key's absence.
    if (error.critical) json["critical"] = true;
}

}  // namespace

std::filesystem::path updater_fixtures() { return fixture_path("updater"); }

void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Makes missing parents too. As the target then exists, the copy puts the contents of from
    // directly into it.
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

UpdateEventLog::UpdateEventLog(EventBus& bus) {
    // A template lambda, so that one body subscribes to events with different payload types. The
    // handlers keep this, so the log must stay at its address while subscribed.
    const auto record = [this, &bus]<class Record>(const Event<Record>& event) {
        subscriptions_.emplace_back(bus, event, [this, name = event.name](const Record& payload) {
            Json json{{"event", std::string(name)}};
            add_fields(json, payload);
            add(std::move(json));
        });
    };
    record(update_available_event);
    record(update_progress_event);
    record(update_ready_event);
    record(update_error_event);
}

void UpdateEventLog::add(Json event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // Notified after the lock is released, so a woken waiter does not at once block on the mutex.
    arrived_.notify_all();
}

void UpdateEventLog::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::vector<Json> UpdateEventLog::all() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Json> UpdateEventLog::named(std::string_view event) const {
    std::vector<Json> found;
    // all() takes the lock and returns a copy, so named() must not hold mutex_ itself.
    for (const auto& json : all()) {
        if (json["event"] == event) found.push_back(json);
    }
    return found;
}

bool UpdateEventLog::wait_for(std::string_view event, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so an event recorded earlier returns at once. Tests
    // that run several checks therefore clear the log between them.
    return arrived_.wait_for(lock, deadline, [&] {
        return std::any_of(events_.begin(), events_.end(),
                           [&](const Json& json) { return json["event"] == event; });
    });
}

UpdaterTest::UpdaterTest() : app_dir_(dir_ / "app"), fake_(fake::FakeServiceOptions{dir_.path(), false}) {
    log::init(true);
    copy_tree(updater_fixtures() / "install-1.0.0", app_dir_);
    releases_ = fake::add_release_routes(fake_, updater_fixtures() / "releases");
    fake_.start();
    // Read once the service is running. The added slash lets the tests also cover a base address
    // that needs trimming.
    config_.set_vardant_base_url(fake_.site_base() + "/");
}

UpdaterTest::~UpdaterTest() {
    // Comes first because the checkers use the service, the bus, the configuration and the
    // spawner. Many tests have stopped theirs already, so stop() has to bear a second call.
    for (const auto& checker : checkers_) checker->stop();
    fake_.stop();
}

updater::AppEnv installed_env(const std::filesystem::path& app_dir, platform::DetachedSpawner& spawner,
                              std::function<void()> quit_app) {
    updater::AppEnv env;
    env.app_dir = app_dir;
    env.package_dir = app_dir;
    env.platform = "linux";
    env.executable_name = "vardant";
    env.process_id = 4242;
    env.quit_app = std::move(quit_app);
    // Only a pointer is kept, so the spawner must outlive every checker made from this
    // environment.
    env.spawner = &spawner;
    env.timing.initial_delay = std::chrono::milliseconds(0);
    // An hour after a success but no wait after a failure: a test sees a single successful check,
    // while repeated failures follow at once.
    env.timing.check_interval = std::chrono::hours(1);
    env.timing.retry_interval = std::chrono::milliseconds(0);
    env.timing.manifest_timeout = std::chrono::seconds(5);
    env.timing.download_timeout = std::chrono::seconds(5);
    return env;
}

updater::AppEnv UpdaterTest::make_env() {
    return installed_env(app_dir_, spawner_, [this] { ++quits_; });
}

std::shared_ptr<updater::UpdateChecker> UpdaterTest::make_checker(updater::AppEnv env) {
    auto checker = std::make_shared<updater::UpdateChecker>(config_, bus_, std::move(env));
    // Kept so that tests may drop the returned pointer and the destructor can still stop the
    // checker.
    checkers_.push_back(checker);
    return checker;
}

Json UpdaterTest::release_manifest() const {
    return fake::make_release_manifest(updater_fixtures() / "releases" / "linux");
}

std::vector<std::string> UpdaterTest::file_requests() const {
    std::vector<std::string> targets;
    for (const auto& request : fake_.requests()) {
        const auto path = request.raw_path();
        // Whatever is neither the manifest nor the changelog counts as a file. Paths are compared
        // raw, so percent-encoding stays visible to the tests.
        if (path != "/client/linux/manifest.json" && path != "/client/changelog.json")
            targets.push_back(path);
    }
    return targets;
}

size_t UpdaterTest::manifest_requests() const {
    size_t count = 0;
    for (const auto& request : fake_.requests()) count += request.raw_path() == "/client/linux/manifest.json";
    return count;
}

std::shared_ptr<updater::UpdateChecker> UpdaterTest::staged_checker(updater::AppEnv env) {
    auto checker = make_checker(std::move(env));
    checker->start();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. After a time-out the test is marked failed but goes on with a checker that has
    // nothing staged.
    EXPECT_TRUE(events_.wait_for(EVENT_UPDATE_READY)) << testing::PrintToString(events_.all());
    return checker;
}

}  // namespace vardant::test
