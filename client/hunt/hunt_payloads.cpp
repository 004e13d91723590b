/*
 * Converts hunt records to JSON and back, and connects both directions to the event bus.
 * to_summary() reduces live hunts and sessions to plain figures, the to_dict() overloads write
 * records as JSON, and the *_from_dict() readers rebuild them, replacing members that are missing
 * or of the wrong type with defaults. subscribe_recorded() passes published events to a callback
 * as name and JSON, and publish_recorded() takes such a pair and publishes the typed event again.
 * A key is spelled out separately in writer and reader, so a renamed one must change in both.
 */
#include "client/hunt/hunt_payloads.h"

#include <functional>
#include <map>
#include <string>

#include "client/core/event_bus.h"

namespace vardant::hunt {

namespace {

// Writes an unset value as an explicit null, so the key is present either way;
// optional_string_at() turns that null back into an unset value.
template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json time_or_null(const std::optional<HuntTime>& t) { return t ? Json(hunt_time_text(*t)) : Json(nullptr); }

Json loot_item_dict(const EncounterLootItem& item) {
    Json out = Json::object();
    out["item_name"] = item.item_name;
    out["quantity"] = item.quantity;
    out["value_ped"] = item.value_ped;
    out["is_blacklisted"] = item.is_blacklisted;
    out["is_refining_output"] = item.is_refining_output;
    out["is_in_loot_table"] = item.is_in_loot_table;
    return out;
}

// ---- Readers: a member of another type reads as the fallback ----

double real_at(const Json& dict, const char* key, double fallback = 0) {
    // An absent member, a null and a number stored as text all give the fallback.
    const Json* value = find_member(dict, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

// Goes through a double, so a count recorded as 12.0 reads as 12 and 3.9 is cut to 3. Whole
// numbers are exact up to 2^53.
int64_t count_at(const Json& dict, const char* key) { return static_cast<int64_t>(real_at(dict, key)); }

bool flag_at(const Json& dict, const char* key, bool fallback) {
    // Only a JSON boolean counts; a 1 or the text "true" gives the fallback.
    const Json* value = find_member(dict, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::optional<std::string> optional_string_at(const Json& dict, const char* key) {
    const Json* value = find_member(dict, key);
    // An empty string is still a value here; only a missing member or one of another type reads as
    // unset.
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<HuntTime> time_at(const Json& dict, const char* key) {
    // Text that does not parse gives no time. Start times, which are not optional in the records,
    // then become HuntTime{}, while end times stay unset.
    return parse_hunt_time(string_member(dict, key));
}

EncounterLootItem loot_item_from_dict(const Json& dict) {
    EncounterLootItem item;
    item.item_name = string_member(dict, "item_name");
    item.quantity = count_at(dict, "quantity");
    item.value_ped = real_at(dict, "value_ped");
    item.is_blacklisted = flag_at(dict, "is_blacklisted", false);
    item.is_refining_output = flag_at(dict, "is_refining_output", false);
    // This flag falls back to true, unlike the two above, so an item recorded without it counts as
    // part of the loot table.
    item.is_in_loot_table = flag_at(dict, "is_in_loot_table", true);
    return item;
}

}  // namespace

// The totals are computed by the hunt at the moment of the call and stored as plain values, so the
// summary does not follow encounters added later.
HuntSummary to_summary(const Hunt& hunt) {
    HuntSummary out;
    out.id = hunt.id;
    out.session_id = hunt.session_id;
    out.primary_mob = hunt.primary_mob;
    out.location_label = hunt.location_label;
    out.start_time = hunt.start_time;
    out.end_time = hunt.end_time;
    out.kill_count = hunt.kill_count();
    out.death_count = hunt.death_count();
    out.damage_dealt = hunt.total_damage_dealt();
    out.damage_taken = hunt.total_damage_taken();
    out.loot_total = hunt.total_loot();
    out.cost = hunt.total_cost();
    out.return_pct = hunt.return_pct();
    out.global_count = hunt.global_count();
    out.hof_count = hunt.hof_count();
    return out;
}

SessionSummary to_summary(const HuntSession& session) {
    SessionSummary out;
    out.session_id = session.id;
    out.kills = session.kill_count();
    out.deaths = session.death_count();
    out.damage_dealt = session.total_damage_dealt();
    out.damage_taken = session.total_damage_taken();
    out.loot_total = session.total_loot();
    out.total_cost = session.total_cost();
    out.hunt_count = static_cast<int64_t>(session.hunts.size());
    // Each pointer is dereferenced unchecked, so the session's list must not hold a null hunt. The
    // summaries keep the order of that list.
    for (const auto& hunt : session.hunts) out.hunts.push_back(to_summary(*hunt));
    return out;
}

OpenEncounterSummary to_open_summary(const MobEncounter& e) {
    // Filled by position, so the values must follow the member order of OpenEncounterSummary. Cost
    // and damage are both doubles, and swapping them would still compile.
    return {e.id, e.mob_name, e.cost, e.damage_dealt, e.death_count, e.start_time, e.end_time};
}

Json to_dict(const MobEncounter& e) {
    Json out = Json::object();
    out["id"] = e.id;
    out["session_id"] = e.session_id;
    out["hunt_id"] = or_null(e.hunt_id);
    out["mob_name"] = e.mob_name;
    out["mob_name_source"] = e.mob_name_source;
    out["start_time"] = hunt_time_text(e.start_time);
    out["end_time"] = time_or_null(e.end_time);
    out["damage_dealt"] = e.damage_dealt;
    out["damage_taken"] = e.damage_taken;
    out["heals_received"] = e.heals_received;
    out["shots_fired"] = e.shots_fired;
    out["critical_hits"] = e.critical_hits;
    // The effective loot is written under this key, not the raw field of the same name.
    // encounter_from_dict() stores it in loot_total_ped, so a record that was written and read
    // back carries the effective figure there.
    out["loot_total_ped"] = e.effective_loot_ped();
    Json items = Json::array();
    for (const auto& item : e.loot_items) items.push_back(loot_item_dict(item));
    out["loot_items"] = std::move(items);
    out["cost"] = e.cost;
    out["confidence"] = e.confidence;
    out["is_global"] = e.is_global;
    out["is_hof"] = e.is_hof;
    // The list of tools becomes an object keyed by tool name, with shorter keys than the record's
    // members. It relies on each tool having one entry: of two with the same name, the later would
    // replace the earlier.
    Json tools = Json::object();
    for (const auto& tool : e.tool_stats) {
        Json entry = Json::object();
        entry["shots"] = tool.shots_fired;
        entry["damage"] = tool.damage_dealt;
        entry["crits"] = tool.critical_hits;
        tools[tool.tool_name] = std::move(entry);
    }
    out["tool_stats"] = std::move(tools);
    out["outcome"] = e.outcome;
    out["death_count"] = e.death_count;
    out["killed_by_mob"] = or_null(e.killed_by_mob);
    out["is_open_ended"] = e.is_open_ended;
    out["merged_into"] = or_null(e.merged_into);
    out["merged_from"] = e.merged_from;
    return out;
}

Json to_dict(const HuntSummary& hunt) {
    Json out = Json::object();
    out["id"] = hunt.id;
    out["session_id"] = hunt.session_id;
    out["primary_mob"] = or_null(hunt.primary_mob);
    out["location_label"] = or_null(hunt.location_label);
    out["start_time"] = hunt_time_text(hunt.start_time);
    out["end_time"] = time_or_null(hunt.end_time);
    out["kill_count"] = hunt.kill_count;
    out["death_count"] = hunt.death_count;
    out["damage_dealt"] = hunt.damage_dealt;
    out["damage_taken"] = hunt.damage_taken;
    out["loot_total"] = hunt.loot_total;
    out["cost"] = hunt.cost;
    // Null means that there is no percentage, which is not the same as a return of 0.
    out["return_pct"] = or_null(hunt.return_pct);
    out["global_count"] = hunt.global_count;
    out["hof_count"] = hunt.hof_count;
    return out;
}

Json to_dict(const SessionSummary& session) {
    Json out = Json::object();
    out["session_id"] = session.session_id;
    out["kills"] = session.kills;
    out["deaths"] = session.deaths;
    out["damage_dealt"] = session.damage_dealt;
    out["damage_taken"] = session.damage_taken;
    out["loot_total"] = session.loot_total;
    out["total_cost"] = session.total_cost;
    out["hunt_count"] = session.hunt_count;
    Json hunts = Json::array();
    // Each hunt is written by the HuntSummary overload, so it has the same form here as in the
    // hunt events, and hunt_from_dict() reads both.
    for (const auto& hunt : session.hunts) hunts.push_back(to_dict(hunt));
    out["hunts"] = std::move(hunts);
    return out;
}

// Unset members are left out here instead of being written as null. session_start_from_dict()
// reads both forms as unset.
Json to_dict(const HuntSessionStart& start) {
    Json out = Json::object();
    if (start.session_id) out["session_id"] = *start.session_id;
    if (start.primary_mob) out["primary_mob"] = *start.primary_mob;
    if (start.loadout_id) out["loadout_id"] = *start.loadout_id;
    return out;
}

Json to_dict(const HuntSessionRef& session) { return Json{{"session_id", or_null(session.session_id)}}; }

Json to_dict(const EncounterStarted& started) {
    return Json{{"mob_name", started.mob_name}, {"source", started.source}};
}

Json to_dict(const HuntSplit& split) {
    Json out = Json::object();
    out["reason"] = split.reason;
    out["old_mob"] = or_null(split.old_mob);
    out["new_mob"] = or_null(split.new_mob);
    return out;
}

Json to_dict(const SessionAutoTimeout& timeout) {
    return Json{{"session_id", timeout.session_id}, {"inactivity_seconds", timeout.inactivity_seconds}};
}

Json to_dict(const MobTargetReport& report) {
    return Json{{"mob_name", report.mob_name}, {"confidence", report.confidence}, {"source", report.source}};
}

Json to_dict(const ToolReport& report) { return Json{{"tool_name", report.tool_name}}; }

// The payload is an array at the top level, unlike those of the other overloads, and stays an
// empty array when no encounter is open.
Json to_dict(const OpenEncounterList& open) {
    Json list = Json::array();
    for (const auto& e : open) {
        Json item = Json::object();
        item["id"] = e.id;
        item["mob_name"] = e.mob_name;
        item["cost"] = e.cost;
        item["damage_dealt"] = e.damage_dealt;
        item["death_count"] = e.death_count;
        item["start_time"] = hunt_time_text(e.start_time);
        item["end_time"] = time_or_null(e.end_time);
        list.push_back(std::move(item));
    }
    return list;
}

// Reads the form that to_dict() writes and accepts a partial one: bad members fall back one by
// one, so a single damaged value does not cost the whole encounter.
MobEncounter encounter_from_dict(const Json& dict) {
    MobEncounter e;
    e.id = string_member(dict, "id");
    e.session_id = string_member(dict, "session_id");
    e.hunt_id = optional_string_at(dict, "hunt_id");
    e.mob_name = string_member(dict, "mob_name");
    e.mob_name_source = string_member(dict, "mob_name_source");
    e.start_time = time_at(dict, "start_time").value_or(HuntTime{});
    e.end_time = time_at(dict, "end_time");
    e.damage_dealt = real_at(dict, "damage_dealt");
    e.damage_taken = real_at(dict, "damage_taken");
    e.heals_received = real_at(dict, "heals_received");
    e.shots_fired = count_at(dict, "shots_fired");
    e.critical_hits = count_at(dict, "critical_hits");
    e.loot_total_ped = real_at(dict, "loot_total_ped");
    if (const Json* items = find_member(dict, "loot_items")) {
        for (const auto& item : list_or_empty(*items)) {
            // Entries that are not objects are skipped, so the result may hold fewer items than
            // the recorded array.
            if (item.is_object()) e.loot_items.push_back(loot_item_from_dict(item));
        }
    }
    e.cost = real_at(dict, "cost");
    // A missing confidence reads as 0 here, while a target report without one keeps its default of
    // 1.0.
    e.confidence = real_at(dict, "confidence");
    e.is_global = flag_at(dict, "is_global", false);
    e.is_hof = flag_at(dict, "is_hof", false);
    // Rebuilds the list from the keyed object; any other type leaves the encounter without tool
    // figures.
    if (const Json* tools = find_member(dict, "tool_stats"); tools && tools->is_object()) {
        for (const auto& [name, stats] : tools->items()) {
            e.tool_stats.push_back(
                {name, count_at(stats, "shots"), real_at(stats, "damage"), count_at(stats, "crits")});
        }
    }
    // Without a recorded outcome the record keeps the one MobEncounter starts with.
    if (const auto outcome = optional_string_at(dict, "outcome")) e.outcome = *outcome;
    e.death_count = count_at(dict, "death_count");
    e.killed_by_mob = optional_string_at(dict, "killed_by_mob");
    e.is_open_ended = flag_at(dict, "is_open_ended", false);
    e.merged_into = optional_string_at(dict, "merged_into");
    if (const Json* from = find_member(dict, "merged_from")) {
        for (const auto& id : list_or_empty(*from)) {
            if (id.is_string()) e.merged_from.push_back(id.get<std::string>());
        }
    }
    return e;
}

HuntSummary hunt_from_dict(const Json& dict) {
    HuntSummary hunt;
    hunt.id = string_member(dict, "id");
    hunt.session_id = string_member(dict, "session_id");
    hunt.primary_mob = optional_string_at(dict, "primary_mob");
    hunt.location_label = optional_string_at(dict, "location_label");
    hunt.start_time = time_at(dict, "start_time").value_or(HuntTime{});
    hunt.end_time = time_at(dict, "end_time");
    hunt.kill_count = count_at(dict, "kill_count");
    hunt.death_count = count_at(dict, "death_count");
    hunt.damage_dealt = real_at(dict, "damage_dealt");
    hunt.damage_taken = real_at(dict, "damage_taken");
    hunt.loot_total = real_at(dict, "loot_total");
    hunt.cost = real_at(dict, "cost");
    // Tested by hand because real_at() would turn a null into 0, and a hunt without a percentage
    // would then look like a total loss.
    if (const Json* pct = find_member(dict, "return_pct"); pct && pct->is_number())
        hunt.return_pct = pct->get<double>();
    hunt.global_count = count_at(dict, "global_count");
    hunt.hof_count = count_at(dict, "hof_count");
    return hunt;
}

SessionSummary session_from_dict(const Json& dict) {
    SessionSummary session;
    session.session_id = string_member(dict, "session_id");
    session.kills = count_at(dict, "kills");
    session.deaths = count_at(dict, "deaths");
    session.damage_dealt = real_at(dict, "damage_dealt");
    session.damage_taken = real_at(dict, "damage_taken");
    session.loot_total = real_at(dict, "loot_total");
    session.total_cost = real_at(dict, "total_cost");
    // Taken from its own key, not from the list below, so the two can differ when entries of the
    // list are missing or skipped.
    session.hunt_count = count_at(dict, "hunt_count");
    if (const Json* hunts = find_member(dict, "hunts")) {
        for (const auto& hunt : list_or_empty(*hunts)) {
            if (hunt.is_object()) session.hunts.push_back(hunt_from_dict(hunt));
        }
    }
    return session;
}

HuntSessionStart session_start_from_dict(const Json& dict) {
    // All three members have the same type, so the order must match HuntSessionStart; the compiler
    // would not notice a swap.
    return {optional_string_at(dict, "session_id"), optional_string_at(dict, "primary_mob"),
            optional_string_at(dict, "loadout_id")};
}

HuntSessionRef session_ref_from_dict(const Json& dict) { return {optional_string_at(dict, "session_id")}; }

EncounterStarted encounter_started_from_dict(const Json& dict) {
    return {string_member(dict, "mob_name"), string_member(dict, "source")};
}

HuntSplit split_from_dict(const Json& dict) {
    return {string_member(dict, "reason"), optional_string_at(dict, "old_mob"),
            optional_string_at(dict, "new_mob")};
}

SessionAutoTimeout auto_timeout_from_dict(const Json& dict) {
    return {string_member(dict, "session_id"), real_at(dict, "inactivity_seconds")};
}

MobTargetReport target_from_dict(const Json& dict) {
    MobTargetReport report;
    // A bare string is a report that consists of the mob name alone; confidence and source then
    // keep their defaults of 1.0 and "ocr".
    if (dict.is_string()) {
        report.mob_name = dict.get<std::string>();
        return report;
    }
    report.mob_name = string_member(dict, "mob_name");
    // The record's own default is passed as the fallback, so a missing confidence stays at 1.0
    // instead of dropping to 0.
    report.confidence = real_at(dict, "confidence", report.confidence);
    if (const auto source = optional_string_at(dict, "source")) report.source = *source;
    return report;
}

// The result tells whether the event name is known, not whether anything was published: a known
// name with an unusable payload also returns true.
bool publish_recorded(EventBus& bus, std::string_view event_name, const Json& payload) {
    using Publisher = std::function<void(EventBus&, const Json&)>;
    // Pairs an event with its reader behind one common signature, so events of different payload
    // types fit in one map. The event is captured by reference, which works because the events are
    // constants at namespace scope and last as long as the static map; the reader is copied.
    const auto with = [](const auto& event, auto read) {
        return Publisher([&event, read](EventBus& to, const Json& dict) { to.publish(event, read(dict)); });
    };
    // Built once, on the first call. The transparent comparison lets find() take the string_view
    // without making a string. A new event needs an entry here to be replayed and a line in
    // subscribe_recorded() to be recorded, and the two lists differ: session stops and target
    // changes are only replayed, open encounters and loadout updates only recorded.
    static const std::map<std::string, Publisher, std::less<>> publishers{
        {std::string(EVENT_HUNT_SESSION_STARTED), with(hunt_session_started_event, session_start_from_dict)},
        {std::string(EVENT_HUNT_SESSION_STOPPED), with(hunt_session_stopped_event, session_ref_from_dict)},
        {std::string(EVENT_HUNT_SESSION_UPDATED), with(hunt_session_updated_event, session_from_dict)},
        {std::string(EVENT_HUNT_ENCOUNTER_STARTED),
         with(hunt_encounter_started_event, encounter_started_from_dict)},
        {std::string(EVENT_HUNT_ENCOUNTER_ENDED), with(hunt_encounter_ended_event, encounter_from_dict)},
        {std::string(EVENT_HUNT_STARTED), with(hunt_started_event, hunt_from_dict)},
        {std::string(EVENT_HUNT_ENDED), with(hunt_ended_event, hunt_from_dict)},
        {std::string(EVENT_HUNT_SPLIT), with(hunt_split_event, split_from_dict)},
        {std::string(EVENT_SESSION_AUTO_TIMEOUT), with(session_auto_timeout_event, auto_timeout_from_dict)},
        {std::string(EVENT_MOB_TARGET_CHANGED), with(mob_target_changed_event, target_from_dict)},
    };
    const auto found = publishers.find(event_name);
    if (found == publishers.end()) return false;
    // A recorded payload that is no map has no record.
    const bool target = event_name == EVENT_MOB_TARGET_CHANGED;
    // Only the target change may arrive as a plain string, because target_from_dict() is the one
    // reader that handles it.
    if (payload.is_object() || (target && payload.is_string())) found->second(bus, payload);
    return true;
}

namespace {

// The to_dict() overload is picked by the payload type T, so an event can be recorded only if its
// record has one. The handler holds its own copy of the callback, so the caller's may go away, but
// it refers to the event itself, which must outlive the subscription.
template <class T>
void record_event(std::vector<Subscription>& into, EventBus& bus, const Event<T>& event,
                  const RecordedEvent& record) {
    into.emplace_back(bus, event,
                      [&event, record](const T& payload) { record(event.name, to_dict(payload)); });
}

}  // namespace

// The subscriptions are handed to the caller and kept nowhere else. Since each handler has a
// separate copy of the callback, state shared between events must be reached through a pointer or
// reference inside it.
std::vector<Subscription> subscribe_recorded(EventBus& bus, const RecordedEvent& record) {
    std::vector<Subscription> subscriptions;
    record_event(subscriptions, bus, hunt_session_started_event, record);
    record_event(subscriptions, bus, hunt_encounter_started_event, record);
    record_event(subscriptions, bus, hunt_encounter_ended_event, record);
    record_event(subscriptions, bus, hunt_session_updated_event, record);
    record_event(subscriptions, bus, hunt_started_event, record);
    record_event(subscriptions, bus, hunt_ended_event, record);
    record_event(subscriptions, bus, hunt_split_event, record);
    record_event(subscriptions, bus, session_auto_timeout_event, record);
    record_event(subscriptions, bus, open_encounter_updated_event, record);
    record_event(subscriptions, bus, session_loadout_updated_event, record);
    return subscriptions;
}

}  // namespace vardant::hunt
