#pragma once
// The tab set of the item detail card: tab ids, which tabs an entity type
// gets, their icons, tooltips and placeholders.
#include <string>
#include <string_view>
#include <vector>

#include "client/overlay/item_card/detail_overlay.h"

namespace vardant::overlay::item_card {

inline constexpr char TAB_DETAILS[] = "details";
inline constexpr char TAB_ACQUISITION[] = "acquisition";
inline constexpr char TAB_USAGE[] = "usage";
inline constexpr char TAB_DESCRIPTION[] = "description";
inline constexpr char TAB_MATURITIES[] = "maturities";
inline constexpr char TAB_LOOTS[] = "loots";
inline constexpr char TAB_LOCATIONS[] = "locations";
inline constexpr char TAB_STEPS[] = "steps";
inline constexpr char TAB_REWARDS[] = "rewards";
inline constexpr char TAB_OFFERS[] = "offers";
inline constexpr char TAB_MAP[] = "map";
inline constexpr char TAB_CALCULATOR[] = "calculator";
inline constexpr char TAB_TIERS[] = "tiers";
inline constexpr char TAB_CONSTRUCTION[] = "construction";
inline constexpr char TAB_UNLOCKS[] = "unlocks";

// The item types that get the Tier Calculator (the plain Armor does not).
inline constexpr std::string_view TIERABLE_TYPES[] = {"Finder", "Weapon", "ArmorSet", "Excavator",
                                                      "MedicalTool"};

// The ordered tabs of an entity type; `name` is the shown name, tested for "(L)".
std::vector<TabDef> get_tab_defs(std::string_view type, std::string_view name);
// The text a tab's page shows until it is filled.
QString tab_placeholder(std::string_view tab_id);
// What the pages that wait for the entity's record show when the category
// list, fetched anew once, has no record of that name.
inline constexpr char ENTITY_NOT_FOUND[] = "Not found in the database";

}  // namespace vardant::overlay::item_card
