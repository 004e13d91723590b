/*
 * Looks for updates on a thread of its own and reports what it finds as events on the bus. start()
 * launches run_loop(), which waits, calls check() and, once that finds an update, calls download()
 * and ends. check() leaves the remote manifest and the differences in members that download()
 * reads later on the same thread. Checks that fail too often in a row end the loop with a critical
 * error event. stop() ends the waits and transfers and drops the bus subscription, so it must run
 * while the bus still exists.
 */
#include "client/updater/update_checker.h"
#include "client/updater/updater_log.h"

#include <stdexcept>

#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/updater/format_size.h"
#include "client/updater/update_events.h"
#include "client/updater/update_fetch.h"

namespace vardant::updater {

namespace {

constexpr std::chrono::seconds kStopWait{3};

}  // namespace

UpdateChecker::UpdateChecker(AppConfig& config, EventBus& event_bus)
    : UpdateChecker(config, event_bus, production_app_env()) {}

UpdateChecker::UpdateChecker(AppConfig& config, EventBus& event_bus, AppEnv env,
                             std::shared_ptr<UpdateTransport> transport)
    : config_(config), event_bus_(event_bus), env_(std::move(env)), transport_(std::move(transport)) {
    // The bus is given a plain pointer to this object, so the subscription must be dropped before
    // the object goes. An apply request that arrives before a download is complete is ignored by
    // the handler.
    event_bus_.subscribe(update_apply_event, this, &UpdateChecker::on_apply_requested);
    subscribed_ = true;
}

UpdateChecker::~UpdateChecker() {
    // The exchange lets only one of stop() and the destructor unsubscribe. After stop(), the
    // destructor no longer touches the bus, which may be gone by then.
    if (subscribed_.exchange(false)) {
        event_bus_.unsubscribe(update_apply_event, this, &UpdateChecker::on_apply_requested);
    }
}

void UpdateChecker::start() {
    if (!env_.app_dir) {
        updater_log().info("Not running from frozen app — skipping update checks");
        return;
    }
    // Comes before the config test, so the last apply is tidied up even when update checks are
    // switched off.
    cleanup_update_log();
    if (!config_.check_for_updates()) {
        updater_log().info("Update checks disabled in config");
        return;
    }
    if (running_.load()) return;
    // The thread's function holds this share, so the checker outlives its thread even if stop()
    // gives up waiting. Without a std::shared_ptr owner the lock gives null and start() throws.
    const auto self = weak_from_this().lock();
    if (!self) throw std::logic_error("UpdateChecker must be owned by a std::shared_ptr to start");
    // Set before the thread starts, because run_loop() ends as soon as it reads false.
    running_ = true;
    if (!thread_.start("update-checker", stop_, [self] { self->run_loop(); })) {
        // The last thread, asked to stop, is still ending; a later start may begin anew.
        running_ = false;
        return;
    }
    updater_log().info("Update checker started");
}

// The flag and the stop request come before the close, so a check that fails because the transport
// closed finds the stop already asked for and does not wait for a retry.
void UpdateChecker::stop() {
    running_ = false;
    stop_.request();
    transport_->close();
    if (subscribed_.exchange(false)) {
        event_bus_.unsubscribe(update_apply_event, this, &UpdateChecker::on_apply_requested);
    }
    thread_.join_for(kStopWait);
}

std::string UpdateChecker::base_url() const { return site_base_url(config_); }

void UpdateChecker::run_loop() {
    if (stop_.wait_for(env_.timing.initial_delay)) return;
    int failures = 0;
    while (running_.load() && !stop_.requested()) {
        try {
            const std::optional<bool> found = check();
            if (found && *found) {
                // There is one download per run: the thread ends even when download() has reported
                // a failed file. An exception that escapes download() lands in the catch below
                // instead, and counts as a failed check.
                download();
                return;
            }
            // Only an unbroken row counts: two failures, an "up to date" and another failure leave
            // the count at 1.
            failures = found ? 0 : failures + 1;
        } catch (const std::exception& error) {
            ++failures;
            updater_log().error("Update check failed: {}", error.what());
            event_bus_.publish(update_error_event, UpdateError{error.what(), false});
        }
        if (failures >= MAX_CONSECUTIVE_FAILURES) {
            updater_log().error("Update checks failed {} times — giving up", failures);
            event_bus_.publish(update_error_event,
                               UpdateError{"Update checks are failing repeatedly. You may need to download "
                                           "the latest version manually.",
                                           true});
            return;
        }
        // With the default timing and failures from the start, checks begin about 5 s, 5 min 5 s
        // and 10 min 5 s after the start, plus the time they take; the third failure gives up.
        if (stop_.wait_for(failures > 0 ? env_.timing.retry_interval : env_.timing.check_interval)) return;
    }
}

std::optional<bool> UpdateChecker::check() {
    const std::string url = base_url() + "/client/" + env_.platform + "/manifest.json";
    updater_log().info("Checking for updates: {}", url);
    Json remote;
    try {
        remote = fetch_json(*transport_, url, env_.timing.manifest_timeout);
    } catch (const FetchError& error) {
        updater_log().warning("Failed to fetch remote manifest: {}", error.what());
        return std::nullopt;
    }
    if (const auto refusal = manifest_refusal(remote)) {
        updater_log().warning("Refusing the remote manifest: {}", *refusal);
        return std::nullopt;
    }

    Json local = load_manifest(*env_.app_dir / "manifest.json");
    if (local.is_null()) {
        updater_log().warning("No local manifest — full update required");
        // An empty file list makes every remote file count as added, so the whole program is
        // fetched.
        local = Json{{"version", "0.0.0"}, {"files", Json::object()}};
    }
    const std::string local_version = manifest_version(local);
    const std::string remote_version = manifest_version(remote);
    // Versions are compared for equality, not order: a local 1.3.0 and a remote 1.2.0 go on to the
    // file comparison, so the service can also move clients back.
    if (local_version == remote_version) {
        updater_log().info("Already up to date (v{})", local_version);
        return false;
    }
    ManifestDiff diff = compare_manifests(local, remote);
    if (diff.added.empty() && diff.changed.empty() && diff.removed.empty()) {
        updater_log().info("Version changed ({} -> {}) but no file differences", local_version,
                           remote_version);
        return false;
    }
    // Removals are not counted, so an update that only removes files is announced with 0 files.
    const int file_count = static_cast<int>(diff.added.size() + diff.changed.size());
    updater_log().warning("Update available: v{} -> v{} ({} files, {})", local_version, remote_version,
                          file_count, format_size(diff.download_size));
    Json changelog = fetch_changelog();
    const std::uint64_t download_size = diff.download_size;
    remote_manifest_ = std::move(remote);
    diff_ = std::move(diff);
    event_bus_.publish(update_available_event, UpdateAvailable{remote_version, local_version, download_size,
                                                               file_count, std::move(changelog)});
    return true;
}

// The changelog is optional: a failed fetch or a body that is not an array gives an empty array,
// and the update goes on.
Json UpdateChecker::fetch_changelog() {
    try {
        Json changelog =
            fetch_json(*transport_, base_url() + "/client/changelog.json", env_.timing.manifest_timeout);
        if (changelog.is_array()) return changelog;
    } catch (const std::exception& error) {
        updater_log().warning("Failed to fetch remote changelog: {}", error.what());
    }
    return Json::array();
}

std::shared_ptr<StartableWorker> make_update_checker(AppServices& services) {
    // make_shared provides the ownership that start() insists on.
    return std::make_shared<UpdateChecker>(services.settings(), services.bus());
}

}  // namespace vardant::updater
