/*
 * Builds JSON records from a random engine local to the call, so two calls share no state and the
 * seed alone decides the values. Names, ids and the alternating flags come from the loop index,
 * the rest from draws. The draws run in a fixed order, braced lists being evaluated left to right,
 * so adding or moving one changes the values after it for the same seed.
 */
#include "tests/data/wiki_record_generator.h"

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "client/data/wiki_derived.h"

namespace vardant::test {

namespace {

double tenths(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low * 10, high * 10)(random) / 10.0;
}

}  // namespace

Json generate_weapons(int count, uint32_t seed) {
    std::mt19937 random(seed);
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json damage = Json::object();
        // Both draws can hit the same type; the second amount then replaces the first, so a weapon
        // has one or two damage types.
        for (int t = 0; t < 2; ++t) {
            const auto type = data::DAMAGE_TYPES[std::uniform_int_distribution<size_t>(0, 8)(random)];
            damage[std::string(type)] = std::uniform_int_distribution<int>(1, 40)(random);
        }
        // Drawn ahead of the record because MinTT is derived from it: 50.0 gives 2.5.
        const double max_tt = tenths(random, 1, 500);
        list.push_back(Json{{"Id", 100000 + i},
                            {"Name", "Generated Weapon " + std::to_string(i)},
                            {"Type", "Weapon"},
                            {"Properties",
                             {{"Class", i % 2 ? "Ranged" : "Melee"},
                              {"Type", "Rifle"},
                              {"UsesPerMinute", std::uniform_int_distribution<int>(10, 90)(random)},
                              {"Range", std::uniform_int_distribution<int>(2, 100)(random)},
                              {"Weight", tenths(random, 0, 10)},
                              {"Damage", damage},
                              {"Economy",
                               {{"Efficiency", tenths(random, 10, 80)},
                                {"MaxTT", max_tt},
                                {"MinTT", max_tt / 20},
                                {"Decay", tenths(random, 0, 20)},
                                {"AmmoBurn", std::uniform_int_distribution<int>(0, 400)(random)}}},
                              {"Skill",
                               {{"IsSiB", i % 3 == 0},
                                {"Hit", {{"LearningIntervalStart", 1}, {"LearningIntervalEnd", 20}}},
                                {"Dmg", {{"LearningIntervalStart", 2}, {"LearningIntervalEnd", 30}}}}}}}});
    }
    return list;
}

Json generate_materials(int count, uint32_t seed) {
    std::mt19937 random(seed);
    static const char* const types[] = {"Ore", "Enmatter", "Animal Hide", "Refined Ore", "Liquid"};
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // Ids start at 200000, clear of the weapons' ids for lists of up to 100000 weapons. MaxTT
        // ends up between 0 and 1: a draw of 37.5 becomes 0.375.
        list.push_back(Json{{"Id", 200000 + i},
                            {"Name", "Generated Material " + std::to_string(i)},
                            {"Type", "Material"},
                            {"Properties",
                             {{"Type", types[std::uniform_int_distribution<int>(0, 4)(random)]},
                              {"Weight", tenths(random, 0, 5)},
                              {"Economy", {{"MaxTT", tenths(random, 0, 100) / 100}}}}}});
    }
    return list;
}

}  // namespace vardant::test
