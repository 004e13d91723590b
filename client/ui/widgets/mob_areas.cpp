#include "client/ui/widgets/mob_areas.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "client/ui/widgets/fuzzy_score.h"
#include "client/ui/widgets/location_record.h"

namespace vardant::ui {

namespace {

constexpr std::array<Rgb, 6> BAND_COLORS{Rgb{100, 230, 50}, Rgb{200, 230, 0}, Rgb{255, 200, 0},
                                         Rgb{255, 120, 0},  Rgb{255, 50, 30}, BOSS_COLOR};
constexpr std::array<double, 4> BAND_UPPER_BOUNDS{5, 15, 35, 70};

const Json& maturities_of(const Json& loc) {
    static const Json none = Json::array();
    const Json* list = json_member(loc, "Maturities");
    return list != nullptr && list->is_array() ? *list : none;
}

const Json& object_or_empty(const Json* value) {
    static const Json empty = Json::object();
    return value != nullptr && value->is_object() ? *value : empty;
}

bool is_true(const Json* value) {
    if (value == nullptr) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    return false;
}

const Json& maturity_properties(const Json& entry) {
    return object_or_empty(json_member(object_or_empty(json_member(entry, "Maturity")), "Properties"));
}

}  // namespace

std::vector<std::string> _parse_mob_area_name(std::string_view name) {
    std::vector<std::string> mobs;
    size_t start = 0;
    while (start <= name.size()) {
        size_t comma = name.find(',', start);
        if (comma == std::string_view::npos) comma = name.size();
        const std::string_view piece = strip_white_space(name.substr(start, comma - start));
        if (!piece.empty()) {
            const size_t dash = piece.find(" - ");
            mobs.emplace_back(dash == std::string_view::npos ? piece : strip_white_space(piece.substr(0, dash)));
        }
        start = comma + 1;
    }
    return mobs;
}

std::string _mob_area_display_name(const Json& loc) {
    const auto name = json_text(loc, "Name");
    const std::vector<std::string> mobs = _parse_mob_area_name(name.value_or(std::string()));
    if (mobs.empty()) return name.value_or("Unknown");
    std::string joined;
    for (const std::string& mob : mobs) {
        if (!joined.empty()) joined += ", ";
        joined += mob;
    }
    return joined;
}

std::string _format_maturity_range(const std::vector<MaturityEntry>& sorted_mats) {
    if (sorted_mats.empty()) return {};
    if (sorted_mats.size() == 1) return sorted_mats.front().name;
    std::vector<std::string> pieces;
    size_t run_start = 0;
    for (size_t i = 1; i <= sorted_mats.size(); ++i) {
        if (i < sorted_mats.size() && sorted_mats[i].boss == sorted_mats[run_start].boss) continue;
        if (i - run_start >= 3) {
            pieces.push_back(sorted_mats[run_start].name + "-" + sorted_mats[i - 1].name);
        } else {
            for (size_t j = run_start; j < i; ++j) pieces.push_back(sorted_mats[j].name);
        }
        run_start = i;
    }
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += ", ";
        text += piece;
    }
    return text;
}

std::vector<MobMaturities> _format_mob_area_maturities(const Json& loc) {
    std::vector<std::pair<std::string, std::vector<MaturityEntry>>> groups;
    for (const Json& entry : maturities_of(loc)) {
        const Json& maturity = object_or_empty(json_member(entry, "Maturity"));
        const std::string mob =
            json_text(object_or_empty(json_member(maturity, "Mob")), "Name").value_or("Unknown");
        const Json& properties = maturity_properties(entry);
        MaturityEntry item;
        item.name = json_text(maturity, "Name").value_or(std::string());
        item.level = json_number(properties, "Level");
        // A null health counts as none, so it sorts like an absent one.
        item.health = json_number(properties, "Health").value_or(0.0);
        item.boss = is_true(json_member(properties, "Boss"));
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == mob; });
        if (group == groups.end()) group = groups.insert(groups.end(), {mob, {}});
        group->second.push_back(std::move(item));
    }
    std::vector<MobMaturities> result;
    for (auto& [mob, entries] : groups) {
        std::stable_sort(entries.begin(), entries.end(), [](const MaturityEntry& a, const MaturityEntry& b) {
            if (a.level.has_value() != b.level.has_value()) return a.level.has_value();
            if (a.level && *a.level != *b.level) return *a.level < *b.level;
            return a.health < b.health;
        });
        result.push_back({mob, _format_maturity_range(entries)});
    }
    return result;
}

std::optional<MobDifficulty> _mob_area_difficulty(const Json& loc) {
    const Json& entries = maturities_of(loc);
    if (entries.empty()) return std::nullopt;
    size_t bosses = 0;
    double level_sum = 0;
    size_t levels = 0;
    for (const Json& entry : entries) {
        const Json& properties = maturity_properties(entry);
        if (is_true(json_member(properties, "Boss"))) ++bosses;
        if (const auto level = json_number(properties, "Level")) {
            level_sum += *level;
            ++levels;
        }
    }
    if (bosses == entries.size()) return MobDifficulty{5, std::string(DIFFICULTY_LABELS[5])};
    if (levels == 0) return std::nullopt;
    const double mean = level_sum / static_cast<double>(levels);
    int band = 0;
    while (band < 4 && mean > BAND_UPPER_BOUNDS[band]) ++band;
    return MobDifficulty{band, std::string(DIFFICULTY_LABELS[band])};
}

Rgb _difficulty_color(int band) { return BAND_COLORS[std::clamp(band, 0, 5)]; }

void _precompute_mob_area_data(Json& locations) {
    if (!locations.is_array()) return;
    for (Json& loc : locations) {
        if (!loc.is_object() || location_type(loc) != "MobArea") continue;
        loc["_mob_display_name"] = _mob_area_display_name(loc);
        const auto difficulty = _mob_area_difficulty(loc);
        if (difficulty) {
            const Rgb color = _difficulty_color(difficulty->band);
            loc["_mob_difficulty"] = Json::array({difficulty->band, difficulty->label});
            loc["_mob_color"] = Json::array({color.r, color.g, color.b});
        } else {
            loc["_mob_difficulty"] = nullptr;
            loc["_mob_color"] = nullptr;
        }
    }
}

}  // namespace vardant::ui
