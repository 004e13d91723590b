// The hunt tracker's bus handlers.
#include <cmath>

#include "client/chat_parser/chat_records.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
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

// Exclusive limit: an encounter that ended exactly 10 seconds ago no longer matches.
constexpr std::chrono::seconds GLOBAL_CORRELATION_WINDOW{10};

// The chat log writes the game's local time; hunt times are UTC. The
// clock's present offset, in whole minutes, turns one into the other.
HuntTime chat_time_in_utc(const ChatTime& line_time, const Clock& clock) {
    using namespace std::chrono;
    // The offset is local minus UTC. With local time 14:00 and UTC 12:00 it is 120 minutes, so a
    // line stamped 13:59:58 becomes 11:59:58 UTC.
    const LocalDateTime local = clock.local_now();
    const auto local_us = seconds(local.time.seconds_since_epoch()) + microseconds(local.microseconds);
    const auto utc_us = floor<microseconds>(clock.utc_now()).time_since_epoch();
    // The two clocks are read one after the other, so the difference is slightly off a whole
    // minute; rounding turns 119.99999 into 120.
    const auto offset = minutes(std::llround(duration<double, std::ratio<60>>(local_us - utc_us).count()));
    return HuntTime(seconds(line_time.seconds_since_epoch()) - offset);
}

}  // namespace

void HuntTracker::on_catchup_complete() {
    Guard guard(mutex_);
    // Only the first catch-up counts; a later one must not restore a session or warm the helpers
    // up again.
    if (live_) return;
    live_ = true;
    try_restore_session();
    loadout_mgr_->warmup();
    loot_filter_->warmup();
    hunt_log().info("Catchup complete, hunt tracking active");
}

void HuntTracker::on_session_start(const HuntSessionStart& request) {
    Guard guard(mutex_);
    // Also stops the tracker's own start event: on_combat publishes it after init_session, and it
    // comes back here on the same thread through the re-entrant lock.
    if (!live_ || running()) return;
    init_session(request.session_id, request.primary_mob, request.loadout_id);
}

void HuntTracker::on_session_stop() {
    Guard guard(mutex_);
    // Needs no check of its own, as end_session returns when there is no session.
    end_session();
}

// Starts a session by itself when none runs, unlike the loot, mob and tool handlers, which ignore
// events outside a session. Each event type then goes to one manager call, and the new totals are
// published.
void HuntTracker::on_combat(const chat::CombatEvent& event) {
    Guard guard(mutex_);
    if (!live_) return;
    if (!running()) {
        init_session(std::nullopt, std::nullopt, std::nullopt);
        bus_.publish(hunt_session_started_event, HuntSessionStart{session_->id});
        // Subscribers to the start event run before publish returns and may already have stopped
        // the session.
        if (!running()) return;
    }
    const std::string_view type = chat::value_of(event.event_type);
    const double amount = event.amount.value_or(0.0);
    // The time of arrival on the tracker's clock, not the line's own timestamp.
    const HuntTime now = hunt_now(clock_);
    // Set before the type is looked at, so even a type with no branch below keeps the session from
    // timing out.
    last_activity_ = now;
    if (type == "damage_dealt" || type == "critical_hit") {
        handle_damage(amount, type == "critical_hit", now);
    } else if (type == "damage_received") {
        // An explicit zero is a block. A missing amount is not: it goes on as damage of 0.0.
        if (event.amount && *event.amount == 0.0) {
            manager_->on_block(now);
        } else {
            manager_->on_damage_received(amount, now);
        }
    } else if (type == "self_heal") {
        manager_->on_heal(amount, now);
    } else if (type == "player_evade" || type == "player_dodge" || type == "player_jam") {
        manager_->on_player_avoid(now);
    } else if (type == "target_evade" || type == "target_dodge" || type == "target_jam") {
        manager_->on_target_avoid(now);
    } else if (type == "mob_miss") {
        manager_->on_mob_miss(now);
    } else if (type == "deflect") {
        manager_->on_deflect(now);
    }
    if (!running()) return;  // the session's rows were gone
    loadout_mgr_->on_combat();
    bus_.publish(hunt_session_updated_event, to_summary(*session_));
}

