/*
 * Prepares what the skill views show: filtered and sorted skills and professions, level texts, the
 * number of grid columns, and history rows with their summary. The two filter functions copy
 * matching entries in the order of the reference data and then sort them stably, so equal entries
 * keep that order. Profession levels are worked out from the held values on each call. The history
 * functions accept JSON of any shape and fall back to empty texts and zeros where a record does
 * not fit.
 */
#include "client/skills/skill_listing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "client/core/clock.h"
#include "client/core/numbers.h"
#include "client/skills/skill_calculations.h"
#include "client/skills/skill_ranks.h"

namespace vardant::skills {

namespace {

// A skill without a held value counts as 0. The map's transparent comparator allows the lookup by
// string_view without building a string.
double held_points(const SkillValues& values, std::string_view name) {
    auto found = values.find(name);
    return found == values.end() ? 0.0 : found->second;
}

// The weight of the first profession element matching `matches`, 0 when none does.
template <class Matches>
double first_weight(const SkillEntry& entry, Matches matches) {
    // The first match decides, not the largest: with two matching professions weighted 3 and 8, in
    // that order, the result is 3.
    for (const auto& element : entry.professions) {
        if (matches(element.name)) return element.weight_value();
    }
    return 0.0;
}

bool is_defense(std::string_view name) {
    return std::find(DEFENSE_PROFESSIONS.begin(), DEFENSE_PROFESSIONS.end(), name) !=
           DEFENSE_PROFESSIONS.end();
}

bool is_looter(std::string_view name) { return name.ends_with("Looter"); }

// The sort on this key is ascending, so small increases come first. A missing or zero increase is
// given 9999 to land behind them: 20, 80, then none.
double hp_sort_key(const SkillEntry& entry) {
    double hp = entry.hp_increase.value_or(0.0);
    return hp == 0.0 ? 9999.0 : hp;
}

// `entry_of` lets one ordering serve both plain entries and ShownProfession. A missing category
// compares as empty text and so sorts before the named ones; names break ties within a category.
template <class Entry, class Key>
void sort_by_category(std::vector<Entry>& list, Key entry_of) {
    std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
        const auto& ea = entry_of(a);
        const auto& eb = entry_of(b);
        std::string_view ca = ea.category ? std::string_view(*ea.category) : std::string_view();
        std::string_view cb = eb.category ? std::string_view(*eb.category) : std::string_view();
        if (ca != cb) return ca < cb;
        return ea.name < eb.name;
    });
}

}  // namespace

SkillEntries filtered_skills(const SkillEntries& metadata, const SkillValues& values, SkillSort sort,
                             const std::optional<std::string>& profession_filter) {
    SkillEntries shown;
    for (const auto& entry : metadata) {
        // Hidden skills are left out only when there is no profession filter; with one, every
        // skill linked to that profession is shown, hidden or not.
        bool keep = profession_filter ? find_weighted(entry.professions, *profession_filter) != nullptr
                                      : !entry.is_hidden;
        if (keep) shown.push_back(entry);
    }
    // The comparison must stay a strict "greater": with ">=" equal keys would each sort before the
    // other, which std::stable_sort does not allow.
    auto descending = [&](auto key) {
        std::stable_sort(shown.begin(), shown.end(),
                         [&](const SkillEntry& a, const SkillEntry& b) { return key(a) > key(b); });
    };
    switch (sort) {
        case SkillSort::category:
            // The explicit reference return type matters: without it the lambda would copy a whole
            // entry at each comparison.
            sort_by_category(shown, [](const SkillEntry& e) -> const SkillEntry& { return e; });
            break;
        case SkillSort::level:
            descending([&](const SkillEntry& e) { return held_points(values, e.name); });
            break;
        case SkillSort::hp_contribution:
            std::stable_sort(shown.begin(), shown.end(), [](const SkillEntry& a, const SkillEntry& b) {
                return hp_sort_key(a) < hp_sort_key(b);
            });
            break;
        case SkillSort::defense:
            descending([](const SkillEntry& e) { return first_weight(e, is_defense); });
            break;
        case SkillSort::looter:
            descending([](const SkillEntry& e) { return first_weight(e, is_looter); });
            break;
    }
    return shown;
}

