// The apply half of UpdateChecker: the script that replaces the installed
// files after the program has exited, and the clean-up at the next start.
#include <stdexcept>

#include "client/core/logger.h"
#include "client/core/utf8.h"
#include "client/platform/detached_spawn.h"
#include "client/platform/file_system.h"
#include "client/updater/apply_scripts.h"
#include "client/updater/update_checker.h"
#include "client/updater/update_files.h"
#include "client/updater/updater_log.h"

namespace vardant::updater {

namespace {

// download() in update_download.cpp spells out the same folder name as a literal, so the two must
// change together.
constexpr const char* kStaging = "_update";
constexpr const char* kLog = "_update.log";
constexpr const char* kWindowsScript = "_apply_update.cmd";
constexpr const char* kUnixScript = "_apply_update.sh";

// write_staging_lists() writes this list only when there is something to remove, so an absent file
// means no removals. Text that is not JSON, or not an array, throws; on_apply_requested() catches
// that and no script is started. Items that are not strings are skipped.
std::vector<std::string> read_removals(const std::filesystem::path& staging) {
    const auto path = staging / "_removals.json";
    std::vector<std::string> removals;
    if (!std::filesystem::exists(path)) return removals;
    const Json list = Json::parse(read_file_bytes(path));
    if (!list.is_array()) throw std::runtime_error("_removals.json is not a JSON array");
    for (const auto& item : list) {
        if (item.is_string()) removals.push_back(item.get<std::string>());
    }
    return removals;
}

// Throws instead of dereferencing null; the catch in on_apply_requested() logs it and the program
// keeps running.
platform::DetachedSpawner& spawner_of(const AppEnv& env) {
    if (env.spawner == nullptr) throw std::runtime_error("no way to start a process");
    return *env.spawner;
}

// The text as a reader of the file sees it: line ends of either system as
// "\n", without the blanks around it.
std::string normalised_log_text(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the second half of a "\r\n" pair, which would otherwise give two line ends:
            // "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    const auto first = out.find_first_not_of(" \t\n\v\f");
    // Nothing but blanks gives an empty text, which cleanup_update_log() takes as nothing to log.
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t\n\v\f") - first + 1);
}

}  // namespace

// Does nothing until download() has staged every file and its lists. The app_dir test also covers
// apply_windows() and apply_unix(), which dereference it unchecked.
void UpdateChecker::on_apply_requested() {
    if (!download_complete_.load() || !env_.app_dir) return;
    const std::filesystem::path staging = *env_.app_dir / kStaging;
    if (!std::filesystem::is_directory(staging)) {
        updater_log().error("Staging directory missing");
        return;
    }
    // A failure in here returns before quit_app, so the program stays open when no script was
    // started to replace its files.
    try {
        const auto removals = read_removals(staging);
        if (env_.platform == "windows") {
            apply_windows(removals);
        } else {
            apply_unix(removals);
        }
    } catch (const std::exception& error) {
        updater_log().error("Failed to spawn apply script: {}", error.what());
        return;
    }
    updater_log().warning("Apply script spawned — exiting for update");
    if (env_.quit_app) env_.quit_app();
}

// Only the removals go into the script's text; the paths and the program name reach it as
// environment variables, so the names set here are part of its contract.
void UpdateChecker::apply_windows(const std::vector<std::string>& removals) {
    const std::filesystem::path& app_dir = *env_.app_dir;
    const auto script = app_dir / kWindowsScript;
    platform::write_file_synced(script, render_windows_apply_script(removals));
    platform::DetachedCommand command;
    command.argv = {"cmd.exe", "/c", script.string()};
    command.working_dir = app_dir;
    command.environment = {{"EXE", env_.executable_name},
                           {"APP_DIR", app_dir.string()},
                           {"STAGING", (app_dir / kStaging).string()},
                           {"LOG", (app_dir / kLog).string()}};
    spawner_of(env_).spawn_detached(command);
}

// The arguments are positional: after the script itself come the application folder as $1, staging
// as $2, the program name as $3, the log as $4 and the process id as $5. Changing their order
// changes what the script works on.
void UpdateChecker::apply_unix(const std::vector<std::string>& removals) {
    const std::filesystem::path& app_dir = *env_.app_dir;
    const auto script = app_dir / kUnixScript;
    platform::write_file_synced(script, render_unix_apply_script(removals));
    std::filesystem::permissions(script, std::filesystem::perms(0755));
    platform::DetachedCommand command;
    command.argv = {"/bin/bash",
                    script.string(),
                    app_dir.string(),
                    (app_dir / kStaging).string(),
                    env_.executable_name,
                    (app_dir / kLog).string(),
                    std::to_string(env_.process_id)};
    command.working_dir = app_dir;
    spawner_of(env_).spawn_detached(command);
}

// The log decides whether there is anything to do: without one, the function returns and leaves a
// staging folder or script in place. A log that cannot be read or removed is only a warning, and
// the leftovers below are still cleared.
void UpdateChecker::cleanup_update_log() {
    if (!env_.app_dir) return;
    const std::filesystem::path& app_dir = *env_.app_dir;
    const auto log_path = app_dir / kLog;
    // With an error code, exists() reports a failure as false instead of throwing, which matters
    // because this call is outside the try block.
    std::error_code missing;
    if (!std::filesystem::exists(log_path, missing)) return;
    try {
        const std::string text = normalised_log_text(decode_utf8_lossy(read_file_bytes(log_path)));
        if (!text.empty())
            updater_log().write_keeping_line_feeds(log::Level::info, "Previous update log:\n" + text);
        std::filesystem::remove(log_path);
        updater_log().info("Cleaned up _update.log");
    } catch (const std::exception& error) {
        updater_log().warning("Failed to clean up _update.log: {}", error.what());
    }
    // Both script names are tried on either system, as remove_quietly() ignores one that is not
    // there.
    for (const char* leftover : {kStaging, kWindowsScript, kUnixScript}) remove_quietly(app_dir / leftover);
}

}  // namespace vardant::updater
