#pragma once
// What the Skills page lists: the filters and sorts of its Skills and
// Professions tabs, the grid's column count, the Progression tab's periods
// and history texts. Pure.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/skills/skill_entries.h"

namespace vardant::skills {

inline constexpr int CARD_MIN_WIDTH = 180;
inline constexpr int CARD_MAX_WIDTH = 260;
inline constexpr const char* UNCATEGORIZED = "Uncategorized";

// The items of the Skills tab's "Sort:" box, by index.
enum class SkillSort { category = 0, level = 1, hp_contribution = 2, defense = 3, looter = 4 };
inline constexpr std::array<std::string_view, 5> SKILL_SORT_ITEMS = {"Category", "Level", "HP Contribution",
                                                                     "Evader/Dodger/Jammer", "Looter"};
// The items of the Professions tab's "Sort:" box, by index.
enum class ProfessionSort { category = 0, level = 1, skill_count = 2 };
inline constexpr std::array<std::string_view, 3> PROFESSION_SORT_ITEMS = {"Category", "Level", "Skill Count"};

// With a profession filter: the entries that list that profession, hidden ones
// included; without: the entries that are not hidden. Stable sorts.
SkillEntries filtered_skills(const SkillEntries& metadata, const SkillValues& values, SkillSort sort,
                             const std::optional<std::string>& profession_filter);

struct ShownProfession {
    ProfessionEntry entry;
    double level = 0.0;
};
std::vector<ShownProfession> filtered_professions(const ProfessionEntries& professions,
                                                  const SkillEntries& metadata, const SkillValues& values,
                                                  ProfessionSort sort,
                                                  const std::optional<std::string>& skill_filter);

// Cards per row of a grid in a viewport this wide.
int grid_columns(int viewport_width);

// A category header's text.
std::string category_heading(const std::optional<std::string>& category);

// "Level {n}", the level with two decimals and the bar (0..1000) of a profession card.
struct ProfessionLevelText {
    std::string level_line;
    std::string level_value;
    int bar = 0;
};
ProfessionLevelText profession_level_text(double level);

struct TimePeriod {
    std::string_view label;
    int days;  // 0: no lower bound
};
inline constexpr std::array<TimePeriod, 6> TIME_PERIODS = {
    {{"1w", 7}, {"1m", 30}, {"3m", 90}, {"6m", 180}, {"1y", 365}, {"All", 0}}};
inline constexpr std::string_view DEFAULT_TIME_PERIOD = "3m";

// The lower bound of a history request for a period label: `now` minus its
// days, or nothing for "All" and unknown labels.
std::optional<std::string> history_from_date(std::chrono::system_clock::time_point now,
                                             std::string_view period);

// One row of the Progression table.
struct HistoryRow {
    std::string date;
    std::string skill;
    std::string value;
};
std::vector<HistoryRow> history_rows(const Json& entries);
// "Loaded {n} records across {k} skills."
std::string history_summary(const Json& entries);

}  // namespace vardant::skills
