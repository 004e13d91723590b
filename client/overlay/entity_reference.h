#pragma once
// An entity reference: a small record naming an entity to open in game. `Name`
// and `Type` identify it; every other key travels along unchanged, in order.
#include <string>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::overlay {

using EntityRef = Json;

// The text under `key`; "" when absent or not text.
inline std::string ref_text(const EntityRef& ref, const char* key) {
    const auto it = ref.find(key);
    return it != ref.end() && it->is_string() ? it->get<std::string>() : std::string();
}
inline std::string ref_name(const EntityRef& ref) { return ref_text(ref, "Name"); }
inline std::string ref_type(const EntityRef& ref) { return ref_text(ref, "Type"); }

// Removes `_force_new`; true only when it held the JSON boolean true.
inline bool take_force_new(EntityRef& ref) {
    if (!ref.is_object()) return false;
    const auto it = ref.find("_force_new");
    if (it == ref.end()) return false;
    const bool forced = it->is_boolean() && it->get<bool>();
    ref.erase("_force_new");
    return forced;
}

}  // namespace vardant::overlay
