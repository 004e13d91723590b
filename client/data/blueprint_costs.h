#pragma once
// The blueprint view's derived texts and the construction calculator's
// arithmetic: the profession level a blueprint level is learnt at, the level
// range, the craft amount, and the lines, footer and total of one craft.
// Pure functions over records; safe on any thread.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/data/wiki_tiers.h"

namespace vardant::data {

// Blueprint level 1..15 (index = level - 1) to the lowest profession level
// at which it is learnt.
inline constexpr std::array<double, 15> LEVEL_TO_MIN_PROFESSION{0,  2.5,  5,  7.5, 10, 12.5, 15, 17.5,
                                                                20, 22.5, 30, 44,  57, 71,   85};

// The table's entry for a level as a record value: whole values as integers
// and halves as reals, so fmt_int writes 5 and 2.5. Nothing outside 1..15.
std::optional<Json> min_profession_for_level(const Json& level);

// "start - end" from the learning interval, filled from the table where the
// record lacks it; nothing when neither bound is known.
std::optional<std::string> blueprint_level_range(const Json& blueprint);

// "1", "1 - 5", "5" or "-" from the minimum and maximum craft amounts.
std::string craft_amount(const Json& blueprint);

// One calculator line per `Materials` entry, in record order.
struct MaterialLine : MaterialAmount {
    double line_tt() const { return tt * amount_value; }
    double cost(double markup) const { return line_tt() * markup / 100.0; }
};
std::vector<MaterialLine> material_lines(const Json& materials);

struct ConstructionTotals {
    double tt = 0.0;
    double total = 0.0;
    double markup() const { return total - tt; }
};
// Markups by row position; rows without one count 100.
ConstructionTotals construction_totals(const std::vector<MaterialLine>& lines,
                                       const std::map<int, double>& markups);

// "{amount} PED" with two decimals (the calculator's footer and cost rows).
std::string ped_text(double amount);

}  // namespace vardant::data
