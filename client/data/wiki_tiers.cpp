/*
 * Prices the materials of an item's tiers and estimates the tiers a record lacks.
 * extrapolate_tiers scales the best documented tier through fixed material tables, and tier_map
 * indexes the records by tier number. tier_rows classifies and sorts one tier's materials,
 * tier_row_costs applies the markup resolve_markup finds, and cumulative_sums adds the tiers up to
 * a chosen one. The two read functions fill the MarkupSources that resolve_markup consults, so
 * they must run before costs are asked for from those sources. Custom markups are keyed by a row's
 * position after sorting, which ties them to the order tier_rows produces.
 */
#include "client/data/wiki_tiers.h"
#include "client/core/unicode_text.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "client/core/numbers.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

// material_tt finds entries by exact text, so a name here must be spelled as in the tier and
// family tables below; a name that is not found counts as value 0 in estimates. The size is part
// of the type and all 63 places are taken, so a new entry needs a larger size.
const std::array<MaterialValue, 63> MAT_VALUES{{
    {"Tier 1 Component", 0.1},
    {"Tier 2 Component", 0.14},
    {"Tier 3 Component", 0.2},
    {"Tier 4 Component", 0.27},
    {"Tier 5 Component", 0.4},
    {"Tier 6 Component", 0.5},
    {"Tier 7 Component", 0.7},
    {"Tier 8 Component", 1.0},
    {"Tier 9 Component", 1.4},
    {"Tier 10 Component", 2.0},
    {"Pile of Garnets", 0.15},
    {"Pile of Opals", 0.2},
    {"Pile of Emeralds", 0.3},
    {"Pile of Rubies", 0.4},
    {"Pile of Diamonds", 0.5},
    {"Blazar Fragment", 0.00001},
    {"Lysterium Ingot", 0.03},
    {"Ganganite Ingot", 0.36},
    {"Caldorite Ingot", 0.51},
    {"Gazzurdite Ingot", 0.75},
    {"Erdorium Ingot", 1.2},
    {"Quantium Ingot", 1.8},
    {"Ignisium Ingot", 2.1},
    {"Durulium Ingot", 2.4},
    {"Adomasite Ingot", 1.8},
    {"Gold Ingot", 3.0},
    {"Blausariam Ingot", 0.12},
    {"Frigulite Ingot", 0.36},
    {"Megan Ingot", 0.54},
    {"Himi Ingot", 0.426},
    {"Melchi Crystal", 0.04},
    {"Garcen Lubricant", 0.2},
    {"Lytairian Powder", 0.38},
    {"Root Acid", 0.64},
    {"Angelic Flakes", 1.0},
    {"Putty", 0.78},
    {"Light Liquid", 0.84},
    {"Henren Cube", 1.26},
    {"Binary Energy", 1.5},
    {"Antimagnetic Oil", 2.0},
    {"Oil", 0.02},
    {"Typonolic Gas", 0.3},
    {"Ares Powder", 0.52},
    {"Magerian Spray", 0.5},
    {"Medical Compress", 0.18},
    {"Simple 1 Conductors", 0.3},
    {"Simple 1 Plastic Springs", 0.4},
    {"Simple 1 Plastic Ruds", 0.5},
    {"Simple 2 Conductors", 0.65},
    {"Simple 2 Plastic Springs", 0.75},
    {"Simple 2 Plastic Ruds", 0.95},
    {"Simple 3 Conductors", 1.1},
    {"Simple 3 Plastic Springs", 1.3},
    {"Simple 3 Plastic Ruds", 1.4},
    {"Simple 4 Conductors", 1.5},
    {"Animal Muscle Oil", 0.03},
    {"Animal Eye Oil", 0.05},
    {"Animal Thyroid Oil", 0.1},
    {"Animal Adrenal Oil", 0.2},
    {"Animal Pancreas Oil", 0.5},
    {"Animal Liver Oil", 1.0},
    {"Animal Kidney Oil", 2.0},
    {"<Unknown Material>", 0.01},
}};

