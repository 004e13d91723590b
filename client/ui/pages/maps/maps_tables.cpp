/*
 * Defines the planet groups of the pickers and the layer toggles, and turns a row of on/off states
 * into the set of location types to show. The string views point at literals, so they stay valid
 * for the whole run.
 */
#include "client/ui/pages/maps/maps_tables.h"

namespace vardant::ui::maps {

// Each planet entry is the shown name, then the slug.
const std::vector<PlanetGroup> PLANET_GROUPS{
    {"Calypso",
     {{"Calypso", "calypso"},
      {"Setesh", "setesh"},
      {"ARIS", "aris"},
      {"Crystal Palace", "crystalpalace"},
      {"Asteroid F.O.M.A", "asteroidfoma"}}},
    {"Arkadia",
     {{"Arkadia", "arkadia"},
      {"Arkadia Underground", "arkadiaunderground"},
      {"Arkadia Moon", "arkadiamoon"}}},
    {"Cyrene", {{"Cyrene", "cyrene"}}},
    {"Rocktropia",
     {{"ROCKtropia", "rocktropia"},
      {"HELL", "hell"},
      {"Hunt the THING", "huntthething"},
      {"Secret Island", "secretisland"}}},
    {"Next Island", {{"Next Island", "nextisland"}, {"Ancient Greece", "ancientgreece"}}},
    {"Toulan", {{"Toulan", "toulan"}}},
    {"Monria", {{"Monria", "monria"}, {"DSEC9", "dsec9"}}},
    {"Space", {{"Space", "space"}}},
};

// The order ties each entry to its button and to its place in the on/off lists, so moving one
// moves its meaning there too.
const std::vector<LayerDef> LAYER_DEFS{
    {"TP", "#00FFFF", {"Teleporter"}, true},
    {"LA", "#4ade80", {"LandArea"}, true},
    {"MA", "#facc15", {"MobArea", "Creature"}, false},
    {"PVP", "#ef4444", {"PvpArea", "PvpLootArea"}, false},
    {"OTH", "#a78bfa", {"ZoneArea", "EventArea", "OtherArea", "OtherLocation", "WaveEventArea"}, false},
};

// With the start states only TP and LA are on, which gives {"LandArea", "Teleporter"}. States
// beyond the last layer are ignored.
std::set<std::string> visible_types(const std::vector<bool>& layer_on) {
    std::set<std::string> types;
    for (size_t i = 0; i < LAYER_DEFS.size() && i < layer_on.size(); ++i) {
        if (!layer_on[i]) continue;
        for (const std::string_view type : LAYER_DEFS[i].types) types.emplace(type);
    }
    return types;
}

std::vector<bool> layers_on_at_start() {
    std::vector<bool> on;
    for (const LayerDef& layer : LAYER_DEFS) on.push_back(layer.on_at_start);
    return on;
}

}  // namespace vardant::ui::maps
