/*
 * Keeps the live settings record behind one mutex and checks its values. The accessors and the
 * lookups by name are generated from the key table, so they follow it when a key is added. Values
 * a reader cannot use stay in the record: the usable_ functions swap in the default at reading
 * time, and the two warning functions report problems as text without changing anything.
 */
#include "client/core/config.h"

#include "client/core/config_values.h"

#include <system_error>

#include "client/core/constants.h"
#include "client/core/numbers.h"
#include "client/core/path_form.h"
#include "client/platform/process.h"

namespace vardant {

namespace {

// NaN fails both comparisons, so it counts as outside the range.
bool within_unit_range(double value) { return value >= 0.0 && value <= 1.0; }

// The smallest value each reader can use.
struct LowerBound {
    // The name goes into the warning and the member pointer finds the value, so both must mean the
    // same key.
    const char* key;
    config_types::Int AppConfigValues::*field;
    config_types::Int minimum;
};

constexpr LowerBound kLowerBounds[] = {
    // A grouping window cannot be negative.
    {"loot_group_window_ms", &AppConfigValues::loot_group_window_ms, 0},
    // Below a second the workers would ask the service without pause.
    {"ingestion_upload_interval_seconds", &AppConfigValues::ingestion_upload_interval_seconds, 1},
    {"ingestion_receive_interval_seconds", &AppConfigValues::ingestion_receive_interval_seconds, 1},
};

// These are the record's own defaults, without the expanded chat_log_path that DEFAULTS() adds;
// here they serve the bounded numbers.
const AppConfigValues& record_defaults() {
    static const AppConfigValues defaults;
    return defaults;
}

// The value of `field`, or its default where the value is below its bound.
config_types::Int usable_value(config_types::Int AppConfigValues::*field, config_types::Int value) {
    for (const LowerBound& bound : kLowerBounds) {
        // The replacement is the default, not the minimum: an upload interval of 0 becomes 30,
        // while 1 is kept.
        if (bound.field == field && value < bound.minimum) return record_defaults().*field;
    }
    return value;
}

}  // namespace

AppConfigValues DEFAULTS() {
    AppConfigValues values;
    values.chat_log_path = expand_home(DEFAULT_CHAT_LOG_PATH, platform::home_dir());
    return values;
}

AppConfig::AppConfig() : values_(std::make_unique<AppConfigValues>(DEFAULTS())) {}

AppConfig::AppConfig(AppConfigValues values)
    : values_(std::make_unique<AppConfigValues>(std::move(values))) {}

// Defined here because the header only declares AppConfigValues, and unique_ptr needs the full
// type to delete it.
AppConfig::~AppConfig() = default;

// Each call takes the lock for itself, so two getters in a row may see values from before and
// after a change; snapshot() avoids that.
#define VARDANT_CONFIG_ACCESSORS(key, kind, default_value) \
    config_types::kind AppConfig::key() const {            \
        std::lock_guard lock(mutex_);                      \
        return values_->key;                               \
    }                                                      \
    void AppConfig::set_##key(config_types::kind value) {  \
        std::lock_guard lock(mutex_);                      \
        values_->key = std::move(value);                   \
    }
VARDANT_CONFIG_KEYS(VARDANT_CONFIG_ACCESSORS)
#undef VARDANT_CONFIG_ACCESSORS

namespace {

// Only the keys of kind Pair answer to a name; an overload per kind picks them.
bool read_pair(const config_types::IntPair& value, std::optional<config_types::IntPair>& out) {
    out = value;
    return true;
}
// For an IntPair the plain overload wins over this template. Every other kind lands here, OptPair
// included, so main_window_screen_center does not answer to its name.
template <class T>
bool read_pair(const T&, std::optional<config_types::IntPair>&) {
    return false;
}
bool write_pair(config_types::IntPair& slot, const config_types::IntPair& value) {
    slot = value;
    return true;
}
template <class T>
bool write_pair(T&, const config_types::IntPair&) {
    return false;
}

}  // namespace