// The place is the tier minus 1. Each gem serves two tiers in a row, so tiers 3 and 4 both use
// Pile of Opals.
const std::array<GenericTierMaterials, MAX_TIERS> GENERIC_MATS{{
    {"Tier 1 Component", "Pile of Garnets"},
    {"Tier 2 Component", "Pile of Garnets"},
    {"Tier 3 Component", "Pile of Opals"},
    {"Tier 4 Component", "Pile of Opals"},
    {"Tier 5 Component", "Pile of Emeralds"},
    {"Tier 6 Component", "Pile of Emeralds"},
    {"Tier 7 Component", "Pile of Rubies"},
    {"Tier 8 Component", "Pile of Rubies"},
    {"Tier 9 Component", "Pile of Diamonds"},
    {"Tier 10 Component", "Pile of Diamonds"},
}};

namespace {

// Fills the places of tiers for which a family names no material. in_any_list refuses it, so the
// filler never makes an unknown material look like a family one.
constexpr std::string_view U = kUnknownMaterial;

// Place 0 is tier 1, as in all the lists below. extrapolate_tiers reads the reference's place and
// the wanted tier's place from the same list, so a shifted entry spoils both the name and the
// amount.
constexpr std::array<std::string_view, MAX_TIERS> kWeapon1{
    "Lysterium Ingot", "Ganganite Ingot", "Caldorite Ingot", "Gazzurdite Ingot", "Erdorium Ingot",
    "Quantium Ingot",  "Ignisium Ingot",  "Durulium Ingot",  "Adomasite Ingot",  "Gold Ingot"};
constexpr std::array<std::string_view, MAX_TIERS> kWeapon2{
    "Melchi Crystal", "Garcen Lubricant", "Lytairian Powder", "Root Acid",     "Angelic Flakes",
    "Putty",          "Light Liquid",     "Henren Cube",      "Binary Energy", "Antimagnetic Oil"};
// Erdorium Ingot stands for tiers 4 and 5, and the last four tiers are filler.
constexpr std::array<std::string_view, MAX_TIERS> kArmor1{"Blausariam Ingot",
                                                          "Frigulite Ingot",
                                                          "Megan Ingot",
                                                          "Erdorium Ingot",
                                                          "Erdorium Ingot",
                                                          "Quantium Ingot",
                                                          U,
                                                          U,
                                                          U,
                                                          U};
constexpr std::array<std::string_view, MAX_TIERS> kArmor2{
    "Oil", "Typonolic Gas", "Ares Powder", "Magerian Spray", "Angelic Flakes", "Putty", U, U, U, U};
constexpr std::array<std::string_view, MAX_TIERS> kMedical2{
    "Medical Compress", "Medical Compress", "Medical Compress", "Himi Ingot", "Himi Ingot", U, U, U, U, U};
constexpr std::array<std::string_view, MAX_TIERS> kFinder1{
    "Simple 1 Conductors", "Simple 1 Plastic Springs", "Simple 1 Plastic Ruds",
    "Simple 2 Conductors", "Simple 2 Plastic Springs", "Simple 2 Plastic Ruds",
    "Simple 3 Conductors", "Simple 3 Plastic Springs", "Simple 3 Plastic Ruds",
    "Simple 4 Conductors"};
constexpr std::array<std::string_view, MAX_TIERS> kFinder2{
    "Animal Muscle Oil",   "Animal Eye Oil",      "Animal Thyroid Oil", "Animal Adrenal Oil",
    "Animal Pancreas Oil", "Animal Pancreas Oil", "Animal Liver Oil",   "Animal Liver Oil",
    "Animal Kidney Oil",   "Animal Kidney Oil"};

const MaterialArrays kWeaponMats{kWeapon1, kWeapon2};
const MaterialArrays kArmorMats{kArmor1, kArmor2};
// Medical tools share the weapons' first list, so an edit to kWeapon1 changes both families.
// Excavators likewise borrow the finders' first list and the armour's second.
const MaterialArrays kMedicalMats{kWeapon1, kMedical2};
const MaterialArrays kFinderMats{kFinder1, kFinder2};
const MaterialArrays kExcavatorMats{kFinder1, kArmor2};

// classify_material searches through this list, so materials of a family left out of it would fall
// into class 5.
const std::array<const MaterialArrays*, 5> kAllFamilies{&kWeaponMats, &kArmorMats, &kMedicalMats,
                                                        &kFinderMats, &kExcavatorMats};

// Searches every family whatever the item's type, because a material row does not say which family
// it came from.
bool in_any_list(std::string_view name, bool first_list) {
    if (name == kUnknownMaterial) return false;
    for (const MaterialArrays* family : kAllFamilies) {
        const auto& list = first_list ? family->material1 : family->material2;
        if (std::find(list.begin(), list.end(), name) != list.end()) return true;
    }
    return false;
}

bool is_tier_component(std::string_view name) {
    constexpr std::string_view prefix = "Tier ";
    constexpr std::string_view suffix = " Component";
    // Asks for at least one character between the two parts. Without it "Tier Component" would
    // pass both tests below by sharing its one space, and all_of over an empty text is true.
    if (name.size() <= prefix.size() + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Halves to the even neighbour (the default rounding mode).
double round_half_even(double value) { return std::nearbyint(value); }

// Gives "" for a missing name, which extrapolate_tiers takes as a row to skip.
std::string material_name(const Json& row) {
    const Json& name = deep_get(row, "Material", "Name");
    return name.is_string() ? name.get<std::string>() : std::string();
}

int64_t material_count(const Json& record) { return count_entries(deep_get(record, "Materials")); }

// The name before its first "Tier 1" .. "Tier 10", trimmed.
std::string base_item_name(const Json& reference) {
    const Json& name_value = deep_get(reference, "Name");
    const std::string name = name_value.is_string() ? name_value.get<std::string>() : std::string();
    for (size_t at = name.find("Tier "); at != std::string::npos; at = name.find("Tier ", at + 1)) {
        // 5 is the length of "Tier ". A match without a digit from 1 to 9 behind it belongs to the
        // name and the search goes on, so "Tier Breaker Tier 2" gives "Tier Breaker".
        const size_t digit = at + 5;
        if (digit < name.size() && name[digit] >= '1' && name[digit] <= '9')
            return std::string(trim_white_space(name.substr(0, at)));
    }
    return std::string(trim_white_space(name));
}

// Builds the same nesting as a recorded material row, so tier_rows reads estimates and records
// alike. The doubled braces matter: nlohmann::json turns a list of key and value pairs into a map,
// but a single bare pair into a two-element array.
Json estimated_material(std::string_view name, int64_t amount) {
    const double tt = material_tt(name).value_or(0.0);
    return Json{{"Material", {{"Name", std::string(name)}, {"Properties", {{"Economy", {{"MaxTT", tt}}}}}}},
                {"Amount", amount}};
}

// A record without a numeric tier counts as 0 and sorts ahead of tier 1.
double tier_sort_key(const Json& record) {
    return number_value(deep_get(record, "Properties", "Tier")).value_or(0.0);
}

}  // namespace

std::optional<double> material_tt(std::string_view name) {
    for (const MaterialValue& entry : MAT_VALUES) {
        if (entry.name == name) return entry.tt;
    }
    return std::nullopt;
}

const MaterialArrays& get_material_arrays(std::string_view entity_type) {
    if (entity_type == "ArmorSet") return kArmorMats;
    if (entity_type == "MedicalTool") return kMedicalMats;
    if (entity_type == "Finder") return kFinderMats;
    if (entity_type == "Excavator") return kExcavatorMats;
    // Any other type, an unknown one included, is treated as a weapon.
    return kWeaponMats;
}

// The numbers double as the display order, since tier_rows sorts by them: first family list,
// second family list, gems, fragments, components, then everything else.
int classify_material(std::string_view name) {
    if (name.empty() || name == kUnknownMaterial) return 5;
    if (name == kBlazarFragment) return 3;
    if (name.starts_with("Pile of ")) return 2;
    if (is_tier_component(name)) return 4;
    if (in_any_list(name, true)) return 0;
    if (in_any_list(name, false)) return 1;
    return 5;
}

std::optional<int> tier_number(const Json& tier_record) {
    const auto value = number_value(deep_get(tier_record, "Properties", "Tier"));
    // Refuses fractions such as 2.5, and bounds the size so that the cast to int cannot overflow.
    if (!value || std::trunc(*value) != *value || std::abs(*value) > 1e9) return std::nullopt;
    return static_cast<int>(*value);
}

Json extrapolate_tiers(const Json& tiers_data, std::string_view entity_type) {
    if (!tiers_data.is_array() || tiers_data.empty()) return Json::array();
    const Json* reference = nullptr;
    // Starting below 0 makes the first record the reference even when it has no materials, so the
    // pointer is set after the loop. Only a higher count replaces it, so the earliest of equals
    // wins.
    int64_t best = -1;
    for (const Json& record : tiers_data) {
        const int64_t count = material_count(record);
        if (count > best) {
            best = count;
            reference = &record;
        }
    }
    Json result = tiers_data;
    // With fewer than three materials in the best record nothing is estimated and the input comes
    // back as it was.
    if (best < 3) return result;

    const auto recorded_base = number_value(deep_get(*reference, "Properties", "Tier"));
    // A missing tier or a 0 is read as tier 1, which also keeps the division by the tier defined.
    const double base_value = recorded_base && *recorded_base != 0.0 ? *recorded_base : 1.0;
    // Outside 1..10 the material tables say nothing about the reference.
    if (base_value < 1.0 || base_value > MAX_TIERS || std::trunc(base_value) != base_value) return result;
    // The cast follows the range and whole number test, so base - 1 is a valid place in the tables
    // below.
    const int base = static_cast<int>(base_value);

    const Json& materials = deep_get(*reference, "Materials");
    // Stays 1 when there is no fragment row or its amount is 0, because the values below are
    // divided by it. Only the first fragment row is read.
    double fragments = 1.0;
    for (const Json& row : materials) {
        if (material_name(row) != kBlazarFragment) continue;
        const double amount = number_value(deep_get(row, "Amount")).value_or(0.0);
        if (amount != 0.0) fragments = amount;
        break;
    }
    // Fragments grow in step with the tier: 200 at tier 2 make 100 for each tier step, and tier 5
    // then gets 500.
    const double per_tier = round_half_even(fragments / base);

    std::unordered_map<std::string, double> per_fragment;
    for (const Json& row : materials) {
        const std::string name = material_name(row);
        const auto max_tt = number_value(deep_get(row, "Material", "Properties", "Economy", "MaxTT"));
        // The value in the record goes before the table, which only steps in when the record gives
        // none or 0.
        const double tt = max_tt && *max_tt != 0.0 ? *max_tt : material_tt(name).value_or(0.0);
        if (name.empty() || tt == 0.0) continue;
        // What a material is worth for each fragment of the reference. 50 components at 0.14
        // beside 200 fragments give 7 / 200 = 0.035.
        per_fragment[name] = number_value(deep_get(row, "Amount")).value_or(0.0) * tt / fragments;
    }
    // Keeps the worth per fragment constant and converts it into pieces of the target material.
    // With 0.035 and 100 fragments per tier, tier 5 needs 0.035 * 100 * 5 = 17.5 worth, which at
    // 0.4 a piece is 43.75 and rounds to 44. A source the reference does not list, or a target
    // without a value, uses 0.1, which also avoids dividing by zero.
    const auto scaled = [&](std::string_view from, std::string_view to, int tier) -> int64_t {
        const auto found = per_fragment.find(std::string(from));
        const double value = found != per_fragment.end() ? found->second : 0.1;
        const double target = material_tt(to).value_or(0.0);
        return static_cast<int64_t>(
            round_half_even(value * per_tier * tier / (target != 0.0 ? target : 0.1)));
    };

    const std::string base_name = base_item_name(*reference);
    const MaterialArrays& family = get_material_arrays(entity_type);
    const GenericTierMaterials& base_generic = GENERIC_MATS[base - 1];
    for (int tier = 1; tier <= MAX_TIERS; ++tier) {
        // Searches the input rather than the result, so appending estimates cannot disturb the
        // iterator. A record without a usable tier number equals no tier.
        const auto recorded = std::find_if(tiers_data.begin(), tiers_data.end(), [tier](const Json& record) {
            return tier_number(record) == tier;
        });
        // A tier recorded with three or more materials needs no estimate.
        if (recorded != tiers_data.end() && material_count(*recorded) >= 3) continue;
        const GenericTierMaterials& generic = GENERIC_MATS[tier - 1];
        Json estimate_materials = Json::array();
        estimate_materials.push_back(
            estimated_material(generic.component, scaled(base_generic.component, generic.component, tier)));
        estimate_materials.push_back(
            estimated_material(generic.gem, scaled(base_generic.gem, generic.gem, tier)));
        estimate_materials.push_back(
            estimated_material(kBlazarFragment, static_cast<int64_t>(per_tier) * tier));
        // The source is the family's listed material for the reference tier, not whatever the
        // reference holds in that row; if the two differ, scaled starts from its 0.1 default.
        estimate_materials.push_back(
            estimated_material(family.material1[tier - 1],
                               scaled(family.material1[base - 1], family.material1[tier - 1], tier)));
        estimate_materials.push_back(
            estimated_material(family.material2[tier - 1],
                               scaled(family.material2[base - 1], family.material2[tier - 1], tier)));
        // The flag lets readers tell an estimate from a record. Trimming matters when the
        // reference has no name, where " Tier 3" becomes "Tier 3".
        result.push_back(
            Json{{"Name", std::string(trim_white_space(base_name + " Tier " + std::to_string(tier)))},
                 {"Properties", {{"Tier", tier}, {"IsExtrapolated", true}}},
                 {"Materials", std::move(estimate_materials)}});
    }
    // A recorded tier with too few materials stays in the list beside its estimate. The stable
    // sort keeps the record first, and since tier_map lets the later one win, the estimate is what
    // it returns for that number.
    std::stable_sort(result.begin(), result.end(),
                     [](const Json& a, const Json& b) { return tier_sort_key(a) < tier_sort_key(b); });
    return result;
}

std::map<int, Json> tier_map(const Json& tiers) {
    std::map<int, Json> map;
    if (!tiers.is_array()) return map;
    for (const Json& record : tiers) {
        // The last record with a given number replaces earlier ones; records without a whole tier
        // number are left out.
        if (const auto number = tier_number(record)) map[*number] = record;
    }
    return map;
}

std::string fmt_ped(double value) {
    std::string text = format_fixed(value, 2);
    // A tiny negative value can round to zero and keep its sign, which would read oddly as a
    // price.
    if (text == "-0.00") text = "0.00";
    return text;
}

MaterialAmount read_material_amount(const Json& entry, std::string_view item_key) {
    MaterialAmount read;
    const Json& item = deep_get(entry, item_key);
    const Json& name = deep_get(item, "Name");
    read.name = name.is_string() ? name.get<std::string>() : std::string("Unknown");
    read.tt = number_value(deep_get(item, "Properties", "Economy", "MaxTT")).value_or(0.0);
    const Json& amount = deep_get(entry, "Amount");
    // The recorded amount is kept as it is beside a double for arithmetic. An amount given as text
    // therefore survives in `amount` but counts 0 in costs.
    read.amount = amount.is_null() ? Json(0) : amount;
    read.amount_value = number_value(amount).value_or(0.0);
    return read;
}

std::vector<TierRow> tier_rows(const Json& tier_record) {
    std::vector<TierRow> rows;
    const Json& materials = deep_get(tier_record, "Materials");
    if (!materials.is_array()) return rows;
    for (const Json& entry : materials) {
        TierRow row{read_material_amount(entry, "Material")};
        // Needs the name, so it comes after the row has been read.
        row.material_class = classify_material(row.name);
        rows.push_back(std::move(row));
    }
    // Rows of one class keep the record's order. The resulting position is the key of a custom
    // markup, so a change to this sort or to the class numbers moves stored markups to other
    // materials.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TierRow& a, const TierRow& b) { return a.material_class < b.material_class; });
    return rows;
}

// The texts must match those in source_from_name, or a stored choice would not read back as the
// same source.
std::string_view source_name(MarkupSource source) {
    switch (source) {
        case MarkupSource::market:
            return "market";
        case MarkupSource::inventory:
            return "inventory";
        case MarkupSource::custom:
            break;
    }
    return "custom";
}

std::optional<MarkupSource> source_from_name(std::string_view name) {
    if (name == "custom") return MarkupSource::custom;
    if (name == "market") return MarkupSource::market;
    if (name == "inventory") return MarkupSource::inventory;
    // Unknown text gives nothing instead of `custom`, which leaves the choice of a default to the
    // caller.
    return std::nullopt;
}

double resolve_markup(const MarkupSources& sources, std::string_view name, int row,
                      const TierMarkups* custom) {
    // The chosen source is asked first, then the custom markup of the row, then 100. A name
    // missing from the market prices does not try the inventory.
    if (sources.source == MarkupSource::market) {
        if (const auto found = sources.market_prices.find(name); found != sources.market_prices.end()) {
            return found->second;
        }
    } else if (sources.source == MarkupSource::inventory) {
        // Inventory markups are stored by item id while rows know only names, so the id comes from
        // market_ids. Without read_market_items this source finds nothing.
        if (const auto id = sources.market_ids.find(name); id != sources.market_ids.end()) {
            if (const auto found = sources.inventory_markups.find(id->second);
                found != sources.inventory_markups.end()) {
                return found->second;
            }
        }
    }
    // Also reached for the market and inventory sources when they have no entry, so a custom value
    // fills their gaps.
    if (custom) {
        if (const auto found = custom->find(row); found != custom->end()) return found->second;
    }
    // Markups are percentages, so 100 leaves the cost at the base value.
    return 100.0;
}

std::vector<RowCost> tier_row_costs(const std::vector<TierRow>& rows, const MarkupSources& sources,
                                    const TierMarkups* custom) {
    std::vector<RowCost> costs;
    costs.reserve(rows.size());
    for (size_t index = 0; index < rows.size(); ++index) {
        RowCost cost;
        // The index counts sorted rows, so `rows` must come in the order tier_rows gave them.
        cost.markup = resolve_markup(sources, rows[index].name, static_cast<int>(index), custom);
        cost.base = rows[index].tt * rows[index].amount_value;
        // 20 pieces at 0.5 have a base of 10, and a markup of 120 makes the cost 12.
        cost.cost = cost.base * cost.markup / 100.0;
        costs.push_back(cost);
    }
    return costs;
}

CostSums sum_costs(const std::vector<RowCost>& costs) {
    CostSums sums;
    for (const RowCost& cost : costs) {
        sums.tt += cost.base;
        sums.total += cost.cost;
    }
    return sums;
}

// Adds tiers 1 up to and including `selected`; a number the map lacks adds nothing, so a gap makes
// the sum smaller without any sign of it.
CostSums cumulative_sums(const std::map<int, Json>& tiers, int selected, const MarkupSources& sources,
                         const CustomMarkups& custom) {
    CostSums sums;
    for (const auto& [number, record] : tiers) {
        if (number < 1) continue;
        // Stopping here is correct because std::map walks its keys in ascending order.
        if (number > selected) break;
        // Custom markups are kept by tier number and then by row, so each tier passes only its own
        // set, or null when it has none.
        const auto markups = custom.find(number);
        const CostSums tier = sum_costs(
            tier_row_costs(tier_rows(record), sources, markups != custom.end() ? &markups->second : nullptr));
        sums.tt += tier.tt;
        sums.total += tier.total;
    }
    return sums;
}

void read_market_items(const Json& items, MarkupSources& into) {
    if (!items.is_array()) return;
    for (const Json& item : items) {
        const Json& name = deep_get(item, "n");
        if (!name.is_string()) continue;
        const std::string key = name.get<std::string>();
        const auto markup = number_value(deep_get(item, "w"));
        // A markup of 0 or less is not stored, so resolve_markup moves on to its fallbacks instead
        // of pricing the material at nothing. When a name repeats, the later usable markup wins.
        if (markup && *markup > 0.0) into.market_prices[key] = *markup;
        const Json& id = deep_get(item, "i");
        // Stored even without a markup, because the inventory lookup needs the id alone. Ids
        // become text here and in read_inventory_markups, so both sides form their keys the same
        // way.
        if (!id.is_null()) into.market_ids[key] = plain_text(id);
    }
}

void read_inventory_markups(const Json& entries, MarkupSources& into) {
    if (!entries.is_array()) return;
    for (const Json& entry : entries) {
        const Json& id = deep_get(entry, "item_id");
        const auto markup = number_value(deep_get(entry, "markup"));
        // Only a missing or non-numeric markup is skipped; a 0 is stored and used, unlike in
        // read_market_items.
        if (id.is_null() || !markup) continue;
        into.inventory_markups[plain_text(id)] = *markup;
    }
}

}  // namespace vardant::data
