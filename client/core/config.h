#pragma once
// The settings record: 62 typed keys with defaults, one live object per
// process, shared by reference and safe to use from any thread. Only the
// declarations of the JSON types: the keys of kind Object and Array are Json.
#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef VARDANT_DEFAULT_SITE_URL
#define VARDANT_DEFAULT_SITE_URL "https://vardant.invalid"
#endif
#ifndef VARDANT_DEFAULT_DATA_API_URL
#define VARDANT_DEFAULT_DATA_API_URL "https://api.vardant.invalid"
#endif

namespace vardant {

namespace config_types {
using Text = std::string;
using Int = int64_t;
using Real = double;
using Bool = bool;
using IntPair = std::array<int64_t, 2>;
using IntQuad = std::array<int64_t, 4>;
using Pair = IntPair;
using OptPair = std::optional<IntPair>;
using OptQuad = std::optional<IntQuad>;
using OptText = std::optional<std::string>;
using TextList = std::vector<std::string>;
// Kept as JSON of the right kind; their owners interpret them.
using Object = Json;
using Array = Json;
}  // namespace config_types

// The one key table: X(key, kind, default), in the order the file is written.
// The record's own default of chat_log_path is empty; DEFAULTS() fills it.
// clang-format off
#define VARDANT_CONFIG_KEYS(X) \
    X(chat_log_path, Text, "") \
    X(database_path, Text, "./data/vardant_client.db") \
    X(poll_interval_ms, Int, 500) \
    X(loot_group_window_ms, Int, 1500) \
    X(ocr_confidence_threshold, Real, 0.7) \
    X(scan_overlay_debug, Bool, false) \
    X(scan_roi_overrides, Object, Json::object()) \
    X(mob_name_region, OptQuad, std::nullopt) \
    X(tool_name_region, OptQuad, std::nullopt) \
    X(hunt_overlay_position, Pair, (config_types::IntPair{50, 50})) \
    X(progress_overlay_position, Pair, (config_types::IntPair{50, 50})) \
    X(search_overlay_position, Pair, (config_types::IntPair{50, 50})) \
    X(detail_overlay_position, Pair, (config_types::IntPair{400, 50})) \
    X(exchange_overlay_position, Pair, (config_types::IntPair{100, 100})) \
    X(exchange_overlay_size, Pair, (config_types::IntPair{700, 500})) \
    X(notifications_overlay_position, Pair, (config_types::IntPair{100, 100})) \
    X(map_overlay_position, Pair, (config_types::IntPair{100, 100})) \
    X(scan_summary_overlay_position, Pair, (config_types::IntPair{100, 200})) \
    X(confirm_overlay_position, Pair, (config_types::IntPair{100, 200})) \
    X(profile_overlay_position, Pair, (config_types::IntPair{450, 50})) \
    X(society_overlay_position, Pair, (config_types::IntPair{450, 50})) \
    X(map_overlay_size, Int, 1) \
    X(overlay_opacity, Real, 0.85) \
    X(overlay_enabled, Bool, true) \
    X(auto_pin_detail_overlay, Bool, false) \
    X(vardant_base_url, Text, VARDANT_DEFAULT_SITE_URL) \
    X(api_base_url, Text, VARDANT_DEFAULT_DATA_API_URL) \
    X(oauth_client_id, Text, "") \
    X(oauth_redirect_port, Int, 47832) \
    X(encounter_close_timeout_ms, Int, 15000) \
    X(attribution_window_ms, Int, 3000) \
    X(session_auto_timeout_ms, Int, 3600000) \
    X(hunt_split_mob_threshold, Int, 10) \
    X(hunt_split_min_remote_kills, Int, 5) \
    X(auto_merge_deaths, Bool, false) \
    X(loot_blacklist, TextList, config_types::TextList{}) \
    X(loot_blacklist_per_mob, Object, Json::object()) \
    X(hotkey_start_hunt, Text, "") \
    X(hotkey_stop_hunt, Text, "") \
    X(hotkey_manual_mob_name, Text, "") \
    X(hotkey_ocr_scan, Text, "F7") \
    X(main_window_screen_center, OptPair, std::nullopt) \
    X(active_loadout_id, OptText, std::nullopt) \
    X(wiki_column_prefs, Object, Json::object()) \
    X(inventory_prefs, Object, Json::object()) \
    X(js_utils_path, Text, "") \
    X(tos_accepted_version, Text, "") \
    X(check_for_updates, Bool, true) \
    X(update_dismissed_version, Text, "") \
    X(update_remind_at, Text, "") \
    X(notification_sound_enabled, Bool, true) \
    X(notification_toast_enabled, Bool, true) \
    X(notification_toast_corner, Text, "bottom_right") \
    X(notification_rules, Array, Json::array()) \
    X(trade_chat_notifications_enabled, Bool, false) \
    X(trade_chat_ignore_list, TextList, config_types::TextList{}) \
    X(trade_chat_cooldown_seconds, Int, 300) \
    X(stream_notifications_enabled, Bool, true) \
    X(stream_exclude_list, TextList, config_types::TextList{}) \
    X(ingestion_enabled, Bool, true) \
    X(ingestion_upload_interval_seconds, Int, 30) \
    X(ingestion_receive_interval_seconds, Int, 60)
// clang-format on

inline constexpr size_t CONFIG_KEY_COUNT = 0
#define VARDANT_CONFIG_COUNT(key, kind, default_value) +1
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_COUNT)
#undef VARDANT_CONFIG_COUNT
    ;

