#pragma once
// The payloads of the hunt events: fresh JSON copies built when published,
// so receivers on other threads never hold the live records. Keys keep the
// order the hunt page reads them in; reals stay reals and counts integers.
#include "client/core/json.h"
#include "client/hunt/hunt_records.h"

namespace vardant::hunt {

// "hunt_encounter_ended": "loot_total_ped" is the effective loot, while
// "loot_items" lists every line with its flags.
Json to_dict(const MobEncounter& encounter);
// "hunt_started" and "hunt_ended".
Json to_dict(const Hunt& hunt);
// "hunt_session_updated".
Json to_summary(const HuntSession& session);

}  // namespace vardant::hunt
