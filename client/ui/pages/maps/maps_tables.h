#pragma once
// The fixed tables of the two map views: the planets of the planet pickers
// and the five layer toggles.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::ui::maps {

struct PlanetEntry {
    std::string_view Name;
    // Also the file name of the planet's map picture.
    std::string_view slug;
};

struct PlanetGroup {
    std::string_view name;
    std::vector<PlanetEntry> planets;
};

// 8 groups with 19 planets, in picker order.
extern const std::vector<PlanetGroup> PLANET_GROUPS;
// Every picker starts on this planet.
inline constexpr std::string_view DEFAULT_PLANET_SLUG = "calypso";

struct LayerDef {
    std::string_view label;
    std::string_view color;
    // Location types, plus the canvas's pseudo-types "OtherArea" and "OtherLocation".
    std::vector<std::string_view> types;
    bool on_at_start = false;
};

// "TP", "LA", "MA", "PVP", "OTH", in this order.
extern const std::vector<LayerDef> LAYER_DEFS;

// The union of the types of the layers that are on (`layer_on` follows
// LAYER_DEFS; missing entries count as off).
std::set<std::string> visible_types(const std::vector<bool>& layer_on);
// The layers' start states, in LAYER_DEFS order.
std::vector<bool> layers_on_at_start();

inline constexpr size_t MAX_SEARCH_RESULTS = 20;

}  // namespace vardant::ui::maps
