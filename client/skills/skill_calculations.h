#pragma once
// Profession levels and the badges that mark a skill's worth for hit points,
// looting and defence. Pure; the page calls them on the GUI thread at every redraw.
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/skills/skill_entries.h"

namespace vardant::skills {

inline constexpr double ATTRIBUTE_MULTIPLIER = 20;
inline constexpr std::array<std::string_view, 3> LOOTER_PROFESSIONS = {"Animal Looter", "Mutant Looter",
                                                                       "Robot Looter"};
inline constexpr std::array<std::string_view, 3> DEFENSE_PROFESSIONS = {"Evader", "Dodger", "Jammer"};
// Short label of DEFENSE_PROFESSIONS[i].
inline constexpr std::array<std::string_view, 3> DEFENSE_SHORT_LABELS = {"Eva", "Dod", "Jam"};

using AttributeSkills = std::set<std::string, std::less<>>;
// Profession name -> level.
using ProfessionLevels = std::map<std::string, double, std::less<>>;

struct Badge {
    std::string badge_type;  // "hp", "loot", "defense"
    std::string level;       // "high", "medium", "low", "ineffective" (hp only)
    std::string label;       // "HP", "Loot", "Eva", "Dod", "Jam"
    double value = 0.0;      // HPIncrease, or the deciding weight

    bool operator==(const Badge&) const = default;
};

AttributeSkills build_attribute_skill_set(const SkillEntries& skill_metadata);
double effective_points(double points, std::string_view skill_name, const AttributeSkills& attribute_skills);
// Whole held points of each skill (the fraction cut off) times its weight, over 10000.
double calculate_profession_level(const SkillValues& skill_values,
                                  const std::vector<WeightedName>& profession_skills,
                                  const AttributeSkills& attribute_skills = {});
// Two entries of one name leave the later one's level.
ProfessionLevels calculate_all_profession_levels(const SkillValues& skill_values,
                                                 const ProfessionEntries& professions,
                                                 const SkillEntries* skill_metadata = nullptr);
// In the order HP, Loot, defence; empty for a name the metadata lacks.
std::vector<Badge> get_skill_badges(std::string_view skill_name, const SkillEntries& skill_metadata);

}  // namespace vardant::skills
