#pragma once
// The loadout record: one nested map in the web site's loadout format (keys in
// capitalised words), shared by the editor, the calculator, the cache, the
// account, the item detail overlay and the hunt tracker. Readers tolerate
// missing parts; these functions never throw on a record of the wrong shape.
// Pure functions, safe from any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::loadout {

inline constexpr std::string_view NEW_LOADOUT_NAME = "New Loadout";

// A new record with every key of the format, fresh on every call (no two
// records share an inner map or list).
Json create_empty_loadout();

// The display name: the stripped Name unless empty or "New Loadout"; else
// "{weapon} ({armor set})", the weapon alone, or "New Loadout".
std::string get_loadout_label(const Json& record);

// Whether a name ends in " (" tag list ")" with a tag exactly "L".
bool is_limited_name(std::string_view name);

// A slot text containing "ring" or "finger" in any letter case.
bool is_ring_slot(std::string_view slot);

// The scripts' hasItemTag: a name ending in ")" whose text after its last
// " (" is a comma-separated tag list (tags not trimmed) containing `tag`.
bool has_item_tag(std::string_view name, std::string_view tag);

// Each entity's Name, else Properties.Name; empty ones dropped, sorted, unique.
std::vector<std::string> entity_names(const Json& entities);

// A pet ability's strength text: Properties.Strength, else Values.Strength,
// else Values.Value (the first present and non-zero), else "0". An integer
// keeps its digits, a real its shortest text ("5", "2.5").
std::string pet_ability_strength(const Json& ability);
// "{ability Name}::{strength}", the key a stored Gear.Pet.Effect holds.
std::string pet_ability_key(const Json& ability);

// The text form of a loadout id for every comparison with active_loadout_id:
// null (or a missing id) gives nothing, a text itself, a number its JSON text.
std::optional<std::string> loadout_id_text(const Json& id);

// Gear.Consumables as {Name} maps: a plain name text becomes {Name: text};
// entries of other kinds are dropped.
std::vector<Json> consumable_entries(const Json& record);

}  // namespace vardant::loadout