// Judges each line against the mob of the current encounter, or the session's primary mob when
// there is none, and hands the group to the manager. Nothing is written here; loot lines are
// stored when their encounter is persisted.
void HuntTracker::on_loot(const chat::LootGroup& group) {
    Guard guard(mutex_);
    if (!live_ || !running()) return;
    std::optional<std::string> mob;
    if (const auto& current = manager_->current_encounter()) {
        mob = current->mob_name;
    } else {
        mob = session_->primary_mob;
    }
    std::vector<EncounterLootItem> items;
    double raw_total = 0;
    for (const auto& line : group.items) {
        const auto judged = loot_filter_->classify(line.item_name, mob);
        items.push_back({line.item_name, line.quantity, line.value_ped, judged.is_blacklisted,
                         judged.is_refining_output, judged.is_in_loot_table});
        // Counts flagged lines too: 2.00 plus a blacklisted 0.50 gives a raw total of 2.50. The
        // flags travel with the items.
        raw_total += line.value_ped;
    }
    const HuntTime now = hunt_now(clock_);
    last_activity_ = now;
    manager_->on_loot_group(raw_total, std::move(items), now);
    loadout_mgr_->on_loot();
    bus_.publish(hunt_session_updated_event, to_summary(*session_));
}

void HuntTracker::on_mob_changed(const MobTargetReport& report) {
    Guard guard(mutex_);
    if (!live_ || !running()) return;
    const std::string& name = report.mob_name;
    const std::string& source = report.source;
    last_activity_ = hunt_now(clock_);
    // A new name can close the encounter before it. That one is persisted and its end published
    // before the start event below, so subscribers see the two in order.
    if (auto closed = manager_->on_mob_name_detected(name, report.confidence, source)) {
        Step step;
        commit(step, [&](DatabaseUnit& unit) {
            persist(unit, step, closed);
            step.add(hunt_encounter_ended_event, *closed);
        });
        // commit returns normally when the session's row was gone, and there is then no session to
        // start an encounter in.
        if (!running()) return;
    }
    bus_.publish(hunt_encounter_started_event, EncounterStarted{name, source});
}

void HuntTracker::on_tool_changed(const ToolReport& report) {
    Guard guard(mutex_);
    if (!live_ || !running()) return;
    const std::string& name = report.tool_name;
    // An empty name means no tool is known, and clears the current one.
    manager_->set_current_tool(name.empty() ? std::nullopt : std::optional<std::string>(name));
    if (name.empty()) return;
    // A named tool can also settle earlier buffered shots. The ones returned have their stored
    // rows updated in a single unit; each must carry a tool name and source, which are
    // dereferenced below.
    const auto enriched = tool_inference_->enrich_buffered(name, "ocr");
    if (enriched.empty()) return;
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        for (const auto& shot : enriched) {
            update_combat_event_tool(unit, shot.id, *shot.tool_name, *shot.tool_source,
                                     shot.inferred_confidence);
        }
    });
}

// Ends the hunt but leaves the session running. The current encounter is closed and persisted
// first, so that it still goes through detection while the old hunt is current.
void HuntTracker::on_hunt_end_requested() {
    Guard guard(mutex_);
    if (!running() || !detector_) return;
    const HuntTime now = hunt_now(clock_);
    std::string ended_id;
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        if (auto closed = manager_->force_close()) {
            persist(unit, step, closed);
            step.add(hunt_encounter_ended_event, *closed);
        }
        if (auto hunt = detector_->end_current_hunt(now)) {
            end_hunt(unit, hunt->id, hunt_time_text(now), hunt->total_cost());
            step.add(hunt_ended_event, to_summary(*hunt));
            // Kept outside the lambda for the log line, which is written only if the session
            // survived the commit.
            ended_id = hunt->id;
        }
        step.add(hunt_session_updated_event, to_summary(*session_));
    });
    if (!ended_id.empty() && running()) hunt_log().warning("Hunt manually ended: {}", ended_id.substr(0, 8));
}

