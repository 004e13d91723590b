/*
 * Turns the JSON of a mob area into what the interface shows: a display name, a maturity range per
 * mob, and a difficulty band with its colour. The data helpers do the parsing, sorting and rating,
 * while the functions here group and shape their results. precompute_mob_area_data runs the name,
 * difficulty and colour steps over a whole location array and stores the results in the records
 * themselves.
 */
#include "client/ui/widgets/mob_areas.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "client/ui/widgets/fuzzy_score.h"
#include "client/ui/widgets/location_record.h"

namespace vardant::ui {

namespace {

constexpr std::array<Rgb, 6> BAND_COLORS{Rgb{100, 230, 50}, Rgb{200, 230, 0}, Rgb{255, 200, 0},
                                         Rgb{255, 120, 0},  Rgb{255, 50, 30}, BOSS_COLOR};

// Returns a reference, so the fallback is a static that outlives the call; a missing or mistyped
// list then simply loops zero times.
const Json& maturities_of(const Json& loc) {
    static const Json none = Json::array();
    const Json* list = find_member(loc, "Maturities");
    return list != nullptr && list->is_array() ? *list : none;
}

const Json& object_or_empty(const Json* value) {
    static const Json empty = Json::object();
    return value != nullptr && value->is_object() ? *value : empty;
}

}  // namespace

std::string mob_area_display_name(const Json& loc) {
    const auto name = optional_string_member(loc, "Name");
    const std::vector<std::string> mobs = parse_mob_area_name(name.value_or(std::string()));
    // A name that yields no mobs is shown as it stands; "Unknown" appears only when the lookup
    // gave no string at all.
    if (mobs.empty()) return name.value_or("Unknown");
    std::string joined;
    for (const std::string& mob : mobs) {
        if (!joined.empty()) joined += ", ";
        joined += mob;
    }
    return joined;
}

std::vector<MobMaturities> format_mob_area_maturities(const Json& loc) {
    std::vector<std::pair<std::string, std::vector<MaturityEntry>>> groups;
    for (const Json& entry : maturities_of(loc)) {
        const Json& maturity = object_or_empty(find_member(entry, "Maturity"));
        const std::string mob =
            optional_string_member(object_or_empty(find_member(maturity, "Mob")), "Name").value_or("Unknown");
        MaturityEntry item = data::spawn_maturity_entry(entry);
        // A linear search over a vector keeps the mobs in order of first appearance, which a map
        // keyed by name would lose.
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == mob; });
        if (group == groups.end()) group = groups.insert(groups.end(), {mob, {}});
        group->second.push_back(std::move(item));
    }
    std::vector<MobMaturities> result;
    for (auto& [mob, entries] : groups) {
        data::sort_maturity_entries(entries);
        result.push_back({mob, format_maturity_range(entries)});
    }
    return result;
}

std::optional<MobDifficulty> mob_area_difficulty(const Json& loc) {
    auto difficulty = data::spawn_difficulty(loc);
    if (!difficulty) return std::nullopt;
    return MobDifficulty{difficulty->first, std::move(difficulty->second)};
}

// Band 7 takes index 5, the boss colour, and band -1 takes index 0.
Rgb difficulty_color(int band) { return BAND_COLORS[std::clamp(band, 0, 5)]; }

void precompute_mob_area_data(Json& locations) {
    if (!locations.is_array()) return;
    for (Json& loc : locations) {
        if (!loc.is_object() || location_type(loc) != "MobArea") continue;
        loc["_mob_display_name"] = mob_area_display_name(loc);
        const auto difficulty = mob_area_difficulty(loc);
        if (difficulty) {
            const Rgb color = difficulty_color(difficulty->band);
            loc["_mob_difficulty"] = Json::array({difficulty->band, difficulty->label});
            loc["_mob_color"] = Json::array({color.r, color.g, color.b});
        } else {
            // Null overwrites what an earlier run may have left, so a record without a difficulty
            // keeps no stale band or colour.
            loc["_mob_difficulty"] = nullptr;
            loc["_mob_color"] = nullptr;
        }
    }
}

}  // namespace vardant::ui
