#pragma once
// Reading entity records of the public data API: nested maps and lists with
// capitalised keys, only read here. Safe on any thread over records nobody
// changes.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/json.h"

namespace vardant::data {

// The shared null every lookup that finds nothing refers to.
const Json& null_json();

// Walks `keys` from `record`: the first level that is not a map, a missing
// key or a null value gives `fallback`. Any other final value is returned as
// it is (false, 0, "" and [] included). The result refers into `record` or is
// `fallback`, so a temporary fallback must not outlive the full expression.
const Json& deep_get_path(const Json& record, std::initializer_list<std::string_view> keys,
                          const Json& fallback);

// deep_get(item, "Properties", "Economy", "MaxTT"); null when absent.
template <class... Keys>
const Json& deep_get(const Json& record, const Keys&... keys) {
    return deep_get_path(record, {std::string_view(keys)...}, null_json());
}

// `DisplayName` when a non-empty text, else `Name` when one, else "".
std::string get_item_name(const Json& item);

// The first record of a list that `name` names: by get_item_name (what rows
// and links open by), else by its own `Name` (what search hits carry, which a
// display name hides). Null when none does or `records` is no list.
const Json* find_named_record(const Json& records, std::string_view name);

// What a record's "a or b" reads as absent: null, false, 0, "" and empty
// lists or maps.
bool is_falsy(const Json& value);

// A JSON number as a double; nothing for anything else (booleans included).
std::optional<double> number_value(const Json& value);

// A sum that stays an integer while every term is one; non-numbers add 0
// (a missing value counts as the integer 0).
class NumberSum {
public:
    void add(const Json& value);
    Json result() const;
    double as_double() const { return real_ ? real_value_ : static_cast<double>(integer_); }

private:
    int64_t integer_ = 0;
    double real_value_ = 0.0;
    bool real_ = false;
};

// Entries of a list; 0 for a missing, null or non-list value.
int64_t count_entries(const Json& value);

}  // namespace vardant::data
