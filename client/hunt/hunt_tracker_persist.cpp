// The hunt tracker's shots, persists, open encounters and restore.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/json.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/hunt/encounter_manager.h"
#include "client/hunt/hunt_detector.h"
#include "client/hunt/hunt_log.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/hunt_store.h"
#include "client/hunt/hunt_tracker.h"
#include "client/hunt/hunt_tracker_step.h"
#include "client/hunt/loot_filter.h"
#include "client/hunt/tool_inference.h"

namespace vardant::hunt {

namespace {

// Columns of a stored row, with the defaults of a missing or null value.
double real_of(const Json& row, const char* key, double fallback = 0) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : fallback;
}
// A stored real is cut toward zero, so 3.9 counts as 3; a missing, null or non-numeric value
// counts as 0.
int64_t count_of(const Json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_number()) return 0;
    return found->is_number_integer() ? found->get<int64_t>() : static_cast<int64_t>(found->get<double>());
}
// Any number other than 0 is true. A JSON boolean is not a number to nlohmann::json, so it gives
// the fallback just as null or text does.
bool flag_of(const Json& row, const char* key, bool fallback = false) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() != 0 : fallback;
}
// For columns a row cannot do without: text that does not parse throws, with the column named in
// the message.
HuntTime time_of(const Json& row, const char* key) {
    const auto text = optional_string_member(row, key).value_or("");
    const auto parsed = parse_hunt_time(text);
    if (!parsed) throw std::runtime_error(fmt::format("unreadable time '{}' in column {}", text, key));
    return *parsed;
}
// Null and empty text both mean no time, but other unreadable text still throws through time_of.
// try_restore_session relies on this: a missing end_time marks an encounter as interrupted.
std::optional<HuntTime> optional_time_of(const Json& row, const char* key) {
    const auto text = optional_string_member(row, key);
    if (!text || text->empty()) return std::nullopt;
    return time_of(row, key);
}

// Rebuilds an encounter from its own row alone. Loot items are added by try_restore_session, while
// tool_stats stays empty, which the tool baseline set there depends on.
std::shared_ptr<MobEncounter> encounter_from_row(const Json& row) {
    auto e = std::make_shared<MobEncounter>();
    e->id = optional_string_member(row, "id").value_or("");
    e->session_id = optional_string_member(row, "session_id").value_or("");
    e->mob_name = optional_string_member(row, "mob_name").value_or("");
    e->mob_name_source = optional_string_member(row, "mob_name_source").value_or("");
    e->start_time = time_of(row, "start_time");
    e->end_time = optional_time_of(row, "end_time");
    e->hunt_id = optional_string_member(row, "hunt_id");
    e->damage_dealt = real_of(row, "damage_dealt");
    e->damage_taken = real_of(row, "damage_taken");
    e->heals_received = real_of(row, "heals_received");
    e->loot_total_ped = real_of(row, "loot_total_ped");
    e->shots_fired = count_of(row, "shots_fired");
    e->critical_hits = count_of(row, "critical_hits");
    e->cost = real_of(row, "cost");
    e->player_avoids = count_of(row, "player_avoids");
    e->target_avoids = count_of(row, "target_avoids");
    e->mob_misses = count_of(row, "mob_misses");
    e->deflects = count_of(row, "deflects");
    e->blocks = count_of(row, "blocks");
    e->confidence = real_of(row, "confidence", 1.0);
    e->outcome = optional_string_member(row, "outcome").value_or("kill");
    e->death_count = count_of(row, "death_count");
    e->killed_by_mob = optional_string_member(row, "killed_by_mob");
    e->is_global = flag_of(row, "is_global");
    e->is_hof = flag_of(row, "is_hof");
    e->is_open_ended = flag_of(row, "is_open_ended");
    e->merged_into = optional_string_member(row, "merged_into");
    if (const auto merged = optional_string_member(row, "merged_from"); merged && !merged->empty()) {
        // Parsing without exceptions turns damaged text into a discarded value, which is no array,
        // so the list stays empty and the encounter still loads.
        const Json list = Json::parse(*merged, nullptr, false);
        if (list.is_array()) {
            for (const auto& id : list) {
                if (id.is_string()) e->merged_from.push_back(id.get<std::string>());
            }
        }
    }
    return e;
}

