#pragma once
// Pure functions over the public data API's mob records: level and health
// ranges, damage groups by attack, the maturities and difficulty of a spawn
// and its waypoint command, with the difficulty, density and loot frequency
// tables the views colour their badges from. The wiki's mob view, the map's
// mob areas and the item detail card read the same results. Safe on any
// thread; no function fails on a missing or mistyped field.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::data {

struct BadgeColors {
    std::string_view fg;
    std::string_view bg;
};

struct DifficultyBand {
    std::string_view label;
    BadgeColors colors;
};

// Bands 0-4 by mean level (at most 5, 15, 35, 70, above); band 5 is a spawn
// of bosses only.
inline constexpr std::array<DifficultyBand, 6> DIFFICULTY_BANDS{{
    {"Very Low", {"#64e632", "rgba(100, 230, 50, 0.25)"}},
    {"Low", {"#c8e600", "rgba(200, 230, 0, 0.25)"}},
    {"Medium", {"#ffc800", "rgba(255, 200, 0, 0.25)"}},
    {"High", {"#ff7800", "rgba(255, 120, 0, 0.25)"}},
    {"Very High", {"#ff321e", "rgba(255, 50, 30, 0.25)"}},
    {"Boss", {"#b450dc", "rgba(180, 80, 220, 0.25)"}},
}};
inline constexpr std::array<double, 4> DIFFICULTY_UPPER_LEVELS{5, 15, 35, 70};

struct DensityStyle {
    int density;
    std::string_view label;
    BadgeColors colors;
};
inline constexpr std::array<DensityStyle, 3> DENSITY_STYLES{{
    {1, "Low", {"#eab308", "rgba(202, 138, 4, 0.25)"}},
    {2, "Medium", {"#22c55e", "rgba(22, 163, 74, 0.25)"}},
    {3, "High", {"#ef4444", "rgba(220, 38, 38, 0.25)"}},
}};

struct FrequencyStyle {
    std::string_view frequency;
    int rank;
    BadgeColors colors;
};
inline constexpr int UNLISTED_FREQUENCY_RANK = 99;
inline constexpr std::array<FrequencyStyle, 10> FREQUENCY_STYLES{{
    {"Always", 0, {"#22c55e", "rgba(22, 163, 74, 0.25)"}},
    {"Very often", 1, {"#4ade80", "rgba(34, 197, 94, 0.25)"}},
    {"Often", 2, {"#84cc16", "rgba(101, 163, 13, 0.25)"}},
    {"Common", 3, {"#eab308", "rgba(202, 138, 4, 0.25)"}},
    {"Uncommon", 4, {"#f97316", "rgba(234, 88, 12, 0.25)"}},
    {"Rare", 5, {"#ef4444", "rgba(220, 38, 38, 0.25)"}},
    {"Very Rare", 6, {"#f43f5e", "rgba(190, 18, 60, 0.25)"}},
    {"Very rare", 6, {"#f43f5e", "rgba(190, 18, 60, 0.25)"}},
    {"Extremely rare", 7, {"#a855f7", "rgba(147, 51, 234, 0.25)"}},
    {"Discontinued", 8, {"#6b7280", "rgba(107, 114, 128, 0.25)"}},
}};

// The style of a spawn density of 1, 2 or 3; nothing for any other value.
const DensityStyle* density_style(const Json& density);
// The style of a listed loot frequency (exact text); nothing otherwise.
const FrequencyStyle* frequency_style(std::string_view frequency);
// Its rank, UNLISTED_FREQUENCY_RANK for text the table does not list.
int frequency_rank(std::string_view frequency);

// A value exactly as the record holds it (integer or real).
struct ValueRange {
    Json lowest;
    Json highest;
};

struct MaturityStats {
    std::optional<ValueRange> level;
    std::optional<ValueRange> health;
    // The lowest health / level over maturities with both above 0 (the
    // headline calls it the average; the lowest is meant).
    std::optional<double> hp_per_level;
};

MaturityStats maturity_stats(const Json& mob);

struct DamageGroup {
    Json spread;  // the nine damage types → value (0 when the map lacks one)
    std::vector<std::string> maturities;
};

// Neighbouring maturities (non-bosses first, then by health × level) whose
// `attack_name` damage rounds to the same nine whole numbers share a group,
// which keeps the spread of its first maturity. Nothing when no maturity has
// a non-empty damage map for that attack.
std::optional<std::vector<DamageGroup>> get_damage_groups(const Json& maturities,
                                                          std::string_view attack_name);

// "" when the group holds every maturity; one or two names joined by ", ";
// else the first and last name around " – " (en dash).
std::string format_maturity_label(const std::vector<std::string>& names, size_t total_count);

// One maturity as the range text reads it.
struct MaturityEntry {
    std::string name;
    std::optional<double> level;
    double health = 0;
    bool boss = false;
};

// "A - x/y, B - z" gives A and B; pieces are stripped, empty ones dropped,
// duplicates kept.
std::vector<std::string> parse_mob_area_name(std::string_view name);
// "Young-Old, Provider": runs of three or more with one boss flag become
// "first-last"; shorter runs list their names.
std::string format_maturity_range(const std::vector<MaturityEntry>& sorted_mats);
// An entry {Maturity: {Name, Mob, Properties}} of a spawn's `Maturities`;
// a missing or null health counts 0, so it sorts like an absent one.
MaturityEntry spawn_maturity_entry(const Json& entry);
// Ordered by level (absent last), then health.
void sort_maturity_entries(std::vector<MaturityEntry>& entries);

// The named mob's maturities listed by a spawn (or a mob area) as a range
// text; "All" when the spawn lists none of them.
std::string spawn_maturities_for_mob(const Json& spawn, std::string_view mob_name);

// (band, label): bosses only give band 5; otherwise the mean listed level
// picks the band. Nothing without maturities or, bosses aside, levels.
std::optional<std::pair<int, std::string>> spawn_difficulty(const Json& spawn);

// "/wp [planet, x, y, z, mob]" with the planet's technical name and each
// number as the record holds it; 0 for what is missing.
std::string build_waypoint(const Json& spawn, std::string_view mob_name);

}  // namespace vardant::data
