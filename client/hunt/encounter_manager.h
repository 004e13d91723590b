#pragma once
// Decides which encounter each combat and loot event of a session belongs to,
// when an encounter begins and ends, and how it ended. One manager lives as
// long as one session; it touches neither the database nor the bus. Every
// encounter it closes is appended to the session's list before it is
// returned, and the caller persists and publishes it.
//
// Not locked: the tracker serialises every call. Times are UTC; events
// without a timestamp use the clock's UTC wall time, and name changes, forced
// closes and timeouts always do.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/hunt/hunt_records.h"
#include "client/hunt/hunt_time.h"

namespace vardant {
class AppConfig;
class Clock;
}  // namespace vardant

namespace vardant::hunt {

enum class EncounterState {
    idle,     // no encounter in progress
    active,   // an encounter takes the events
    closing,  // loot arrived; waits for more combat or the close timeout
};

class EncounterManager {
public:
    // Reads encounter_close_timeout_ms once.
    EncounterManager(const AppConfig& config, HuntSession& session, const Clock& clock);

    EncounterState state() const { return state_; }
    const std::shared_ptr<MobEncounter>& current_encounter() const { return current_; }
    const std::optional<std::string>& current_tool() const { return current_tool_; }
    const std::optional<HuntTime>& last_event_time() const { return last_event_time_; }

    void set_current_tool(std::optional<std::string> tool_name) { current_tool_ = std::move(tool_name); }

    // Each returns the encounter it closed, or null.
    std::shared_ptr<MobEncounter> on_mob_name_detected(const std::string& mob_name, double confidence = 1.0,
                                                       const std::string& source = "ocr");
    std::shared_ptr<MobEncounter> on_death(const std::string& mob_name,
                                           std::optional<HuntTime> timestamp = std::nullopt);
    std::shared_ptr<MobEncounter> check_timeout();
    std::shared_ptr<MobEncounter> force_close();

    // Shots, hits taken and target avoids open an encounter when none runs.
    void on_damage_dealt(double amount, bool is_crit = false,
                         std::optional<HuntTime> timestamp = std::nullopt);
    void on_damage_received(double amount, std::optional<HuntTime> timestamp = std::nullopt);
    void on_target_avoid(std::optional<HuntTime> timestamp = std::nullopt);
    // These only count into a running encounter.
    void on_heal(double amount, std::optional<HuntTime> timestamp = std::nullopt);
    void on_player_avoid(std::optional<HuntTime> timestamp = std::nullopt);
    void on_mob_miss(std::optional<HuntTime> timestamp = std::nullopt);
    void on_deflect(std::optional<HuntTime> timestamp = std::nullopt);
    void on_block(std::optional<HuntTime> timestamp = std::nullopt);
    // `total_ped`: the raw value of the whole group; `loot_items`: its classified lines.
    void on_loot_group(double total_ped, std::vector<EncounterLootItem> loot_items = {},
                       std::optional<HuntTime> timestamp = std::nullopt);

private:
    HuntTime event_time(std::optional<HuntTime> timestamp) const;
    void start(const std::string& mob_name, const std::string& source, double confidence, HuntTime at);
    // The shot, hit taken or target avoid of an idle manager.
    void open_unnamed(HuntTime at);
    std::shared_ptr<MobEncounter> close(HuntTime at, std::optional<std::string> outcome);
    // Counts into the running encounter, if any.
    template <class Change>
    void count(Change change);

    HuntSession& session_;
    const Clock& clock_;
    std::chrono::microseconds close_timeout_;
    EncounterState state_ = EncounterState::idle;
    std::shared_ptr<MobEncounter> current_;
    std::optional<std::string> current_tool_;
    std::optional<HuntTime> last_event_time_;
};

}  // namespace vardant::hunt