// Finds the kill a global belongs to by name and loot value, trying the current encounter first
// and then only the last closed one, and marks it in memory and in its row.
void HuntTracker::on_global(const chat::GlobalEvent& global) {
    Guard guard(mutex_);
    if (!live_ || !running()) return;
    if (global.global_type != chat::GlobalType::KILL && global.global_type != chat::GlobalType::TEAM_KILL)
        return;
    const std::string target = lower_text(global.target_name);
    const bool hof = global.is_hof || global.is_ath;
    const HuntTime now = hunt_now(clock_);
    const auto matches = [&](const MobEncounter& e) {
        // The global's value is compared with the loot rounded down: loot of 57.83 matches 57 but
        // not 58.
        if (e.loot_total_ped <= 0 || std::floor(e.loot_total_ped) != global.value) return false;
        const std::string mob = lower_text(e.mob_name);
        // Either name may contain the other, so "old wolf" matches "wolf" both ways round.
        return mob.find(target) != std::string::npos || target.find(mob) != std::string::npos;
    };
    std::shared_ptr<MobEncounter> match;
    if (const auto& current = manager_->current_encounter(); current && matches(*current)) {
        match = current;
    } else if (!session_->encounters.empty()) {
        const auto& last = session_->encounters.back();
        if (last->end_time && now - *last->end_time < GLOBAL_CORRELATION_WINDOW && matches(*last))
            match = last;
    }
    if (!match) return;
    // Set before the step is built, so the session summary inside it already includes the marks.
    match->is_global = true;
    match->is_hof = hof;
    Step step;
    commit(step, [&](DatabaseUnit& unit) {
        // The current encounter may have no row yet, and the update below would then change
        // nothing.
        ensure_row(unit, step, *match);
        const std::vector<ColumnValue> marks{{"is_global", 1}, {"is_hof", hof ? 1 : 0}};
        update_mob_encounter(unit, match->id, marks);
        step.add(hunt_session_updated_event, to_summary(*session_));
    });
    hunt_log().info("Global correlated with encounter {} (mob: {}, value: {} PED)", match->id.substr(0, 8),
                    match->mob_name, format_shortest(global.value));
}

void HuntTracker::on_player_death(const chat::PlayerDeathEvent& death) {
    Guard guard(mutex_);
    if (!live_ || !running()) return;
    // Uses the log line's own time, converted to UTC, as the time of death. A null result means no
    // encounter was closed, and nothing follows.
    auto closed = manager_->on_death(death.mob_name, chat_time_in_utc(death.timestamp, clock_));
    if (closed) after_death(closed, death.mob_name);
}

// Judges the loot of the session's encounters and the current one again, in memory only, then
// publishes one summary for all the changes.
void HuntTracker::on_blacklist_changed() {
    Guard guard(mutex_);
    if (!running()) return;
    auto reclassify = [&](MobEncounter& e) {
        // "Unknown" stands for an unidentified mob, so the filter is given no mob instead of that
        // word.
        const auto mob = e.mob_name == "Unknown" ? std::nullopt : std::optional<std::string_view>(e.mob_name);
        for (auto& item : e.loot_items) {
            const auto judged = loot_filter_->classify(item.item_name, mob);
            item.is_blacklisted = judged.is_blacklisted;
            item.is_refining_output = judged.is_refining_output;
            item.is_in_loot_table = judged.is_in_loot_table;
        }
    };
    for (const auto& e : session_->encounters) reclassify(*e);
    if (const auto& current = manager_->current_encounter()) reclassify(*current);
    bus_.publish(hunt_session_updated_event, to_summary(*session_));
}

}  // namespace vardant::hunt
