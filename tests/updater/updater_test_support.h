#pragma once
// What the updater tests share: the in-process fake service with the release
// fixtures, an installed copy of release 1.0.0 in a temporary folder, the
// update events as JSON, and a checker wired to all of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/platform/fake/fake_detached_spawner.h"
#include "client/updater/update_checker.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/release_routes.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

std::filesystem::path updater_fixtures();

// The four update events, in arrival order, each as {"event": name, ...payload}.
class UpdateEventLog {
public:
    explicit UpdateEventLog(EventBus& bus);

    std::vector<Json> all() const;
    std::vector<Json> named(std::string_view event) const;
    // True once an event of that name arrived; false when the deadline passed first.
    bool wait_for(std::string_view event,
                  std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
    void clear();

private:
    void add(Json event);

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Json> events_;
    std::vector<Subscription> subscriptions_;
};

// Tests that need nothing but their own HOME.
class HomeTest : public ::testing::Test {
protected:
    ScopedHome home_;
};

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest();
    ~UpdaterTest() override;

    // The installed copy of release 1.0.0 on "linux", timing without waits
    // (but an hour between successful checks), the recording spawner.
    updater::AppEnv make_env();
    std::shared_ptr<updater::UpdateChecker> make_checker(updater::AppEnv env);
    std::shared_ptr<updater::UpdateChecker> make_checker() { return make_checker(make_env()); }

    // The generated manifest of release 1.1.0, to be edited into bad ones.
    Json release_manifest() const;
    // Targets of the requests for files (neither manifest nor changelog).
    std::vector<std::string> file_requests() const;
    size_t manifest_requests() const;
    // Starts a checker and waits until release 1.1.0 is staged.
    std::shared_ptr<updater::UpdateChecker> staged_checker(updater::AppEnv env);

    ScopedHome home_;
    TempDir dir_;
    std::filesystem::path app_dir_;
    fake::FakeService fake_;
    std::shared_ptr<fake::ReleaseRoutes> releases_;
    AppConfig config_;
    EventBus bus_;
    LogCapture log_;
    UpdateEventLog events_{bus_};
    platform::FakeDetachedSpawner spawner_;
    std::atomic<int> quits_{0};

private:
    std::vector<std::shared_ptr<updater::UpdateChecker>> checkers_;
};

// The environment of an installed copy in `app_dir` on "linux": timing without
// waits (but an hour between successful checks), starts through `spawner`.
updater::AppEnv installed_env(const std::filesystem::path& app_dir, platform::DetachedSpawner& spawner,
                              std::function<void()> quit_app);

// Copies a fixture tree, keeping file modes.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vardant::test
