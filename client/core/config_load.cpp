/*
 * Builds the settings record from the defaults, then lays the file's values over them. An unusable
 * file is first copied aside, then its ".bak" is read and copied back over it. The JSON that
 * results goes through the overlay migration and apply_config_json, and after that paths are
 * normalised and the record is validated. Unreadable files end in warnings and defaults, but a
 * ConfigError from a single bad key is not caught here and reaches the caller.
 */
#include <optional>
#include <string>
#include <system_error>

#include "client/core/config.h"
#include "client/core/config_json.h"
#include "client/core/config_values.h"
#include "client/core/logger.h"
#include "client/platform/file_system.h"
#include "client/platform/process.h"

namespace vardant {

namespace {

namespace fs = std::filesystem;

// The file's JSON object, or nothing (with a warning) when it cannot be used.
std::optional<Json> read_config_object(const fs::path& path) {
    Json value;
    try {
        // An empty file fails to parse and so takes the same way as a damaged one.
        value = Json::parse(platform::read_file_bytes(path));
    } catch (const std::system_error& error) {
        config_logger().warning("Failed to read {}: {}", path.string(), error.code().message());
        return std::nullopt;
    } catch (const Json::exception& error) {
        config_logger().warning("Failed to read {}: {}", path.string(), error.what());
        return std::nullopt;
    }
    // Valid JSON such as [] or 5 is turned away here, because the later steps look up keys and
    // need an object.
    if (!value.is_object()) {
        config_logger().warning("Config file {} is not a JSON object", path.string());
        return std::nullopt;
    }
    return value;
}

// A copy of an unreadable settings file under the first free name
// "<P>.unreadable", "<P>.unreadable-2", ...: no save writes those, while the
// restore of the backup and the next save replace the file and its backup.
std::optional<fs::path> keep_unreadable(const fs::path& config_path) {
    // An empty file holds nothing to keep (and a folder in its place cannot be copied).
    if (!real_config_file_ops().is_nonempty_regular_file(config_path)) return std::nullopt;
    constexpr int kNames = 1000;
    // For "config.json" the names tried are "config.json.unreadable", then
    // "config.json.unreadable-2", up to "-1000". When all are taken, no copy is made.
    for (int n = 1; n <= kNames; ++n) {
        fs::path kept = config_path;
        kept += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
        std::error_code error;
        // A name whose existence cannot be determined counts as taken, so an earlier copy is not
        // overwritten.
        if (fs::exists(kept, error) || error) continue;
        try {
            real_config_file_ops().copy_keeping_times(config_path, kept);
        } catch (const std::exception& failure) {
            // A failed copy ends the search but not the load, which goes on to the backup.
            config_logger().error("Failed to keep the unreadable settings file: {}", failure.what());
            return std::nullopt;
        }
        config_logger().warning("Unreadable settings file kept as {}", kept.string());
        return kept;
    }
    return std::nullopt;
}

std::optional<Json> read_or_restore(const fs::path& config_path, ConfigLoadNotes& notes) {
    auto read = read_config_object(config_path);
    if (read) return read;
    // Must come before the restore below, which overwrites the damaged file.
    notes.kept_unreadable = keep_unreadable(config_path);
    fs::path backup = config_path;
    backup += ".bak";
    std::error_code error;
    if (fs::exists(backup, error)) {
        config_logger().warning("Config corrupted, restoring from backup");
        read = read_config_object(backup);
        // Says where the values came from, not whether the file was repaired: it stays true if the
        // copy back fails.
        notes.from_backup = read.has_value();
        if (read) {
            try {
                real_config_file_ops().copy_keeping_times(backup, config_path);
            } catch (const std::exception& failure) {
                config_logger().error("Failed to restore backup: {}", failure.what());
            }
        }
    }
    if (!read) config_logger().error("Config and backup both unreadable, using defaults");
    return read;
}

// Files of older versions kept one position for both overlays.
void migrate_overlay_position(Json& read) {
    const auto old = read.find("overlay_position");
    if (old == read.end()) return;
    // Copied by value, since adding keys to the object may move its elements and leave the
    // iterator dangling.
    const Json position = *old;
    for (const char* key : {"hunt_overlay_position", "progress_overlay_position"}) {
        // A position already stored under the newer key wins over the old shared one.
        if (!read.contains(key)) read[key] = position;
    }
}

// {"a", "b"} with "; " gives "a; b"; an empty list gives an empty string.
std::string join(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

}  // namespace

AppConfigValues load_config(const fs::path& config_path) {
    ConfigLoadNotes notes;
    return load_config(config_path, notes);
}

AppConfigValues load_config(const fs::path& config_path, ConfigLoadNotes& notes) {
    // Clears what an earlier load may have left in the caller's notes.
    notes = ConfigLoadNotes{};
    AppConfigValues values = DEFAULTS();
    std::error_code error;
    // With no settings file the defaults are used, and the backup is not consulted.
    if (fs::exists(config_path, error)) {
        if (auto read = read_or_restore(config_path, notes)) {
            migrate_overlay_position(*read);
            apply_config_json(*read, values);
        }
    }
    // Runs on defaults as well as on values read, so "~" is expanded even without a file.
    // Validation then sees the final paths.
    normalise_path_keys(values, platform::home_dir());
    const auto warnings = validate_config(values);
    if (!warnings.empty()) config_logger().warning("Warnings: {}", join(warnings, "; "));
    for (const std::string& warning : unusable_value_warnings(values)) config_logger().warning("{}", warning);
    return values;
}

}  // namespace vardant