EncounterLootItem loot_item_from_row(const Json& row) {
    return {optional_string_member(row, "item_name").value_or(""),
            count_of(row, "quantity"),
            real_of(row, "value_ped"),
            flag_of(row, "is_blacklisted"),
            flag_of(row, "is_refining_output"),
            flag_of(row, "is_in_loot_table", true)};
}

SessionLoadoutEntry loadout_entry_from_row(const Json& row) {
    SessionLoadoutEntry entry;
    entry.id = count_of(row, "id");
    entry.session_id = optional_string_member(row, "session_id").value_or("");
    entry.timestamp = time_of(row, "timestamp");
    const Json data = Json::parse(optional_string_member(row, "loadout_data").value_or("{}"), nullptr, false);
    entry.loadout_data = data.is_discarded() ? Json::object() : data;
    entry.weapon_name = optional_string_member(row, "weapon_name");
    entry.cost_per_shot = real_of(row, "cost_per_shot");
    entry.damage_min = real_of(row, "damage_min");
    entry.damage_max = real_of(row, "damage_max");
    entry.crit_damage = real_of(row, "crit_damage", 1.0);
    entry.source = optional_string_member(row, "source").value_or("snapshot");
    return entry;
}

}  // namespace

// Finds the shot's tool, charges its cost to the encounter in memory and stores the shot. The
// manager's tool wins, with confidence 1.0; inference is asked only when there is none. If
// inference names a tool at confidence 0.8 and 0.12 per shot, the cost grows by 0.12 and the shot
// is stored as "inferred" with 0.8. A shot with no tool adds no cost.
void HuntTracker::handle_damage(double amount, bool is_crit, HuntTime at) {
    manager_->on_damage_dealt(amount, is_crit, at);
    const auto encounter = manager_->current_encounter();
    if (!encounter) return;
    std::optional<std::string> tool = manager_->current_tool();
    if (tool && tool->empty()) tool.reset();
    std::optional<std::string> source;
    double confidence = 0;
    double cost = 0;
    if (tool) {
        source = "ocr";
        confidence = 1.0;
    } else if (tool_inference_->has_signatures()) {
        const auto inferred = tool_inference_->infer_tool(amount, is_crit);
        if (inferred.tool_name) {
            tool = inferred.tool_name;
            source = "inferred";
            confidence = inferred.confidence;
            cost = inferred.cost_per_shot;
        }
    }
    // Covers a tool the manager reported, which has no cost yet, and an inferred one whose cost
    // came back as 0.
    if (tool && cost == 0) cost = tool_inference_->get_cost_per_shot(*tool);
    if (cost > 0) encounter->cost += cost;
    const auto shot =
        tool_inference_->create_event(encounter->id, at, is_crit ? "critical_hit" : "damage_dealt", amount,
                                      tool, source, tool ? confidence : 0.0);
    if (!tool) tool_inference_->buffer_event(shot);
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        // The encounter's row has to exist before a shot that carries its id. Writing both while
        // the fight is still on also gives close_interrupted its shots if the program ends before
        // the encounter is persisted.
        ensure_row(unit, step, *encounter);
        insert_combat_event_detail(unit, shot.id, shot.encounter_id, hunt_time_text(shot.timestamp),
                                   shot.event_type, shot.amount, shot.tool_name, shot.tool_source,
                                   shot.inferred_confidence);
    });
    if (!tool && running()) loadout_mgr_->on_unmatched_damage(amount);
}

// Inserts only identity, mob and start time, and leaves the totals to persist. The flag is set in
// the step's copy, so after a unit that did not commit the next step inserts the row again.
void HuntTracker::ensure_row(DatabaseUnit& unit, Step& step, const MobEncounter& encounter) {
    Written& written = step.of(persisted_, encounter.id);
    if (written.row) return;
    insert_mob_encounter(unit, encounter.id, encounter.session_id, encounter.mob_name,
                         encounter.mob_name_source, hunt_time_text(encounter.start_time));
    written.row = true;
}