// Plain values of every key, in file order (client/core/config_values.h: it
// holds Json values, so only the files that use it pay for the JSON header).
struct AppConfigValues;

// The defaults, chat_log_path expanded against the current home folder.
AppConfigValues DEFAULTS();

// The live settings object. Getters return copies; setters and update() change
// values under the object's lock. It can be neither copied nor moved.
class AppConfig {
public:
    AppConfig();
    explicit AppConfig(AppConfigValues values);
    ~AppConfig();
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

#define VARDANT_CONFIG_ACCESSORS(key, kind, default_value) \
    config_types::kind key() const;                        \
    void set_##key(config_types::kind value);
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_ACCESSORS)
#undef VARDANT_CONFIG_ACCESSORS

    // The keys of kind Pair addressed by name (an overlay's position key);
    // nothing, or false, for a name that is no pair key.
    std::optional<config_types::IntPair> position_of(std::string_view key) const;
    bool set_position(std::string_view key, config_types::IntPair value);

    // A copy of every value, for reading several keys consistently.
    AppConfigValues snapshot() const;
    // Changes several keys at once.
    void update(const std::function<void(AppConfigValues&)>& change);

private:
    mutable std::mutex mutex_;
    std::unique_ptr<AppConfigValues> values_;
};

// Its payload is the live settings object, which receivers read through its getters.
inline constexpr Event<AppConfig*> config_changed_event{EVENT_CONFIG_CHANGED};

// vardant_base_url without a trailing "/"; every caller builds addresses on it.
std::string site_base_url(const AppConfig& config);

// Loading cannot go on (a path key or a validated number of the wrong type).
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file operations of a save, so tests can make each step fail.
class ConfigFileOps {
public:
    virtual ~ConfigFileOps() = default;
    virtual bool is_nonempty_regular_file(const std::filesystem::path& path) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    // Copies `from` over `to`, keeping access and modification times.
    virtual void copy_keeping_times(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Writes, flushes and forces the text to the disk.
    virtual void write_synced(const std::filesystem::path& path, const std::string& text) = 0;
    virtual void rename_over(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void remove(const std::filesystem::path& path) = 0;
};
ConfigFileOps& real_config_file_ops();

// What loading did that the user has to hear of.
struct ConfigLoadNotes {
    // A settings file that could not be read was copied here first, to a name
    // no save writes, since restoring the backup or the next save replaces it.
    std::optional<std::filesystem::path> kept_unreadable;
    // The values came from the backup (else from the defaults).
    bool from_backup = false;
};

// Throws ConfigError where loading must fail. A missing file gives the
// defaults; path keys always come back in normal form ("data/vardant_client.db").
AppConfigValues load_config(const std::filesystem::path& config_path = "config.json");
AppConfigValues load_config(const std::filesystem::path& config_path, ConfigLoadNotes& notes);
// Never throws; a failure is logged and leaves the previous file intact.
void save_config(const AppConfig& config, const std::filesystem::path& config_path = "config.json") noexcept;
void save_config(const AppConfig& config, const std::filesystem::path& config_path,
                 ConfigFileOps& ops) noexcept;
std::vector<std::string> validate_config(const AppConfigValues& values);

// Keys whose readers cannot work with a value below a bound use their default
// instead; the record keeps the value read. One text per such key, for the
// load's warning.
std::vector<std::string> unusable_value_warnings(const AppConfigValues& values);
int64_t usable_ingestion_upload_interval_seconds(const AppConfig& config);
int64_t usable_ingestion_receive_interval_seconds(const AppConfig& config);

// The file text of a record (62 keys, indented by 2, no final line end).
std::string config_to_json_text(const AppConfigValues& values);

}  // namespace vardant
