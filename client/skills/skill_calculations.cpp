/*
 * Turns held skill points into profession levels, and a skill's metadata into badges. The level
 * path first collects the attribute skills, then scales and weights the points; the badge path
 * looks up one entry and reads its weights. Nothing is kept between calls, so results depend on
 * the arguments alone.
 */
#include "client/skills/skill_calculations.h"

#include <cmath>

namespace vardant::skills {

namespace {

const char* weight_level(double weight) {
    if (weight >= 0.8) return "high";
    if (weight >= 0.4) return "medium";
    return "low";
}

// The top band is exclusive at its lower end: 800 is still high, 800.5 is ineffective.
const char* hp_level(double hp_increase) {
    if (hp_increase > 800) return "ineffective";
    if (hp_increase >= 500) return "high";
    if (hp_increase >= 200) return "medium";
    return "low";
}

}  // namespace

AttributeSkills build_attribute_skill_set(const SkillEntries& skill_metadata) {
    AttributeSkills names;
    for (const auto& entry : skill_metadata) {
        if (entry.category == "Attributes") names.insert(entry.name);
    }
    return names;
}

double effective_points(double points, std::string_view skill_name, const AttributeSkills& attribute_skills) {
    return attribute_skills.contains(skill_name) ? points * ATTRIBUTE_MULTIPLIER : points;
}

// A skill not held adds 0, and an element listed twice counts twice. For example, an attribute
// held at 50.9 with weight 10 gives 50 * 20 * 10 = 10000, so level 1.0; without the attribute
// factor it would be 0.05.
double calculate_profession_level(const SkillValues& skill_values,
                                  const std::vector<WeightedName>& profession_skills,
                                  const AttributeSkills& attribute_skills) {
    double total = 0.0;
    for (const auto& element : profession_skills) {
        auto held = skill_values.find(element.name);
        double points = held == skill_values.end() ? 0.0 : std::trunc(held->second);
        total += effective_points(points, element.name, attribute_skills) * element.weight_value();
    }
    return total / 10000.0;
}

ProfessionLevels calculate_all_profession_levels(const SkillValues& skill_values,
                                                 const ProfessionEntries& professions,
                                                 const SkillEntries* skill_metadata) {
    // Without metadata the set is empty, so no skill gets the attribute factor.
    AttributeSkills attributes =
        skill_metadata ? build_attribute_skill_set(*skill_metadata) : AttributeSkills{};
    ProfessionLevels levels;
    for (const auto& profession : professions) {
        levels.insert_or_assign(profession.name,
                                calculate_profession_level(skill_values, profession.skills, attributes));
    }
    return levels;
}

// The first entry of the name is used, and a badge is added only for a value above 0, so a known
// skill can also end with none.
std::vector<Badge> get_skill_badges(std::string_view skill_name, const SkillEntries& skill_metadata) {
    std::vector<Badge> badges;
    const SkillEntry* entry = nullptr;
    for (const auto& candidate : skill_metadata) {
        if (candidate.name == skill_name) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) return badges;

    double hp = entry->hp_increase.value_or(0.0);
    if (hp > 0) badges.push_back(Badge{"hp", hp_level(hp), "HP", hp});

    // A later element of one name wins.
    auto weight_of = [&](std::string_view profession) {
        double weight = 0.0;
        for (const auto& element : entry->professions) {
            if (element.name == profession) weight = element.weight_value();
        }
        return weight;
    };

    // The best weight counts, not the sum: looter weights of 0.3 and 0.5 give one medium badge of
    // value 0.5.
    double best_loot = 0.0;
    for (auto looter : LOOTER_PROFESSIONS) best_loot = std::max(best_loot, weight_of(looter));
    if (best_loot > 0) badges.push_back(Badge{"loot", weight_level(best_loot), "Loot", best_loot});

    double best_defense = 0.0;
    // An index one past the end stands for no defence profession found.
    std::size_t best_index = DEFENSE_PROFESSIONS.size();
    for (std::size_t i = 0; i < DEFENSE_PROFESSIONS.size(); ++i) {
        double weight = weight_of(DEFENSE_PROFESSIONS[i]);
        // Strictly greater, so on a tie the earlier profession keeps the badge: Evader and Dodger
        // both at 0.5 show Eva.
        if (weight > 0 && weight > best_defense) {
            best_defense = weight;
            best_index = i;
        }
    }
    if (best_index < DEFENSE_PROFESSIONS.size()) {
        badges.push_back(Badge{"defense", weight_level(best_defense),
                               std::string(DEFENSE_SHORT_LABELS[best_index]), best_defense});
    }
    return badges;
}

}  // namespace vardant::skills
