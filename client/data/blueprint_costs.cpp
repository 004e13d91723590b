/*
 * Derives the level range, craft amount, material lines and cost totals of a blueprint from its
 * JSON record. A missing learning-interval bound is filled in from the level's table value where
 * possible. Material lines keep the order of the array, because the totals look up a line's markup
 * by its index.
 */
#include "client/data/blueprint_costs.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

namespace {

Json whole_or_real(double value) {
    // 5.0 becomes the integer 5 and 2.5 stays real. The size limit keeps the cast within int64_t
    // and leaves infinity as a real number.
    if (std::trunc(value) == value && std::abs(value) < 1e15) return Json(static_cast<int64_t>(value));
    return Json(value);
}

// start + 5 keeping the start's kind of number.
Json plus_five(const Json& start) {
    if (start.is_number_integer()) return Json(start.get<int64_t>() + 5);
    return Json(number_value(start).value_or(0.0) + 5.0);
}

}  // namespace

std::optional<Json> min_profession_for_level(const Json& level) {
    const auto value = number_value(level);
    // Only whole levels from 1 to 15 pass, which keeps the index below in range: level 3 reads
    // entry 2.
    if (!value || std::trunc(*value) != *value || *value < 1.0 || *value > 15.0) return std::nullopt;
    return whole_or_real(LEVEL_TO_MIN_PROFESSION[static_cast<size_t>(*value) - 1]);
}

std::optional<std::string> blueprint_level_range(const Json& blueprint) {
    Json start = deep_get(blueprint, "Properties", "Skill", "LearningIntervalStart");
    Json end = deep_get(blueprint, "Properties", "Skill", "LearningIntervalEnd");
    const Json& level = deep_get(blueprint, "Properties", "Level");
    const std::optional<Json> table = level.is_null() ? std::nullopt : min_profession_for_level(level);
    if (start.is_null() && table) start = *table;
    // The end is derived only when the start equals the level's minimum, whether given or just
    // filled in. With a minimum of 10, a start of 10 gives an end of 15, while a start of 12
    // leaves the end null.
    if (end.is_null() && !start.is_null() && table && number_value(start) == number_value(*table)) {
        end = plus_five(start);
    }
    if (start.is_null() && end.is_null()) return std::nullopt;
    return fmt_int(start) + " - " + fmt_int(end);
}

std::string craft_amount(const Json& blueprint) {
    const Json& minimum = deep_get(blueprint, "Properties", "MinimumCraftAmount");
    const Json& maximum = deep_get(blueprint, "Properties", "MaximumCraftAmount");
    if (!minimum.is_null() && !maximum.is_null()) {
        const auto low = number_value(minimum);
        // Equal numbers collapse to one amount; a minimum that is not a number falls through to
        // the range form.
        if (low && low == number_value(maximum)) return fmt_int(minimum);
        return fmt_int(minimum) + " - " + fmt_int(maximum);
    }
    if (!minimum.is_null()) return fmt_int(minimum);
    return fmt_int(maximum);
}

std::vector<MaterialLine> material_lines(const Json& materials) {
    std::vector<MaterialLine> lines;
    if (!materials.is_array()) return lines;
    for (const Json& entry : materials) {
        MaterialLine line{read_material_amount(entry, "Item")};
        lines.push_back(std::move(line));
    }
    return lines;
}

ConstructionTotals construction_totals(const std::vector<MaterialLine>& lines,
                                       const std::map<int, double>& markups) {
    ConstructionTotals totals;
    for (size_t index = 0; index < lines.size(); ++index) {
        const auto found = markups.find(static_cast<int>(index));
        totals.tt += lines[index].line_tt();
        // A line without an entry in `markups` is costed at 100.0, and entries beyond the last
        // line are ignored.
        totals.total += lines[index].cost(found != markups.end() ? found->second : 100.0);
    }
    return totals;
}

std::string ped_text(double amount) { return fmt_ped(amount) + " PED"; }

}  // namespace vardant::data
