// The download half of UpdateChecker: staging every added and changed file.
#include <system_error>

#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/updater/update_checker.h"
#include "client/updater/update_events.h"
#include "client/updater/update_fetch.h"
#include "client/updater/update_files.h"
#include "client/updater/updater_log.h"

namespace vardant::updater {

namespace {

// Shortens a digest for the error text; a shorter string comes back whole.
std::string first_digits(const std::string& digest) { return digest.substr(0, 12); }

}  // namespace

// Runs on the checker's thread after check() has filled diff_ and remote_manifest_. A file that
// fails discards the whole staging folder, so a partial set is not offered for installing.
void UpdateChecker::download() {
    const std::filesystem::path staging = *env_.app_dir / "_update";
    // Starts from an empty folder, so files staged for an earlier manifest cannot mix with this
    // set.
    remove_quietly(staging);

    std::vector<std::string> paths = diff_.added;
    paths.insert(paths.end(), diff_.changed.begin(), diff_.changed.end());
    const int total = static_cast<int>(paths.size());
    // Added files come first, then changed ones. With 2 added and 3 changed, total is 5 and the
    // progress events carry 0 to 4; the ready event marks the end.
    for (int i = 0; i < total; ++i) {
        const std::string& rel_path = paths[static_cast<size_t>(i)];
        // Tested between files; a transfer already under way is ended by stop() closing the
        // transport.
        if (!running_.load()) {
            updater_log().warning("Download cancelled");
            return;
        }
        event_bus_.publish(update_progress_event, UpdateProgress{i, total, rel_path});
        // For "a/b.txt" this creates "_update/a". A failure here is not caught below but goes up
        // to run_loop().
        std::filesystem::create_directories((staging / rel_path).parent_path());
        try {
            download_one(rel_path, staging);
        } catch (const std::exception& error) {
            updater_log().error("Failed to download {}: {}", rel_path, error.what());
            event_bus_.publish(update_error_event,
                               UpdateError{"Failed to download " + rel_path + ": " + error.what(), false});
            remove_quietly(staging);
            return;
        }
    }
    write_staging_lists(staging);
    // Set only after the lists are written, because on_apply_requested() reads the removals as
    // soon as it sees this flag.
    download_complete_ = true;
    const bool has_version =
        remote_manifest_.contains("version") && !remote_manifest_.at("version").is_null();
    // manifest_version() would give "0.0.0" for a missing version, so that case is shown as "?".
    const std::string version = has_version ? manifest_version(remote_manifest_) : "?";
    updater_log().warning("Update v{} downloaded and ready to apply", version);
    event_bus_.publish(update_ready_event, UpdateReady{version});
}

// The body goes to a ".tmp" file beside the target and takes the real name only once its hash
// matches, so unverified content does not appear under the final name. A missing entry or hash
// throws, and download() reports it.
void UpdateChecker::download_one(const std::string& rel_path, const std::filesystem::path& staging) {
    const Json& entry = remote_manifest_.at("files").at(rel_path);
    const std::filesystem::path target = staging / rel_path;
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    const std::string actual =
        download_to_file(*transport_, update_file_url(base_url(), env_.platform, rel_path),
                         env_.timing.download_timeout, temporary, manifest_file_size(entry));
    const std::string expected = entry.at("sha256").get<std::string>();
    if (actual != expected) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw FetchError("Hash mismatch for " + rel_path + ": expected " + first_digits(expected) +
                         "..., got " + first_digits(actual) + "...");
    }
    std::filesystem::remove(target);
    std::filesystem::rename(temporary, target);
}

// The manifest goes last: its presence marks a complete staging folder.
void UpdateChecker::write_staging_lists(const std::filesystem::path& staging) {
    Json removals = Json::array();
    // These paths come from the local manifest, while check() puts only the remote one through
    // manifest_refusal(). Each is therefore tested here before it can reach the apply script.
    for (const auto& path : diff_.removed) {
        if (is_accepted_manifest_path(path)) removals.push_back(path);
    }
    // No file is written for an empty list; read_removals() takes its absence as nothing to
    // remove.
    if (!removals.empty())
        write_file_atomically(staging / "_removals.json", write_json(removals, JsonStyle::indented(2)));
    write_file_atomically(staging / "manifest.json", write_json(remote_manifest_, JsonStyle::indented(2)));
}

}  // namespace vardant::updater