// Places a newly ended encounter in a hunt, inside the caller's unit. Without a current hunt it
// starts one; otherwise the detector decides whether the encounter breaks the running hunt. On a
// split the old hunt ends at the encounter's start time and the new one starts at that same
// moment, so no gap is left between them.
void HuntTracker::detect_hunt(DatabaseUnit& unit, Step& step,
                              const std::shared_ptr<MobEncounter>& encounter) {
    const auto store_new_hunt = [&](const std::shared_ptr<Hunt>& hunt) {
        session_->hunts.push_back(hunt);
        insert_hunt(unit, hunt->id, hunt->session_id, hunt_time_text(hunt->start_time), hunt->primary_mob,
                    hunt->location_label);
    };
    if (!detector_->current_hunt()) {
        const auto hunt = detector_->start_hunt(session_->id, encounter, encounter->start_time);
        store_new_hunt(hunt);
        step.add(hunt_started_event, to_summary(*hunt));
        return;
    }
    const auto split = detector_->on_encounter_ended(encounter);
    if (!split) return;
    // The old mob is known only once end_current_hunt returns the ended hunt, so it is filled in
    // later and stays empty when no hunt was ended.
    HuntSplit payload{split->split_reason, std::nullopt, split->new_hunt_mob};
    if (const auto ended = detector_->end_current_hunt(encounter->start_time)) {
        end_hunt(unit, ended->id, hunt_time_text(encounter->start_time), ended->total_cost());
        step.add(hunt_ended_event, to_summary(*ended));
        payload.old_mob = ended->primary_mob;
    }
    const auto hunt = detector_->start_hunt(session_->id, encounter, encounter->start_time);
    store_new_hunt(hunt);
    step.add(hunt_split_event, std::move(payload));
    step.add(hunt_started_event, to_summary(*hunt));
}

// Can run again for the same encounter, as merging, reopening and splitting do. Row totals are
// overwritten, tool statistics are passed on as growth since the last write, and loot is inserted
// once.
void HuntTracker::persist(DatabaseUnit& unit, Step& step, const std::shared_ptr<MobEncounter>& encounter) {
    // Only a first persist goes through hunt detection; a later one would hand the detector the
    // same encounter again. It runs before the columns are built, since they include hunt_id.
    if (!step.of(persisted_, encounter->id).persisted && detector_) detect_hunt(unit, step, encounter);
    ensure_row(unit, step, *encounter);
    Written& written = step.of(persisted_, encounter->id);
    const MobEncounter& e = *encounter;
    // These are whole values, not differences. merged_from goes in as JSON text, or null when
    // empty, the form encounter_from_row reads back.
    const std::vector<ColumnValue> columns{
        {"hunt_id", e.hunt_id},
        {"end_time", e.end_time ? SqlParam(hunt_time_text(*e.end_time)) : SqlParam()},
        {"mob_name", e.mob_name},
        {"mob_name_source", e.mob_name_source},
        {"damage_dealt", e.damage_dealt},
        {"damage_taken", e.damage_taken},
        {"heals_received", e.heals_received},
        {"loot_total_ped", e.loot_total_ped},
        {"shots_fired", e.shots_fired},
        {"critical_hits", e.critical_hits},
        {"cost", e.cost},
        {"confidence", e.confidence},
        {"player_avoids", e.player_avoids},
        {"target_avoids", e.target_avoids},
        {"mob_misses", e.mob_misses},
        {"deflects", e.deflects},
        {"blocks", e.blocks},
        {"outcome", e.outcome},
        {"death_count", e.death_count},
        {"killed_by_mob", e.killed_by_mob},
        {"is_open_ended", e.is_open_ended ? 1 : 0},
        {"merged_into", e.merged_into},
        {"merged_from",
         e.merged_from.empty() ? SqlParam() : SqlParam(write_json(e.merged_from, JsonStyle::spaced()))},
    };
    update_mob_encounter(unit, e.id, columns);
    for (const auto& tool : e.tool_stats) {
        // The upsert is given increments: with 10 shots already written and 14 now, 4 are passed
        // on, as sending 14 would count the first 10 twice. A tool not written before gets a fresh
        // baseline, so its whole total goes out.
        EncounterToolStats& before = written.tools[tool.tool_name];
        const int64_t shots = tool.shots_fired - before.shots_fired;
        const double damage = tool.damage_dealt - before.damage_dealt;
        const int64_t crits = tool.critical_hits - before.critical_hits;
        if (shots == 0 && damage == 0 && crits == 0) continue;
        upsert_encounter_tool_stat(unit, e.id, tool.tool_name, shots, damage, crits);
        before = tool;
    }
    // The flag keeps later persists from inserting the loot rows twice. An encounter without loot
    // leaves it unset, so loot that arrives later is still stored.
    if (!e.loot_items.empty() && !written.loot_stored) {
        insert_encounter_loot_items(unit, e.id, e.loot_items);
        written.loot_stored = true;
    }
    written.persisted = true;
}

