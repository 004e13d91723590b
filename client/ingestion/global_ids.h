#pragma once
// Ids of received globals, ordered as integers; an id that is no integer is
// compared as text (after every integer) and never fails.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "client/core/json.h"

namespace vardant::ingestion {

struct GlobalId {
    bool is_text = false;
    int64_t number = 0;
    std::string text;

    // The record's "id"; nothing for a record without one.
    static std::optional<GlobalId> of(const Json& record);
    friend auto operator<=>(const GlobalId&, const GlobalId&) = default;
};

// The ids already published, bounded by forgetting the smallest.
class PublishedIds {
public:
    bool contains(const GlobalId& id) const { return ids_.count(id) != 0; }
    void insert(GlobalId id) { ids_.insert(std::move(id)); }
    size_t size() const { return ids_.size(); }
    // With more than `max_size` ids, forgets the `drop` smallest.
    void prune(size_t max_size, size_t drop);

private:
    std::set<GlobalId> ids_;
};

}  // namespace vardant::ingestion
