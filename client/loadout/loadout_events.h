#pragma once
// The active loadout for hunting, as the loadout page publishes it whenever a
// loadout is set active or the active one is recalculated.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"
#include "client/loadout/loadout_stats.h"

namespace vardant::loadout {

struct ActiveLoadoutChanged {
    Json loadout;
    // Gear.Weapon.Name stripped; empty when none.
    std::string weapon_name;
    // Nothing when the page has no calculator or the evaluation failed.
    std::optional<LoadoutStats> stats;
};

inline constexpr Event<ActiveLoadoutChanged> active_loadout_changed_event{EVENT_ACTIVE_LOADOUT_CHANGED};

}  // namespace vardant::loadout
