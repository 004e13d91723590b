/*
 * Saves a snapshot of the live settings by writing a ".tmp" file beside the target and renaming it
 * over the target, after copying the old file to ".bak". One process-wide lock covers the whole
 * sequence, including clean-up. Failures are logged and never reach the caller.
 */
#include <exception>
#include <mutex>
#include <string>

#include "client/core/config.h"
#include "client/core/config_json.h"
#include "client/core/config_values.h"
#include "client/core/logger.h"

namespace vardant {

namespace {

namespace fs = std::filesystem;

// Two saves must never write the temporary file at the same time.
std::mutex& save_lock() {
    static std::mutex lock;
    return lock;
}

fs::path with_suffix(const fs::path& path, const char* suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

void write_config_file(const AppConfig& config, const fs::path& config_path, ConfigFileOps& ops) {
    // Taken under the save lock, so the last save to finish holds the latest values.
    const std::string text = config_to_json_text(config.snapshot());
    // An empty or missing file is not copied, so it cannot replace a good backup.
    if (ops.is_nonempty_regular_file(config_path)) {
        ops.copy_keeping_times(config_path, with_suffix(config_path, ".bak"));
    }
    const fs::path temporary = with_suffix(config_path, ".tmp");
    // The target is touched only by the rename, so a failed write leaves the old settings in
    // place.
    ops.write_synced(temporary, text);
    ops.rename_over(temporary, config_path);
}

void report_failure(const char* reason, const fs::path& config_path, ConfigFileOps& ops) noexcept {
    try {
        config_logger().error("Failed to save config: {}", reason);
    } catch (...) {
    }
    // A separate try, so a failing logger does not prevent removal of the temporary file.
    try {
        const fs::path temporary = with_suffix(config_path, ".tmp");
        if (ops.exists(temporary)) ops.remove(temporary);
    } catch (...) {
    }
}

}  // namespace

void save_config(const AppConfig& config, const fs::path& config_path, ConfigFileOps& ops) noexcept {
    // Still held during report_failure, so the clean-up cannot delete another save's temporary
    // file.
    std::lock_guard lock(save_lock());
    try {
        write_config_file(config, config_path, ops);
    } catch (const std::exception& failure) {
        report_failure(failure.what(), config_path, ops);
    } catch (...) {
        report_failure("unknown error", config_path, ops);
    }
}

void save_config(const AppConfig& config, const fs::path& config_path) noexcept {
    save_config(config, config_path, real_config_file_ops());
}

}  // namespace vardant