std::vector<ShownProfession> filtered_professions(const ProfessionEntries& professions,
                                                  const SkillEntries& metadata, const SkillValues& values,
                                                  ProfessionSort sort,
                                                  const std::optional<std::string>& skill_filter) {
    // Levels are calculated from the full lists before filtering, so a skill filter changes which
    // professions are shown but not their levels.
    ProfessionLevels levels = calculate_all_profession_levels(values, professions, &metadata);
    std::vector<ShownProfession> shown;
    for (const auto& profession : professions) {
        if (skill_filter && !find_weighted(profession.skills, *skill_filter)) continue;
        auto level = levels.find(profession.name);
        // A profession for which no level was calculated is still listed, at 0.
        shown.push_back(ShownProfession{profession, level == levels.end() ? 0.0 : level->second});
    }
    switch (sort) {
        case ProfessionSort::category:
            sort_by_category(shown,
                             [](const ShownProfession& p) -> const ProfessionEntry& { return p.entry; });
            break;
        case ProfessionSort::level:
            std::stable_sort(
                shown.begin(), shown.end(),
                [](const ShownProfession& a, const ShownProfession& b) { return a.level > b.level; });
            break;
        case ProfessionSort::skill_count:
            std::stable_sort(shown.begin(), shown.end(),
                             [](const ShownProfession& a, const ShownProfession& b) {
                                 return a.entry.skills.size() > b.entry.skills.size();
                             });
            break;
    }
    return shown;
}

// Integer division counts only columns that fit whole. A width of 0 gives 0 or less before the
// max, which keeps at least one column.
int grid_columns(int viewport_width) { return std::max(1, (viewport_width - 20) / (CARD_MIN_WIDTH + 6)); }

std::string category_heading(const std::optional<std::string>& category) {
    return category ? *category : std::string(UNCATEGORIZED);
}

ProfessionLevelText profession_level_text(double level) {
    double whole = whole_part(level);
    // The bar shows the fraction of the level in thousandths: 12.5 gives "Level 12", "12.50" and
    // 500. Clamping before the cast keeps it within 0 to 1000, also for a negative level.
    int bar = static_cast<int>(std::clamp(whole_part((level - whole) * 1000.0), 0.0, 1000.0));
    return ProfessionLevelText{"Level " + format_fixed(whole, 0), format_fixed(level, 2), bar};
}

std::optional<std::string> history_from_date(std::chrono::system_clock::time_point now,
                                             std::string_view period) {
    for (const auto& known : TIME_PERIODS) {
        if (known.label != period) continue;
        // A period of zero or fewer days means no start date, and so does a label that is not in
        // TIME_PERIODS.
        if (known.days <= 0) return std::nullopt;
        // Days are counted as fixed spans of 24 hours back from `now`, so 7 days are 168 hours and
        // not a calendar boundary.
        return format_utc_isoformat(now - std::chrono::hours(24) * known.days);
    }
    return std::nullopt;
}

std::vector<HistoryRow> history_rows(const Json& entries) {
    std::vector<HistoryRow> rows;
    if (!entries.is_array()) return rows;
    for (const Json& entry : entries) {
        HistoryRow row;
        if (entry.is_object()) {
            std::string date = text_member(entry, "imported_at");
            if (date.find('T') != std::string::npos) {
                // In an ISO timestamp the first 19 characters reach through the seconds: 10 for
                // the date, the T, and 8 for the time. Fractions and the offset are cut off, a
                // shorter text is kept whole, and a text without a T is not touched.
                date = date.substr(0, 19);
                std::replace(date.begin(), date.end(), 'T', ' ');
            }
            row.date = std::move(date);
            row.skill = text_member(entry, "skill_name");
            auto value = entry.find("new_value");
            row.value =
                format_fixed(value != entry.end() && value->is_number() ? value->get<double>() : 0.0, 2);
        } else {
            // An entry that is no object still yields a row, with empty date and skill, so the
            // number of rows matches the count in history_summary.
            row.value = format_fixed(0.0, 2);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string history_summary(const Json& entries) {
    // The set counts each skill name once, while `count` takes in every entry: three records for
    // two skills give "Loaded 3 records across 2 skills."
    std::set<std::string> names;
    std::size_t count = 0;
    if (entries.is_array()) {
        count = entries.size();
        for (const Json& entry : entries) {
            if (entry.is_object()) names.insert(text_member(entry, "skill_name"));
        }
    }
    return "Loaded " + std::to_string(count) + " records across " + std::to_string(names.size()) + " skills.";
}

}  // namespace vardant::skills
