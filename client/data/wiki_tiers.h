#pragma once
// The tier model of tierable items and the arithmetic of the tier cost
// calculators: material values, the material families, the estimate of the
// tiers that nobody recorded, the fixed row order of a tier's materials
// (stored markups are indexed by it) and the sums the calculators show.
// Pure functions over records; safe on any thread.
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::data {

inline constexpr int MAX_TIERS = 10;

inline constexpr std::string_view kUnknownMaterial = "<Unknown Material>";
inline constexpr std::string_view kBlazarFragment = "Blazar Fragment";

struct MaterialValue {
    std::string_view name;
    double tt;  // PED per unit
};

// The TT value of one unit of each tier material (63 rows).
extern const std::array<MaterialValue, 63> MAT_VALUES;
std::optional<double> material_tt(std::string_view name);

// The component and gem of each tier (index = tier - 1).
struct GenericTierMaterials {
    std::string_view component;
    std::string_view gem;
};
extern const std::array<GenericTierMaterials, MAX_TIERS> GENERIC_MATS;

// A family's material 1 and material 2 lists (index = tier - 1).
struct MaterialArrays {
    std::array<std::string_view, MAX_TIERS> material1;
    std::array<std::string_view, MAX_TIERS> material2;
};
// "Weapon", "ArmorSet", "MedicalTool", "Finder", "Excavator"; any other key
// has the "Weapon" lists.
const MaterialArrays& get_material_arrays(std::string_view entity_type);

// Material classes, the order of a tier's rows: 0 material 1, 1 material 2,
// 2 gem, 3 fragment, 4 component, 5 other.
int classify_material(std::string_view name);

// The recorded tiers plus estimates for the tiers 1 to 10 that have no record
// with three materials, sorted by tier number. Without a usable reference
// (empty, best record under three materials, reference tier outside 1..10)
// the result is a copy of the input without estimates.
Json extrapolate_tiers(const Json& tiers_data, std::string_view entity_type);

// `Properties.Tier` as a whole number; nothing when missing or not whole.
std::optional<int> tier_number(const Json& tier_record);

// Tier number to record over the list, the last record of a number winning;
// records without a number are left out.
std::map<int, Json> tier_map(const Json& tiers);

// Two decimals, never a negative zero.
std::string fmt_ped(double value);

// A material entry of a tier or a blueprint: {ITEM_KEY: {Name, Properties:
// {Economy: {MaxTT}}}, Amount}.
struct MaterialAmount {
    std::string name;  // "Unknown" when missing
    double tt = 0.0;   // per unit; 0 when missing
    Json amount;       // as recorded; 0 when missing
    double amount_value = 0.0;
};
MaterialAmount read_material_amount(const Json& entry, std::string_view item_key);

// One material row of a tier, as the calculators list it.
struct TierRow : MaterialAmount {
    int material_class = 5;
};

// The rows of a tier record in row order: by class, record order within one.
std::vector<TierRow> tier_rows(const Json& tier_record);

enum class MarkupSource { custom, market, inventory };
std::string_view source_name(MarkupSource source);
std::optional<MarkupSource> source_from_name(std::string_view name);

// Row index to markup in percent, for one tier.
using TierMarkups = std::map<int, double>;
// Tier number to its row markups.
using CustomMarkups = std::map<int, TierMarkups>;

// What the calculator knows besides the custom markups. Exchange ids are kept
// as text so numeric and textual ids match.
struct MarkupSources {
    MarkupSource source = MarkupSource::custom;
    std::map<std::string, double, std::less<>> market_prices;      // name → markup (> 0)
    std::map<std::string, std::string, std::less<>> market_ids;    // name → exchange id
    std::map<std::string, double, std::less<>> inventory_markups;  // exchange id → markup
};

// Market price, else inventory markup through the market id, else the
// tier's custom markup at the row, else 100.
double resolve_markup(const MarkupSources& sources, std::string_view name, int row,
                      const TierMarkups* custom);

struct CostSums {
    double tt = 0.0;
    double total = 0.0;
    double markup() const { return total - tt; }
};

struct RowCost {
    double markup = 100.0;
    double base = 0.0;  // TT × amount
    double cost = 0.0;  // base × markup / 100
};

std::vector<RowCost> tier_row_costs(const std::vector<TierRow>& rows, const MarkupSources& sources,
                                    const TierMarkups* custom);
CostSums sum_costs(const std::vector<RowCost>& costs);
// Tiers 1 to `selected` that have a record, each with its own rows and markups.
CostSums cumulative_sums(const std::map<int, Json>& tiers, int selected, const MarkupSources& sources,
                         const CustomMarkups& custom);

// The slim exchange list into market prices and ids (names without `n` are skipped).
void read_market_items(const Json& items, MarkupSources& into);
// The inventory markup list into id → markup.
void read_inventory_markups(const Json& entries, MarkupSources& into);

}  // namespace vardant::data