std::optional<config_types::IntPair> AppConfig::position_of(std::string_view key) const {
    std::lock_guard lock(mutex_);
    std::optional<config_types::IntPair> pair;
// Expands to one test per key. The name of a key of another kind matches but reads no pair, so the
// search runs on to the final nullopt.
#define VARDANT_CONFIG_PAIR_READ(name, kind, default_value) \
    if (key == #name && read_pair(values_->name, pair)) return pair;
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_PAIR_READ)
#undef VARDANT_CONFIG_PAIR_READ
    return std::nullopt;
}

bool AppConfig::set_position(std::string_view key, config_types::IntPair value) {
    std::lock_guard lock(mutex_);
// The first matching name decides: a key of another kind returns false at once and keeps its
// value.
#define VARDANT_CONFIG_PAIR_WRITE(name, kind, default_value) \
    if (key == #name) return write_pair(values_->name, value);
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_PAIR_WRITE)
#undef VARDANT_CONFIG_PAIR_WRITE
    return false;
}

AppConfigValues AppConfig::snapshot() const {
    std::lock_guard lock(mutex_);
    return *values_;
}

// The callback runs with the lock held, and the mutex is not recursive, so it must use the record
// it is given and never call this object's own methods. If it throws, the lock is released but
// changes already made remain.
void AppConfig::update(const std::function<void(AppConfigValues&)>& change) {
    std::lock_guard lock(mutex_);
    change(*values_);
}

std::vector<std::string> unusable_value_warnings(const AppConfigValues& values) {
    std::vector<std::string> warnings;
    for (const LowerBound& bound : kLowerBounds) {
        const config_types::Int value = values.*bound.field;
        // A value equal to the minimum is usable. An upload interval of 0 gives
        // "ingestion_upload_interval_seconds must be >= 1, got 0; its default 30 is used".
        if (value >= bound.minimum) continue;
        warnings.push_back(std::string(bound.key) + " must be >= " + std::to_string(bound.minimum) +
                           ", got " + std::to_string(value) + "; its default " +
                           std::to_string(record_defaults().*bound.field) + " is used");
    }
    return warnings;
}

// Reads the setting afresh on each call, so a changed interval takes effect at the caller's next
// reading.
int64_t usable_ingestion_upload_interval_seconds(const AppConfig& config) {
    return usable_value(&AppConfigValues::ingestion_upload_interval_seconds,
                        config.ingestion_upload_interval_seconds());
}

int64_t usable_ingestion_receive_interval_seconds(const AppConfig& config) {
    return usable_value(&AppConfigValues::ingestion_receive_interval_seconds,
                        config.ingestion_receive_interval_seconds());
}

std::string site_base_url(const AppConfig& config) {
    // This is a copy, so the stored setting keeps its slashes. All trailing ones go, and a text of
    // nothing but slashes ends up empty.
    std::string url = config.vardant_base_url();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::vector<std::string> validate_config(const AppConfigValues& values) {
    std::vector<std::string> warnings;
    if (values.chat_log_path.empty()) {
        warnings.push_back("chat_log_path is not set");
    } else {
        // With an error code the check does not throw for a path it cannot examine; that case gets
        // the same warning as a missing file.
        std::error_code error;
        if (!std::filesystem::exists(values.chat_log_path, error)) {
            warnings.push_back("chat_log_path does not exist: " + values.chat_log_path);
        }
    }
    if (!within_unit_range(values.overlay_opacity)) {
        warnings.push_back("overlay_opacity must be 0.0-1.0, got " + format_shortest(values.overlay_opacity));
    }
    // Exactly 100 passes. A lower value is reported but stays in force, as this key has no row in
    // kLowerBounds.
    if (values.poll_interval_ms < 100) {
        warnings.push_back("poll_interval_ms must be >= 100, got " + std::to_string(values.poll_interval_ms));
    }
    if (!within_unit_range(values.ocr_confidence_threshold)) {
        warnings.push_back("ocr_confidence_threshold must be 0.0-1.0, got " +
                           format_shortest(values.ocr_confidence_threshold));
    }
    return warnings;
}

}  // namespace vardant
