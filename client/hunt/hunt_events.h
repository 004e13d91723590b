#pragma once
// The hunt events and their records. The tracker publishes fresh copies, so
// receivers on other threads never hold its live records; an encounter
// travels as a copy of the MobEncounter itself, a hunt and a session as their
// figures. The hunt page and the other callers publish the requests at the
// end (start, stop, end the hunt, the target and tool reports). Their JSON
// forms are in hunt_payloads.h. Every member has an initialiser, so a record
// names only the members it sets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/hunt/hunt_records.h"
#include "client/hunt/hunt_time.h"

namespace vardant::hunt {

// "hunt_session_started": the tracker announces its new session with the id;
// published by anyone else it asks for a session with what is set.
struct HuntSessionStart {
    std::optional<std::string> session_id{};
    std::optional<std::string> primary_mob{};
    std::optional<std::string> loadout_id{};
};

// The session an event is about: "hunt_session_stopped", "hunt_end_requested"
// (both asked of the tracker; none when the asker knows no session) and
// "session_loadout_updated".
struct HuntSessionRef {
    std::optional<std::string> session_id{};
};

// "hunt_encounter_started": the target report that named the new encounter.
struct EncounterStarted {
    std::string mob_name{};
    std::string source{};
};

// The figures of one hunt ("hunt_started", "hunt_ended" and the session's list).
struct HuntSummary {
    std::string id{};
    std::string session_id{};
    std::optional<std::string> primary_mob{};
    std::optional<std::string> location_label{};
    HuntTime start_time{};
    std::optional<HuntTime> end_time{};
    int64_t kill_count = 0;
    int64_t death_count = 0;
    double damage_dealt = 0;
    double damage_taken = 0;
    double loot_total = 0;  // effective loot
    double cost = 0;
    std::optional<double> return_pct{};
    int64_t global_count = 0;
    int64_t hof_count = 0;
};

// "hunt_session_updated": the running session's totals and its hunts.
struct SessionSummary {
    std::string session_id{};
    int64_t kills = 0;
    int64_t deaths = 0;
    double damage_dealt = 0;
    double damage_taken = 0;
    double loot_total = 0;
    double total_cost = 0;
    int64_t hunt_count = 0;
    std::vector<HuntSummary> hunts{};  // in start order
};

// "hunt_split": why a new hunt began and the mobs before and after.
struct HuntSplit {
    std::string reason{};
    std::optional<std::string> old_mob{};
    std::optional<std::string> new_mob{};
};

// "session_auto_timeout": the session ended after this long without activity.
struct SessionAutoTimeout {
    std::string session_id{};
    double inactivity_seconds = 0;
};

// "mob_target_changed": the mob the player targets, as a screen reading or the
// user reports it.
struct MobTargetReport {
    std::string mob_name{};
    double confidence = 1.0;
    std::string source = "ocr";
};

// "active_tool_changed": the tool in the player's hands; empty when none.
struct ToolReport {
    std::string tool_name{};
};

// One encounter of "open_encounter_updated": ended without a kill, waiting to
// be merged or abandoned.
struct OpenEncounterSummary {
    std::string id{};
    std::string mob_name{};
    double cost = 0;
    double damage_dealt = 0;
    int64_t death_count = 0;
    HuntTime start_time{};
    std::optional<HuntTime> end_time{};
};

// Every open encounter, in the order they opened.
using OpenEncounterList = std::vector<OpenEncounterSummary>;

inline constexpr Event<HuntSessionStart> hunt_session_started_event{EVENT_HUNT_SESSION_STARTED};
inline constexpr Event<HuntSessionRef> hunt_session_stopped_event{EVENT_HUNT_SESSION_STOPPED};
inline constexpr Event<EncounterStarted> hunt_encounter_started_event{EVENT_HUNT_ENCOUNTER_STARTED};
inline constexpr Event<MobEncounter> hunt_encounter_ended_event{EVENT_HUNT_ENCOUNTER_ENDED};
inline constexpr Event<SessionSummary> hunt_session_updated_event{EVENT_HUNT_SESSION_UPDATED};
inline constexpr Event<HuntSummary> hunt_started_event{EVENT_HUNT_STARTED};
inline constexpr Event<HuntSummary> hunt_ended_event{EVENT_HUNT_ENDED};
inline constexpr Event<HuntSplit> hunt_split_event{EVENT_HUNT_SPLIT};
inline constexpr Event<SessionAutoTimeout> session_auto_timeout_event{EVENT_SESSION_AUTO_TIMEOUT};
inline constexpr Event<MobTargetReport> mob_target_changed_event{EVENT_MOB_TARGET_CHANGED};
inline constexpr Event<ToolReport> active_tool_changed_event{EVENT_ACTIVE_TOOL_CHANGED};
inline constexpr Event<HuntSessionRef> hunt_end_requested_event{EVENT_HUNT_END_REQUESTED};
inline constexpr Event<OpenEncounterList> open_encounter_updated_event{EVENT_OPEN_ENCOUNTER_UPDATED};
inline constexpr Event<HuntSessionRef> session_loadout_updated_event{EVENT_SESSION_LOADOUT_UPDATED};

}  // namespace vardant::hunt
