#include "client/hunt/hunt_payloads.h"

namespace vardant::hunt {

namespace {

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

}  // namespace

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
    out["loot_total_ped"] = e.effective_loot_ped();
    Json items = Json::array();
    for (const auto& item : e.loot_items) items.push_back(loot_item_dict(item));
    out["loot_items"] = std::move(items);
    out["cost"] = e.cost;
    out["confidence"] = e.confidence;
    out["is_global"] = e.is_global;
    out["is_hof"] = e.is_hof;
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

Json to_dict(const Hunt& hunt) {
    Json out = Json::object();
    out["id"] = hunt.id;
    out["session_id"] = hunt.session_id;
    out["primary_mob"] = or_null(hunt.primary_mob);
    out["location_label"] = or_null(hunt.location_label);
    out["start_time"] = hunt_time_text(hunt.start_time);
    out["end_time"] = time_or_null(hunt.end_time);
    out["kill_count"] = hunt.kill_count();
    out["death_count"] = hunt.death_count();
    out["damage_dealt"] = hunt.total_damage_dealt();
    out["damage_taken"] = hunt.total_damage_taken();
    out["loot_total"] = hunt.total_loot();
    out["cost"] = hunt.total_cost();
    out["return_pct"] = or_null(hunt.return_pct());
    out["global_count"] = hunt.global_count();
    out["hof_count"] = hunt.hof_count();
    return out;
}

Json to_summary(const HuntSession& session) {
    Json out = Json::object();
    out["session_id"] = session.id;
    out["kills"] = session.kill_count();
    out["deaths"] = session.death_count();
    out["damage_dealt"] = session.total_damage_dealt();
    out["damage_taken"] = session.total_damage_taken();
    out["loot_total"] = session.total_loot();
    out["total_cost"] = session.total_cost();
    out["hunt_count"] = static_cast<int64_t>(session.hunts.size());
    Json hunts = Json::array();
    for (const auto& hunt : session.hunts) hunts.push_back(to_dict(*hunt));
    out["hunts"] = std::move(hunts);
    return out;
}

}  // namespace vardant::hunt
