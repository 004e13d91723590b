/*
 * Turns a record's id into a key that sorts numerically, and trims the set of published ids from
 * its smallest end.
 */
#include "client/ingestion/global_ids.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace vardant::ingestion {

std::optional<GlobalId> GlobalId::of(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("id");
    if (it == record.end() || it->is_null()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        // A larger value falls through to the text form: 9223372036854775808 becomes text and
        // sorts after the integers.
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return GlobalId{false, static_cast<int64_t>(value), {}};
        }
    } else if (it->is_number_integer()) {
        return GlobalId{false, it->get<int64_t>(), {}};
    }
    return GlobalId{true, 0, it->is_string() ? it->get<std::string>() : write_json(*it)};
}

void PublishedIds::prune(size_t max_size, size_t drop) {
    if (ids_.size() <= max_size) return;
    auto end = ids_.begin();
    // The minimum keeps the iterator within the set when drop exceeds its size.
    std::advance(end, std::min(drop, ids_.size()));
    ids_.erase(ids_.begin(), end);
}

}  // namespace vardant::ingestion
