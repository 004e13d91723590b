#pragma once
// How an item of the game is valued: whether it stacks, whether its markup is
// a percentage of its TT value or PED added to it, its TT value, the price of
// one unit, the inventory categories, and how PED amounts and markups are
// written. Pure functions, shared by the exchange and the inventory.
//
// Slim items and inventory rows arrive as loosely typed JSON: null stands for
// an absent item, and a numeric key that holds anything but a number counts
// as absent. No rule throws.
#include "client/core/json.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vardant::inventory_utils {

inline constexpr std::array<std::string_view, 5> STACKABLE_TYPES = {"Capsule", "Enhancer", "Material",
                                                                    "Strongbox", "Consumable"};

inline constexpr std::array<std::string_view, 21> CONDITION_TYPES = {"Pet",
                                                                     "Armor",
                                                                     "Finder",
                                                                     "Weapon",
                                                                     "Refiner",
                                                                     "Scanner",
                                                                     "Vehicle",
                                                                     "Absorber",
                                                                     "ArmorSet",
                                                                     "Clothing",
                                                                     "MiscTool",
                                                                     "Excavator",
                                                                     "EffectChip",
                                                                     "MedicalChip",
                                                                     "MedicalTool",
                                                                     "ArmorPlating",
                                                                     "FinderAmplifier",
                                                                     "WeaponAmplifier",
                                                                     "MindforceImplant",
                                                                     "TeleportationChip",
                                                                     "WeaponVisionAttachment"};

// Sub-types of stackables that take an absolute markup.
inline constexpr std::array<std::string_view, 3> ABSOLUTE_MARKUP_MATERIAL_TYPES = {"Deed", "Share", "Token"};

inline constexpr double PET_DEFAULT_MAX_TT = 100;

// Display order.
inline constexpr std::array<std::string_view, 14> ALL_CATEGORIES = {
    "Weapons",     "Armor",    "Tools", "Enhancers",      "Clothes",     "Blueprints",  "Materials",
    "Consumables", "Vehicles", "Pets",  "Skill Implants", "Furnishings", "Strongboxes", "Other"};

// The containers the inventory page offers.
inline constexpr std::array<std::string_view, 8> PLANETS = {
    "Calypso", "Arkadia", "Cyrene", "Rocktropia", "Next Island", "Monria", "Toulan", "Howling Mine (Space)"};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 34> ITEM_TYPE_TOP_CATEGORY = {{
    {"Weapon", "Weapons"},
    {"WeaponAmplifier", "Weapons"},
    {"WeaponVisionAttachment", "Weapons"},
    {"Absorber", "Weapons"},
    {"MindforceImplant", "Weapons"},
    {"Armor", "Armor"},
    {"ArmorSet", "Armor"},
    {"ArmorPlating", "Armor"},
    {"MedicalTool", "Tools"},
    {"MedicalChip", "Tools"},
    {"Finder", "Tools"},
    {"FinderAmplifier", "Tools"},
    {"Excavator", "Tools"},
    {"Scanner", "Tools"},
    {"MiscTool", "Tools"},
    {"Tool", "Tools"},
    {"EffectChip", "Tools"},
    {"TeleportationChip", "Tools"},
    {"Refiner", "Tools"},
    {"Enhancer", "Enhancers"},
    {"Clothing", "Clothes"},
    {"Blueprint", "Blueprints"},
    {"BlueprintBook", "Blueprints"},
    {"Material", "Materials"},
    {"Consumable", "Consumables"},
    {"Capsule", "Consumables"},
    {"Vehicle", "Vehicles"},
    {"Pet", "Pets"},
    {"SkillImplant", "Skill Implants"},
    {"Furniture", "Furnishings"},
    {"Decoration", "Furnishings"},
    {"StorageContainer", "Furnishings"},
    {"Sign", "Furnishings"},
    {"Strongbox", "Strongboxes"},
}};

// A JSON number, or a text that reads as one once trimmed (one leading "+"
// allowed); booleans and everything else read as no number. How every value
// rule reads a number.
std::optional<double> number_from(const Json& value);

// An opening parenthesis, later an upper-case L, later a closing one, on one line.
bool is_limited(std::string_view name);
bool is_blueprint(const Json& slim);
bool is_blueprint_non_l(const Json& slim);
bool is_pet(const Json& slim);
bool is_stackable(const Json& slim);
bool is_percent_markup(const Json& slim);
bool is_absolute_markup(const Json& slim);

// Maximum TT value in PED.
std::optional<double> get_max_tt(const Json& slim);
// TT value of one unit; a non-limited blueprint's comes from the QualityRating
// of `details` (a rating that reads as no number counts as none).
std::optional<double> get_unit_tt(const Json& slim, const Json& details = nullptr);
// Market value of one unit in PED at `markup`.
std::optional<double> compute_unit_price(const Json& slim, std::optional<double> markup,
                                         std::optional<double> current_tt = std::nullopt);

// "Other" for an unlisted or empty type.
std::string_view get_top_category(std::string_view item_type);

// Display text of a PED amount without unit; "N/A" for what is no finite
// number (a JSON number, or a text that reads as one).
std::string format_ped(double value);
std::string format_ped(const Json& value);
std::string format_markup(double value, bool absolute);
std::string format_markup(const Json& value, bool absolute);

// The id a row's catalogue entry and markup are found under: its "item_id"
// as a whole number, 0 when it has none.
int64_t item_id_of(const Json& item);

// Item ids to slim items, and to the user's own markups.
using SlimLookup = std::unordered_map<int64_t, Json>;
using MarkupLookup = std::unordered_map<int64_t, double>;

// Whether a record carries a copy of its catalogue entry as _slim. A holder
// that keeps the slim lookup beside its records finds the entry there by the
// row's item id and leaves the copy out: it is the record's largest computed
// member, made once per row.
enum class SlimMember { kept, left_out };

// The inventory row with "container" filled in and the computed keys _slim,
// _type, _category, _max_tt, _markup, _market_price, _tt_value, _total_value,
// _value_source and _is_absolute appended in that order (_slim only when
// kept). The row given as an rvalue becomes the record: its members are taken
// over, not copied.
Json enrich_item(Json&& item, const SlimLookup& slim_lookup, const MarkupLookup& markup_lookup,
                 SlimMember slim_member = SlimMember::kept);
Json enrich_item(const Json& item, const SlimLookup& slim_lookup, const MarkupLookup& markup_lookup,
                 SlimMember slim_member = SlimMember::kept);

}  // namespace vardant::inventory_utils