// An "Unknown" mob matches every other, while two known names must be equal to the letter, case
// included.
bool HuntTracker::can_merge(const MobEncounter& a, const MobEncounter& b) {
    return a.mob_name == "Unknown" || b.mob_name == "Unknown" || a.mob_name == b.mob_name;
}

void HuntTracker::remove_open(const std::string& id) {
    std::erase_if(open_, [&](const auto& e) { return e->id == id; });
}

// Changes both encounters in memory; the callers then persist them. The source keeps its own
// figures, because split_merged_encounter subtracts them to undo the merge. A target with 100
// damage and cost 2.0 that takes a source with 40 and 0.5 becomes 140 and 2.5, and a split brings
// back 100 and 2.0.
void HuntTracker::merge_into(MobEncounter& source, MobEncounter& target) {
    target.damage_dealt += source.damage_dealt;
    target.damage_taken += source.damage_taken;
    target.shots_fired += source.shots_fired;
    target.cost += source.cost;
    target.death_count += source.death_count;
    target.heals_received += source.heals_received;
    target.merged_from.push_back(source.id);
    for (const auto& tool : source.tool_stats) {
        EncounterToolStats& into = target.tool_entry(tool.tool_name);
        into.shots_fired += tool.shots_fired;
        into.damage_dealt += tool.damage_dealt;
        into.critical_hits += tool.critical_hits;
    }
    // A known name moves over together with its source, so the two fields keep describing the same
    // finding. The callers have ruled out two different known names through can_merge.
    if (target.mob_name == "Unknown" && source.mob_name != "Unknown") {
        target.mob_name = source.mob_name;
        target.mob_name_source = source.mob_name_source;
    }
    source.outcome = "merged";
    source.is_open_ended = false;
    source.merged_into = target.id;
}

// With auto-merge on, only the last entry of the open list is a candidate; earlier ones are not
// tried when its mob does not match. A merged encounter does not stay in the open list. In every
// other case the encounter joins that list, to be merged or abandoned later.
void HuntTracker::after_death(const std::shared_ptr<MobEncounter>& closed, const std::string& killer) {
    if (config_.auto_merge_deaths() && !open_.empty()) {
        const auto target = open_.back();
        if (can_merge(*closed, *target)) {
            merge_into(*closed, *target);
            remove_open(closed->id);
            hunt_log().info("Auto-merged death encounter into open encounter {}", short_id(target->id));
            Step step;
            commit(step, [&](DatabaseUnit& unit) {
                persist(unit, step, closed);
                step.add(hunt_encounter_ended_event, *closed);
                persist(unit, step, target);
                step.add(open_encounter_updated_event, open_list_payload());
                step.add(hunt_session_updated_event, to_summary(*session_));
            });
            return;
        }
    }
    open_.push_back(closed);
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        persist(unit, step, closed);
        step.add(hunt_encounter_ended_event, *closed);
        step.add(open_encounter_updated_event, open_list_payload());
        step.add(hunt_session_updated_event, to_summary(*session_));
    });
    if (running()) {
        hunt_log().info("Player died to {} \u2014 encounter {} is open-ended (cost: {} PED)", killer,
                        short_id(closed->id), format_fixed(closed->cost, 2));
    }
}

