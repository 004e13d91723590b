#pragma once
// The hunt events' records built from the tracker's live records, and their
// JSON forms: the text the hunt harness prints and its recorded lines hold.
// Keys keep the order the hunt page reads them in; reals stay reals and counts
// integers. The readers take that form back; a member missing or of another
// type reads as zero, false, empty or none (a loot line's "is_in_loot_table"
// as true, a target report's confidence and source as the record's).
#include <functional>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/hunt/hunt_events.h"
#include "client/hunt/hunt_records.h"

namespace vardant {
class EventBus;
class Subscription;
}  // namespace vardant

namespace vardant::hunt {

HuntSummary to_summary(const Hunt& hunt);
SessionSummary to_summary(const HuntSession& session);
OpenEncounterSummary to_open_summary(const MobEncounter& encounter);

// "loot_total_ped" is the effective loot, while "loot_items" lists every line
// with its flags.
Json to_dict(const MobEncounter& encounter);
Json to_dict(const HuntSummary& hunt);
Json to_dict(const SessionSummary& session);
// Only the members that are set.
Json to_dict(const HuntSessionStart& start);
// "session_id" null when none.
Json to_dict(const HuntSessionRef& session);
Json to_dict(const EncounterStarted& started);
Json to_dict(const HuntSplit& split);
Json to_dict(const SessionAutoTimeout& timeout);
Json to_dict(const MobTargetReport& report);
Json to_dict(const ToolReport& report);
// A JSON list.
Json to_dict(const OpenEncounterList& open);

// The loot total read back into the raw total: the lines, when there are
// some, give the effective one again.
MobEncounter encounter_from_dict(const Json& dict);
HuntSummary hunt_from_dict(const Json& dict);
SessionSummary session_from_dict(const Json& dict);
HuntSessionStart session_start_from_dict(const Json& dict);
HuntSessionRef session_ref_from_dict(const Json& dict);
EncounterStarted encounter_started_from_dict(const Json& dict);
HuntSplit split_from_dict(const Json& dict);
SessionAutoTimeout auto_timeout_from_dict(const Json& dict);
// A plain JSON string reads as the mob's name.
MobTargetReport target_from_dict(const Json& dict);

// Publishes a recorded line's payload as the record of the hunt event
// `event_name` (one the tracker publishes, or a target report); false, and
// nothing published, for another name.
bool publish_recorded(EventBus& bus, std::string_view event_name, const Json& payload);

// Subscribes to every event the tracker publishes and hands each record's
// JSON form, with the event's name, to `record` on the publishing thread.
using RecordedEvent = std::function<void(std::string_view event_name, Json payload)>;
std::vector<Subscription> subscribe_recorded(EventBus& bus, const RecordedEvent& record);

}  // namespace vardant::hunt
