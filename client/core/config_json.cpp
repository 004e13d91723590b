/*
 * Converts settings between AppConfigValues and JSON, driven by the key table VARDANT_CONFIG_KEYS.
 * Each macro pass expands once per key and picks the converter in kinds that has the same name as
 * the key's type. Reading goes through apply_value, which sorts out path keys and validated
 * numbers before the general conversion, while writing calls to_json directly. Path normalisation
 * is a separate pass, to be run after the values are laid over the record. A key added to the
 * table is picked up by all three passes.
 */
#include "client/core/config_json.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "client/core/config_values.h"
#include "client/core/logger.h"
#include "client/core/path_form.h"

namespace vardant {

namespace {

// Booleans count as 1 and 0 wherever a number is expected.
std::optional<int64_t> int_from_json(const Json& value) {
    // Tested first because the library does not count a boolean as a number, so true would
    // otherwise fall through to nullopt.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // is_number_integer is also true for unsigned values, so they are excluded here and get the
    // range check below. The parser stores 500 as unsigned and -5 as signed, so only negative
    // numbers from a file take this line.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        // Without this, 9223372036854775808 would turn negative in the cast.
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value.is_number_float()) {
        // A whole-valued real such as 500.0 is the integer it names.
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        const double number = value.get<double>();
        // 500.5 is refused here, and so is NaN, which never equals itself. Infinity passes this
        // test and is stopped by the range check.
        if (std::trunc(number) != number) return std::nullopt;
        // The bounds are uneven on purpose: -2^63 fits int64_t, 2^63 does not, and casting a
        // double outside the range is undefined behaviour.
        if (number < -kLimit || number >= kLimit) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

// All or nothing: the length must be exactly N and each element must convert. For N = 2, [10,
// 20.0] gives {10, 20}, while [10] and [10, "x"] both give nullopt.
template <size_t N>
std::optional<std::array<int64_t, N>> ints_from_json(const Json& value) {
    if (!value.is_array() || value.size() != N) return std::nullopt;
    std::array<int64_t, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const auto element = int_from_json(value[i]);
        if (!element) return std::nullopt;
        out[i] = *element;
    }
    return out;
}

// One converter per kind of the key table; from_json answers nullopt for a
// value of the wrong type.
namespace kinds {

struct Text {
    using Value = std::string;
    static std::optional<Value> from_json(const Json& value) {
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }
    static Json to_json(const Value& value) { return value; }
};

struct Int {
    using Value = int64_t;
    static std::optional<Value> from_json(const Json& value) { return int_from_json(value); }
    static Json to_json(Value value) { return value; }
};

// Unlike Int, this takes fractions and needs no range check; an integer in the file is widened to
// double.
struct Real {
    using Value = double;
    static std::optional<Value> from_json(const Json& value) {
        if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
        if (!value.is_number()) return std::nullopt;
        return value.get<double>();
    }
    static Json to_json(Value value) { return value; }
};

// Stricter than the number kinds: 1 and 0 are not taken as true and false.
struct Bool {
    using Value = bool;
    static std::optional<Value> from_json(const Json& value) {
        if (!value.is_boolean()) return std::nullopt;
        return value.get<bool>();
    }
    static Json to_json(Value value) { return value; }
};

template <size_t N>
struct Ints {
    using Value = std::array<int64_t, N>;
    static std::optional<Value> from_json(const Json& value) { return ints_from_json<N>(value); }
    static Json to_json(const Value& value) { return value; }
};

// The inner kind, or null.
template <class Inner>
struct Nullable {
    using Value = std::optional<typename Inner::Value>;
    static std::optional<Value> from_json(const Json& value) {
        // Two levels of optional meet here. Value{} is a successful conversion to "no value",
        // whereas the nullopt below means the wrong type, so an explicit null overwrites the field
        // and a bad value leaves it alone.
        if (value.is_null()) return Value{};
        auto inner = Inner::from_json(value);
        if (!inner) return std::nullopt;
        return Value{std::move(*inner)};
    }
    static Json to_json(const Value& value) { return value ? Inner::to_json(*value) : Json(nullptr); }
};

struct TextList {
    using Value = std::vector<std::string>;
    static std::optional<Value> from_json(const Json& value) {
        if (!value.is_array()) return std::nullopt;
        Value out;
        out.reserve(value.size());
        for (const auto& element : value) {
            // One element that is not text rejects the whole list, so a list is never applied in
            // part. An empty array is valid.
            if (!element.is_string()) return std::nullopt;
            out.push_back(element.get<std::string>());
        }
        return out;
    }
    static Json to_json(const Value& value) { return value; }
};

// JSON kept as it is, once it is of the right kind.
template <Json::value_t Kind>
struct JsonOf {
    using Value = Json;
    static std::optional<Value> from_json(const Json& value) {
        // Only the outer type is compared; what the object or array holds is passed on unexamined.
        if (value.type() != Kind) return std::nullopt;
        return value;
    }
    static Json to_json(const Value& value) { return value; }
};

using Pair = Ints<2>;
using OptPair = Nullable<Ints<2>>;
using OptQuad = Nullable<Ints<4>>;
using OptText = Nullable<Text>;
using Object = JsonOf<Json::value_t::object>;
using Array = JsonOf<Json::value_t::array>;

}  // namespace kinds

// The names are matched as text, so renaming one of these keys in the table without changing it
// here drops its path handling with no compile error.
bool is_path_key(std::string_view key) {
    return key == "chat_log_path" || key == "database_path" || key == "js_utils_path";
}

// Their checks compare the value with bounds, so anything but a number
// (booleans count as 1 and 0) makes loading fail.
bool is_validated_number(std::string_view key) {
    return key == "overlay_opacity" || key == "poll_interval_ms" || key == "ocr_confidence_threshold";
}

// Strings, even "", reach the last line and give false; path_from_json has already returned them
// by then.
bool counts_as_empty(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_boolean()) return !value.get<bool>();
    if (value.is_number()) return value.get<double>() == 0.0;
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

// null, false, 0, [] and {} all become an empty path, while 5 or [1] throws ConfigError.
std::string path_from_json(std::string_view key, const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (counts_as_empty(value)) return {};
    throw ConfigError(fmt::format("Config key {} must be text, got {}", key, write_json(value)));
}

template <class Kind, class T>
void apply_value(std::string_view key, const Json& value, T& field) {
    // The branch must be discarded at compile time, since a std::string cannot be assigned to
    // every field type. It also means that a path key is handled here only if its field is a plain
    // std::string.
    if constexpr (std::is_same_v<T, std::string>) {
        if (is_path_key(key)) {
            field = path_from_json(key, value);
            return;
        }
    }
    // Only the JSON type is judged here. A number the kind cannot hold, such as 500.5 for an Int,
    // gets past this and ends in the warning below.
    if (is_validated_number(key) && !value.is_number() && !value.is_boolean()) {
        throw ConfigError(fmt::format("Config key {} must be a number, got {}", key, write_json(value)));
    }
    // A failed conversion leaves the field as it was, which is the default when the caller started
    // from the defaults, as load_config does.
    if (auto converted = Kind::from_json(value)) {
        field = std::move(*converted);
    } else {
        config_logger().warning("Config key {} has a value of the wrong type, using its default", key);
    }
}

template <class T>
void normalise_if_path(std::string_view key, T& field, std::string_view home) {
    if constexpr (std::is_same_v<T, std::string>) {
        // An empty path stays empty instead of being turned into some folder. The home folder is
        // put in before normalising, so the normal form is made from the expanded path.
        if (is_path_key(key) && !field.empty()) field = normalise_path(expand_home(field, home));
    }
}

}  // namespace

log::Logger& config_logger() {
    // Looked up once, on first use, so the logger does not depend on the start-up order of other
    // statics.
    static log::Logger& instance = log::get_logger("Config");
    return instance;
}

Json config_to_json(const AppConfigValues& values) {
    Json out = Json::object();
// The key in the file is the member's own name, so renaming a member changes the file format. The
// assertion stops the build when a converter and its field type drift apart.
#define VARDANT_CONFIG_TO_JSON(key, kind, default_value)                   \
    static_assert(std::is_same_v<kinds::kind::Value, config_types::kind>); \
    out[#key] = kinds::kind::to_json(values.key);
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_TO_JSON)
#undef VARDANT_CONFIG_TO_JSON
    return out;
}

void apply_config_json(const Json& read, AppConfigValues& values) {
// Keys are applied in table order, so when one throws ConfigError the keys before it have already
// been changed in the record.
#define VARDANT_CONFIG_APPLY(key, kind, default_value)             \
    if (const auto found = read.find(#key); found != read.end()) { \
        apply_value<kinds::kind>(#key, *found, values.key);        \
    }
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_APPLY)
#undef VARDANT_CONFIG_APPLY
}

void normalise_path_keys(AppConfigValues& values, std::string_view home) {
#define VARDANT_CONFIG_NORMALISE(key, kind, default_value) normalise_if_path(#key, values.key, home);
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_NORMALISE)
#undef VARDANT_CONFIG_NORMALISE
}

std::string config_to_json_text(const AppConfigValues& values) {
    return write_json(config_to_json(values), JsonStyle::indented(2));
}

}  // namespace vardant
