#pragma once
// The wiki's entity tables as data: per page type the columns a table can
// show (how a cell's raw value is read from a record and how it reads as
// text), the columns shown while nothing is chosen, which leaf loads which
// list, and the leaves with a second table. Built once, never changed; the
// functions are pure and run on worker threads and the GUI thread at once.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

using CellGetter = std::function<Json(const Json&)>;

struct WikiColumn {
    std::string key;     // also the value kept in saved column choices
    std::string header;  // table title and the picker's label
    CellGetter get_value;
    CellFormat format;
};

struct PageTypeColumns {
    std::string page_type;
    std::vector<WikiColumn> columns;  // in definition order
};

// The 36 page types in order, 278 columns in all.
const std::vector<PageTypeColumns>& COLUMN_DEFS();
// The columns of one page type; null for a page type that has none.
const std::vector<WikiColumn>* page_columns(std::string_view page_type);
const WikiColumn* find_column(std::string_view page_type, std::string_view key);
// The keys shown while the user has chosen none, in definition order; empty
// for an unknown page type.
const std::vector<std::string>& DEFAULT_COLUMNS(std::string_view page_type);

// One cell's text: the column's format of its raw value.
std::string cell_text(const WikiColumn& column, const Json& item);

struct LeafData {
    std::string_view leaf;       // last element of the leaf's wiki path
    std::string_view getter;     // DataClient getter returning the records
    std::string_view page_type;  // the columns the leaf's table uses
};

// The leaves in the order the warm-up fetches them.
inline constexpr std::array<LeafData, 36> LEAF_DATA_MAP{{
    {"Weapons", "get_weapons", "weapons"},
    {"Armor Sets", "get_armor_sets", "armorsets"},
    {"Clothing", "get_clothing", "clothing"},
    {"Materials", "get_materials", "materials"},
    {"Blueprints", "get_blueprints", "blueprints"},
    {"Vehicles", "get_vehicles", "vehicles"},
    {"Pets", "get_pets", "pets"},
    {"Strongboxes", "get_strongboxes", "items"},
    {"Weapon Amplifiers", "get_amplifiers", "weaponamplifiers"},
    {"Sights/Scopes", "get_scopes_and_sights", "sightsscopes"},
    {"Absorbers", "get_absorbers", "absorbers"},
    {"Finder Amplifiers", "get_finder_amplifiers", "finderamplifiers"},
    {"Armor Platings", "get_armor_platings", "armorplatings"},
    {"Enhancers", "get_enhancers", "enhancers"},
    {"Mindforce Implants", "get_implants", "mindforceimplants"},
    {"Medical Tools", "get_medical_tools", "medicaltools"},
    {"Medical Chips", "get_medical_chips", "medicalchips"},
    {"Refiners", "get_refiners", "refiners"},
    {"Scanners", "get_scanners", "scanners"},
    {"Finders", "get_finders", "finders"},
    {"Excavators", "get_excavators", "excavators"},
    {"Teleportation Chips", "get_teleportation_chips", "teleportationchips"},
    {"Effect Chips", "get_effect_chips", "teleportationchips"},
    {"Misc. Tools", "get_misc_tools", "misctools"},
    {"Stimulants", "get_stimulants", "stimulants"},
    {"Creature Control Capsules", "get_capsules", "capsules"},
    {"Furniture", "get_furniture", "furniture"},
    {"Decorations", "get_decorations", "furniture"},
    {"Storage Containers", "get_storage_containers", "storagecontainers"},
    {"Signs", "get_signs", "signs"},
    {"Mobs", "get_mobs", "mobs"},
    {"Skills", "get_skills", "skills"},
    {"Professions", "get_professions", "professions"},
    {"Vendors", "get_vendors", "vendors"},
    {"Missions", "get_missions", "missions"},
    {"Locations", "get_locations", "locations"},
}};

const LeafData* find_leaf_data(std::string_view leaf);

using DeriveRecords = Json (*)(const Json& records);

// A leaf whose table switches to a second one. Empty texts and a null
// derive_fn mean nothing; derive_fn wins over method_name.
struct LeafToggle {
    std::string_view leaf;
    std::string_view label_a;
    std::string_view label_b;
    std::string_view method_name;
    std::string_view page_type_id;
    DeriveRecords derive_fn;
    // The key of a second-table row naming the entity to open; empty: the
    // row's own name.
    std::string_view parent_key;
};

inline constexpr std::array<LeafToggle, 2> LEAF_TOGGLE_MAP{{
    {"Mobs", "Mobs", "Maturities", "", "mobs-maturities", &flatten_mobs_to_maturities, "_parent_mob_name"},
    {"Missions", "Missions", "Mission Chains", "get_mission_chains", "missionchains", nullptr, ""},
}};

const LeafToggle* find_leaf_toggle(std::string_view leaf);

}  // namespace vardant::data
