/*
 * Looks up fields in JSON records whose shape is not guaranteed. Lookups go through deep_get_path
 * and hand out references, with one shared null standing for whatever is absent, so callers test
 * the value rather than each level of the path.
 */
#include "client/data/wiki_record.h"

#include <nlohmann/json.hpp>

namespace vardant::data {

const Json& null_json() {
    // A function-local static is initialised once, even with several threads, and lives until the
    // program ends, so references to it stay valid.
    static const Json null_value;
    return null_value;
}

const Json& deep_get_path(const Json& record, std::initializer_list<std::string_view> keys,
                          const Json& fallback) {
    const Json* current = &record;
    for (std::string_view key : keys) {
        if (!current->is_object()) return fallback;
        const auto found = current->find(key);
        // A null counts as missing, so callers need no separate test for it.
        if (found == current->end() || found->is_null()) return fallback;
        current = &*found;
    }
    return *current;
}

std::string get_item_name(const Json& item) {
    for (const char* key : {"DisplayName", "Name"}) {
        const Json& name = deep_get(item, key);
        if (name.is_string() && !name.get_ref<const std::string&>().empty()) return name.get<std::string>();
    }
    return {};
}

const Json* find_named_record(const Json& records, std::string_view name) {
    // A record without a name reads as "", so an empty search text would match it.
    if (!records.is_array() || name.empty()) return nullptr;
    // The first pass covers the whole list before own names are tried, so a shown name further
    // down beats an earlier record's hidden `Name`.
    for (const Json& record : records)
        if (get_item_name(record) == name) return &record;
    for (const Json& record : records) {
        const Json& own = deep_get(record, "Name");
        if (own.is_string() && own.get_ref<const std::string&>() == name) return &record;
    }
    return nullptr;
}

std::optional<double> number_value(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

void NumberSum::add(const Json& value) {
    if (value.is_number_integer() && !real_ &&
        !__builtin_add_overflow(integer_, value.get<int64_t>(), &integer_)) {
        return;
    }
    if (value.is_number()) {
        // The integer total carries over once, at the first real term: 2, 3 and 0.5 give 5, then
        // 5.5, and the sum stays real from then on.
        if (!real_) real_value_ = static_cast<double>(integer_);
        real_ = true;
        real_value_ += value.get<double>();
    }
}

Json NumberSum::result() const { return real_ ? Json(real_value_) : Json(integer_); }

int64_t count_entries(const Json& value) { return value.is_array() ? static_cast<int64_t>(value.size()) : 0; }

bool is_falsy(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_boolean()) return !value.get<bool>();
    if (value.is_number()) return value.get<double>() == 0.0;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

}  // namespace vardant::data
