/*
 * Sorts combat, loot and target events into encounters, with at most one open at a time in
 * current_. An encounter begins in start(), reached from a named target report or, for combat
 * without one, through open_unnamed(); it ends in close(), which files it in the session and hands
 * the same shared record to the caller. Shots, hits taken and target avoids refresh
 * last_event_time_, which check_timeout() compares with the close timeout. Nothing here runs on a
 * timer, so a quiet encounter stays open until someone calls check_timeout(), force_close() or
 * reports another mob or a death.
 */
#include "client/hunt/encounter_manager.h"

#include <algorithm>

#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/uuid.h"

namespace vardant::hunt {

EncounterManager::EncounterManager(const AppConfig& config, HuntSession& session, const Clock& clock)
    : session_(session),
      clock_(clock),
      close_timeout_(std::chrono::milliseconds(config.encounter_close_timeout_ms())) {}

HuntTime EncounterManager::event_time(std::optional<HuntTime> timestamp) const {
    return timestamp ? *timestamp : hunt_now(clock_);
}

void EncounterManager::start(const std::string& mob_name, const std::string& source, double confidence,
                             HuntTime at) {
    current_ = std::make_shared<MobEncounter>();
    current_->id = random_uuid();
    current_->session_id = session_.id;
    current_->mob_name = mob_name;
    current_->mob_name_source = source;
    current_->confidence = confidence;
    current_->start_time = at;
    state_ = EncounterState::active;
    last_event_time_ = at;
}

void EncounterManager::open_unnamed(HuntTime at) {
    // The confidence of 0.5 leaves room for a later detection of the same name to raise it. A
    // detection of another name does not rename this encounter; it closes it and starts a new one.
    if (session_.primary_mob) {
        start(*session_.primary_mob, "user", 0.5, at);
    } else {
        start("Unknown", "interpolated", 0.5, at);
    }
}

// Dereferences the open encounter without a test, so every caller checks current_ first.
std::shared_ptr<MobEncounter> EncounterManager::close(HuntTime at, std::optional<std::string> outcome) {
    std::shared_ptr<MobEncounter> closed = std::move(current_);
    current_.reset();
    closed->end_time = at;
    // Without an outcome the one already in the record stays; on_death() relies on this to keep
    // its "death".
    if (outcome) closed->outcome = std::move(*outcome);
    // The session and the caller share one record, so what the caller changes later also shows in
    // the session's list.
    session_.encounters.push_back(closed);
    state_ = EncounterState::idle;
    return closed;
}

template <class Change>
void EncounterManager::count(Change change) {
    if (current_) change(*current_);
}

std::shared_ptr<MobEncounter> EncounterManager::on_mob_name_detected(const std::string& mob_name,
                                                                     double confidence,
                                                                     const std::string& source) {
    const HuntTime now = hunt_now(clock_);
    if (!current_) {
        start(mob_name, source, confidence, now);
        return nullptr;
    }
    if (current_->mob_name == mob_name) {
        // Repeated sightings can only raise the confidence: 0.5 followed by 0.9 gives 0.9, and a
        // later 0.7 leaves it there. They do not refresh last_event_time_, so merely looking at a
        // mob does not hold off the timeout.
        current_->confidence = std::max(current_->confidence, confidence);
        return nullptr;
    }
    // The loot total decides the outcome here, while check_timeout() goes by the state. It must be
    // read before close() empties current_.
    auto closed = close(now, current_->loot_total_ped > 0 ? "kill" : "timeout");
    start(mob_name, source, confidence, now);
    return closed;
}

void EncounterManager::on_damage_dealt(double amount, bool is_crit, std::optional<HuntTime> timestamp) {
    const HuntTime at = event_time(timestamp);
    if (!current_) open_unnamed(at);
    current_->damage_dealt += amount;
    current_->shots_fired += 1;
    if (is_crit) current_->critical_hits += 1;
    // A shot without a known tool is booked under "Unknown", so the per-tool figures still add up
    // to the encounter's own totals.
    const std::string tool = current_tool_ && !current_tool_->empty() ? *current_tool_ : "Unknown";
    EncounterToolStats& stats = current_->tool_entry(tool);
    stats.damage_dealt += amount;
    stats.shots_fired += 1;
    if (is_crit) stats.critical_hits += 1;
    // Another shot takes a looted encounter from closing back to active. Hits taken and avoids
    // refresh the time but leave the state alone.
    state_ = EncounterState::active;
    last_event_time_ = at;
}

void EncounterManager::on_damage_received(double amount, std::optional<HuntTime> timestamp) {
    const HuntTime at = event_time(timestamp);
    if (!current_) open_unnamed(at);
    current_->damage_taken += amount;
    last_event_time_ = at;
}

void EncounterManager::on_target_avoid(std::optional<HuntTime> timestamp) {
    const HuntTime at = event_time(timestamp);
    if (!current_) open_unnamed(at);
    current_->target_avoids += 1;
    last_event_time_ = at;
}

void EncounterManager::on_heal(double amount, std::optional<HuntTime>) {
    count([&](MobEncounter& e) { e.heals_received += amount; });
}

void EncounterManager::on_player_avoid(std::optional<HuntTime>) {
    count([](MobEncounter& e) { e.player_avoids += 1; });
}

void EncounterManager::on_mob_miss(std::optional<HuntTime>) {
    count([](MobEncounter& e) { e.mob_misses += 1; });
}

void EncounterManager::on_deflect(std::optional<HuntTime>) {
    count([](MobEncounter& e) { e.deflects += 1; });
}

void EncounterManager::on_block(std::optional<HuntTime>) {
    count([](MobEncounter& e) { e.blocks += 1; });
}

void EncounterManager::on_loot_group(double total_ped, std::vector<EncounterLootItem> loot_items,
                                     std::optional<HuntTime>) {
    if (!current_) return;  // loot outside an encounter belongs to none
    current_->loot_total_ped += total_ped;
    // Groups add up: a second one extends the items and the total instead of replacing them.
    current_->loot_items.insert(current_->loot_items.end(), std::make_move_iterator(loot_items.begin()),
                                std::make_move_iterator(loot_items.end()));
    current_->outcome = "kill";
    // The event time is not refreshed, so the close timeout keeps running from the last combat
    // event, not from the loot.
    state_ = EncounterState::closing;
}

std::shared_ptr<MobEncounter> EncounterManager::on_death(const std::string& mob_name,
                                                         std::optional<HuntTime> timestamp) {
    if (!current_) return nullptr;
    current_->outcome = "death";
    current_->death_count += 1;
    current_->killed_by_mob = mob_name;
    current_->is_open_ended = true;
    // The killer's name fills in an encounter that had none; a name already known is kept even
    // when another mob struck the last blow.
    if (current_->mob_name == "Unknown" && !mob_name.empty()) {
        current_->mob_name = mob_name;
        current_->mob_name_source = "death_message";
    }
    return close(event_time(timestamp), std::nullopt);
}

std::shared_ptr<MobEncounter> EncounterManager::check_timeout() {
    if (!current_ || !last_event_time_) return nullptr;
    const HuntTime now = hunt_now(clock_);
    // The silence must exceed the timeout: with 5000 ms, exactly 5 s keeps the encounter open and
    // 5.001 s closes it.
    if (now - *last_event_time_ <= close_timeout_) return nullptr;
    return close(now, state_ == EncounterState::closing ? "kill" : "timeout");
}

std::shared_ptr<MobEncounter> EncounterManager::force_close() {
    if (!current_) return nullptr;
    return close(hunt_now(clock_), "force_closed");
}

}  // namespace vardant::hunt