// Both encounters and their mobs are checked before anything changes, so a false return leaves
// totals, open list and database as they were. The merge in memory comes before the step, so that
// the rows and payloads show the merged state.
bool HuntTracker::merge_open_encounter(const std::string& open_id, const std::string& target_id) {
    Guard guard(mutex_);
    const auto open = find_open(open_id);
    if (!open) {
        hunt_log().warning("Merge failed: open encounter {} not found", open_id);
        return false;
    }
    const auto target = find_closed(target_id);
    if (!target) {
        hunt_log().warning("Merge failed: target encounter {} not found", target_id);
        return false;
    }
    if (!can_merge(*open, *target)) {
        hunt_log().warning("Merge failed: incompatible mobs ({} \u2192 {})", open->mob_name,
                           target->mob_name);
        return false;
    }
    merge_into(*open, *target);
    remove_open(open->id);
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        persist(unit, step, target);
        persist(unit, step, open);
        step.add(hunt_encounter_ended_event, *target);
        step.add(open_encounter_updated_event, open_list_payload());
        step.add(hunt_session_updated_event, to_summary(*session_));
    });
    hunt_log().info("Merged open encounter {} into {}", short_id(open->id), short_id(target->id));
    return true;
}

// The encounter leaves the open list but keeps its totals and cost. Its new outcome is the one
// reopen_encounter asks for, so this can be undone.
bool HuntTracker::abandon_open_encounter(const std::string& open_id) {
    Guard guard(mutex_);
    const auto open = find_open(open_id);
    if (!open) return false;
    open->outcome = "abandoned";
    open->is_open_ended = false;
    remove_open(open->id);
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        persist(unit, step, open);
        step.add(hunt_encounter_ended_event, *open);
        step.add(open_encounter_updated_event, open_list_payload());
        step.add(hunt_session_updated_event, to_summary(*session_));
    });
    hunt_log().info("Abandoned open encounter {} (cost: {} PED)", short_id(open->id),
                    format_fixed(open->cost, 2));
    return true;
}

bool HuntTracker::reopen_encounter(const std::string& encounter_id) {
    Guard guard(mutex_);
    const auto encounter = find_closed(encounter_id);
    if (!encounter || encounter->outcome != "abandoned") return false;
    // The outcome it had before was overwritten, so it is derived again from the deaths: a
    // death_count of 1 gives "death", 0 gives "timeout".
    encounter->outcome = encounter->death_count > 0 ? "death" : "timeout";
    encounter->is_open_ended = true;
    open_.push_back(encounter);
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        persist(unit, step, encounter);
        step.add(open_encounter_updated_event, open_list_payload());
    });
    hunt_log().info("Re-opened encounter {} as open-ended", short_id(encounter->id));
    return true;
}

// Takes the source's damage, shots, cost, deaths and heals back out of the target and returns the
// source to the open list. The id must be in merged_from, since subtracting an encounter that was
// not merged would falsify the totals. Both checks come before the first change.
bool HuntTracker::split_merged_encounter(const std::string& target_id, const std::string& source_id) {
    Guard guard(mutex_);
    const auto target = find_closed(target_id);
    if (!target || std::find(target->merged_from.begin(), target->merged_from.end(), source_id) ==
                       target->merged_from.end()) {
        hunt_log().warning("Split failed: {} not found in merged_from of {}", source_id, target_id);
        return false;
    }
    const auto source = find_closed(source_id);
    if (!source) {
        hunt_log().warning("Split failed: source encounter {} not found", source_id);
        return false;
    }
    target->damage_dealt -= source->damage_dealt;
    target->damage_taken -= source->damage_taken;
    target->shots_fired -= source->shots_fired;
    target->cost -= source->cost;
    target->death_count -= source->death_count;
    target->heals_received -= source->heals_received;
    // The link is removed on both sides, here and in merged_into below, so a second split of the
    // same pair is refused.
    std::erase(target->merged_from, source_id);
    source->outcome = source->death_count > 0 ? "death" : "timeout";
    source->is_open_ended = true;
    source->merged_into.reset();
    open_.push_back(source);
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        persist(unit, step, target);
        persist(unit, step, source);
        step.add(hunt_encounter_ended_event, *target);
        step.add(open_encounter_updated_event, open_list_payload());
        step.add(hunt_session_updated_event, to_summary(*session_));
    });
    hunt_log().info("Split encounter {} out of {}", short_id(source_id), short_id(target_id));
    return true;
}

