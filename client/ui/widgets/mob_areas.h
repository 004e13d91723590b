#pragma once
// Analysis of mob areas and creature spawns: which mobs live there, which
// maturities, how hard the area is and the colour it is drawn in. The map
// views and the item detail overlay read the same results. Pure and safe on
// any thread; no function fails on a missing or mistyped field.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/data/wiki_mobs.h"

namespace vardant::ui {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb BOSS_COLOR{180, 80, 220};

struct MobDifficulty {
    int band = 0;
    std::string label;
    friend bool operator==(const MobDifficulty&, const MobDifficulty&) = default;
};

using data::MaturityEntry;

struct MobMaturities {
    std::string mob;
    std::string display;
    friend bool operator==(const MobMaturities&, const MobMaturities&) = default;
};

using data::parse_mob_area_name;
// The mob names joined with ", "; else `Name`; else "Unknown".
std::string mob_area_display_name(const Json& loc);
// The `Maturities` grouped per mob (in order of first appearance), each
// mob's maturities ordered by level (absent last), then health.
std::vector<MobMaturities> format_mob_area_maturities(const Json& loc);
using data::format_maturity_range;
// Nothing without maturities, or when no level is known and not every
// maturity is a boss.
std::optional<MobDifficulty> mob_area_difficulty(const Json& loc);
// A band outside 0-5 is taken as the nearest band.
Rgb difficulty_color(int band);
// Writes `_mob_display_name`, `_mob_difficulty` ([band, label] or null) and
// `_mob_color` ([r, g, b] or null) into every record of type "MobArea" of the
// array; other records are not touched.
void precompute_mob_area_data(Json& locations);

}  // namespace vardant::ui