// Rebuilds the totals of an encounter without an end time from its stored shots. Take a normal hit
// of 10 with an "ocr" tool and a critical hit of 12 with the same tool inferred: they give 2
// shots, 1 critical hit and 22 damage. Both add the tool's cost, but the statistics put one shot
// under the tool and one under "Unknown".
void HuntTracker::close_interrupted(DatabaseUnit& unit, MobEncounter& encounter) {
    const auto shots = get_encounter_combat_events(unit, encounter.id);
    const auto snapshots = get_session_loadouts(unit, encounter.session_id);
    // A stored shot carries no cost, so it is looked up by weapon. The search runs from the back:
    // with snapshots at 0.10 and then 0.12 for one weapon, each of its shots costs 0.12. Without a
    // matching snapshot the cost is 0.
    const auto cost_of = [&](const std::string& tool) {
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
            if (optional_string_member(*it, "weapon_name") == tool) return real_of(*it, "cost_per_shot");
        }
        return 0.0;
    };
    MobEncounter& e = encounter;
    // The last shot listed ends the fight; without shots the encounter ends at its start. Either
    // way end_time is set, so the next restore does not take it as interrupted.
    e.end_time = shots.empty() ? e.start_time : time_of(shots.back(), "timestamp");
    e.outcome = "abandoned";
    e.is_open_ended = false;
    for (const auto& shot : shots) {
        const bool crit = optional_string_member(shot, "event_type") == "critical_hit";
        const double amount = real_of(shot, "amount");
        const auto tool = optional_string_member(shot, "tool_name");
        e.shots_fired += 1;
        e.critical_hits += crit ? 1 : 0;
        e.damage_dealt += amount;
        if (tool) e.cost += cost_of(*tool);
        const bool reported = tool && optional_string_member(shot, "tool_source") == "ocr";
        EncounterToolStats& stats = e.tool_entry(reported ? *tool : "Unknown");
        stats.shots_fired += 1;
        stats.damage_dealt += amount;
        stats.critical_hits += crit ? 1 : 0;
    }
    // Only what the shots can tell is written; damage taken, heals, loot and mob columns stay as
    // stored.
    const std::vector<ColumnValue> columns{
        {"end_time", hunt_time_text(*e.end_time)},
        {"outcome", e.outcome},
        {"is_open_ended", 0},
        {"shots_fired", e.shots_fired},
        {"critical_hits", e.critical_hits},
        {"damage_dealt", e.damage_dealt},
        {"cost", e.cost},
    };
    update_mob_encounter(unit, e.id, columns);
    for (const auto& tool : e.tool_stats) {
        upsert_encounter_tool_stat(unit, e.id, tool.tool_name, tool.shots_fired, tool.damage_dealt,
                                   tool.critical_hits);
    }
}

// Works in passes: interrupted encounters are closed and written, then the session is read in one
// unit, then the tracker's members are replaced and listeners told. The members stay untouched
// until the reading is done, so an unreadable time throws before any of them has changed.
void HuntTracker::try_restore_session() {
    const auto row = get_incomplete_session(db_);
    if (!row) return;
    auto session = std::make_unique<HuntSession>();
    session->id = optional_string_member(*row, "id").value_or("");
    hunt_log().info("Restoring incomplete session: {}", session->id);
    session->start_time = time_of(*row, "start_time");
    session->loadout_id = optional_string_member(*row, "loadout_id");
    session->primary_mob = optional_string_member(*row, "primary_mob");
    session->notes = optional_string_member(*row, "notes");

    // An encounter that was in progress when the program ended is closed
    // from its stored shots, each in a unit of its own, then restored like
    // the others.
    for (const auto& stored : get_session_encounters(db_, session->id)) {
        if (optional_time_of(stored, "end_time")) continue;
        // This copy serves only the closing and the log line; the session gets a fresh one from
        // the reading below, with the totals just written.
        auto interrupted = encounter_from_row(stored);
        db_.run(CommitRule::automatic, [&](DatabaseUnit& unit) { close_interrupted(unit, *interrupted); });
        hunt_log().info("Closed interrupted encounter {} ({} shots)", short_id(interrupted->id),
                        interrupted->shots_fired);
    }

    std::map<std::string, Written> restored;
    db_.run(CommitRule::none, [&](DatabaseUnit& unit) {
        for (const auto& stored : get_session_encounters(unit, session->id)) {
            auto encounter = encounter_from_row(stored);
            for (const auto& item : get_encounter_loot_items(unit, encounter->id)) {
                encounter->loot_items.push_back(loot_item_from_row(item));
            }
            // The flags stop a later persist from inserting the row or loot again and from running
            // hunt detection. The tool baseline is empty to match tool_stats, which also starts
            // empty, so only shots added after the restore are passed on.
            restored[encounter->id] = Written{true, true, true, {}};
            session->encounters.push_back(std::move(encounter));
        }
        for (const auto& stored : get_session_hunts(unit, session->id)) {
            auto hunt = std::make_shared<Hunt>();
            hunt->id = optional_string_member(stored, "id").value_or("");
            hunt->session_id = optional_string_member(stored, "session_id").value_or("");
            hunt->start_time = time_of(stored, "start_time");
            hunt->end_time = optional_time_of(stored, "end_time");
            hunt->primary_mob = optional_string_member(stored, "primary_mob");
            hunt->location_label = optional_string_member(stored, "location_label");
            // Encounters are loaded before hunts because each hunt picks its own by hunt_id.
            // Session and hunt share the same objects, so a change through one shows in the other.
            for (const auto& e : session->encounters) {
                if (e->hunt_id == hunt->id) hunt->encounters.push_back(e);
            }
            session->hunts.push_back(std::move(hunt));
        }
        for (const auto& stored : get_session_loadouts(unit, session->id)) {
            session->loadout_entries.push_back(loadout_entry_from_row(stored));
        }
    });

    session_ = std::move(session);
    // The manager is built on *session_, so the session has to be in place first.
    manager_ = std::make_unique<EncounterManager>(config_, *session_, clock_);
    detector_ = std::make_unique<HuntDetector>(config_, clock_);
    loot_filter_->invalidate_mob_cache();
    active_ = true;
    last_activity_ = hunt_now(clock_);
    persisted_ = std::move(restored);
    open_.clear();
    // The open list is rebuilt from the is_open_ended flags, in the order the encounters were
    // read.
    for (const auto& e : session_->encounters) {
        if (e->is_open_ended) open_.push_back(e);
    }
    loadout_mgr_->restore_session(*session_);
    if (!session_->hunts.empty()) {
        const auto& last = session_->hunts.back();
        // Only the last names go to the detector. With a threshold of 5 and 12 encounters, first
        // is 7 and encounters 7 to 11 are used; with 3 encounters all are. A threshold of 0 or
        // less gives an empty list. Comparing before subtracting keeps the unsigned result from
        // wrapping round.
        const auto window =
            static_cast<std::size_t>(std::max<int64_t>(config_.hunt_split_mob_threshold(), 0));
        const std::size_t first = last->encounters.size() > window ? last->encounters.size() - window : 0;
        std::vector<std::string> recent;
        for (std::size_t i = first; i < last->encounters.size(); ++i)
            recent.push_back(last->encounters[i]->mob_name);
        detector_->restore_hunt(last, recent);
    }
    arm_tick();
    bus_.publish(hunt_session_started_event, HuntSessionStart{session_->id});
    // Restored encounters are announced through the same event as freshly ended ones. They go
    // straight to the bus, as nothing is left to commit.
    for (const auto& e : session_->encounters) bus_.publish(hunt_encounter_ended_event, *e);
    bus_.publish(hunt_session_updated_event, to_summary(*session_));
    hunt_log().info("Session restored: {} encounters, {} hunts", session_->encounters.size(),
                    session_->hunts.size());
}

}  // namespace vardant::hunt
