#pragma once
// The hunt tracking engine. It listens on the bus for the chat-log
// pipeline's game events, builds hunt sessions, hunts and mob encounters
// with the encounter manager, hunt detector, loot filter, tool inference and
// session loadout manager, stores them in the hunt tables and publishes the
// hunt events the hunt page shows. Nothing is tracked before the first
// catch-up has completed, so the replayed backlog never becomes hunt data.
//
// Each step writes in one database unit (a shot with the encounter row it
// needs; a persist with its hunt rows, row update, tool deltas and loot
// lines; a stop, a manual end, a merge, split, abandon or reopen; the close
// of an interrupted encounter at restore), and the events of a step are
// published only after its unit committed. A crash therefore never leaves a
// half-written step behind.
//
// Threads: handlers run on the publishing threads, the tick on the timer's
// thread. One re-entrant tracker lock serialises handlers, public operations
// and ticks, publishing included; it is taken before the database's lock and
// never inside a unit. The destructor (for tests: in production the tracker
// lives until the process ends) cancels the timer and drops the
// subscriptions without the tracker lock, since unsubscribing waits for
// running callbacks.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/core/worker.h"
#include "client/hunt/hunt_events.h"
#include "client/hunt/hunt_records.h"
#include "client/hunt/session_loadouts.h"
#include "client/hunt/tick_timer.h"

namespace vardant {
class AppConfig;
class AppServices;
class Clock;
class Database;
class DatabaseUnit;
}  // namespace vardant
namespace vardant::api {
class DataClient;
}
namespace vardant::chat {
struct CombatEvent;
struct LootGroup;
struct GlobalEvent;
struct PlayerDeathEvent;
}  // namespace vardant::chat

namespace vardant::hunt {

class EncounterManager;
class HuntDetector;
class LootFilter;
class ToolInferenceEngine;

struct HuntTiming {
    std::chrono::milliseconds tick_interval{1000};
    std::chrono::milliseconds calculator_wait{30000};
};

struct HuntTrackerOptions {
    // Null: the machine's clocks.
    Clock* clock = nullptr;
    // Empty: a ThreadTickTimer.
    std::function<std::unique_ptr<TickTimer>()> timer_factory;
    HuntTiming timing;
    // Empty: no calculator; evaluations then fail and snapshots carry no figures.
    // make_hunt_tracker fills an empty one with loadout_calculator_factory.
    LoadoutEvaluationFactory evaluator_factory;
    // Empty: "loadouts.json" in the data cache folder.
    std::filesystem::path cache_path;
};

class HuntTracker : public Worker {
public:
    HuntTracker(AppConfig& config, EventBus& bus, Database& db,
                std::shared_ptr<api::DataClient> data_client = nullptr, HuntTrackerOptions options = {});
    ~HuntTracker() override;
    HuntTracker(const HuntTracker&) = delete;
    HuntTracker& operator=(const HuntTracker&) = delete;

    // Ends a running session; the subscriptions stay.
    void stop() override;
    std::string class_name() const override { return "HuntTracker"; }

    ToolInferenceEngine& tool_inference() { return *tool_inference_; }
    // A copy of the unresolved open-ended encounters, oldest first.
    std::vector<MobEncounter> open_encounters() const;
    bool merge_open_encounter(const std::string& open_id, const std::string& target_id);
    bool abandon_open_encounter(const std::string& open_id);
    bool reopen_encounter(const std::string& encounter_id);
    bool split_merged_encounter(const std::string& target_id, const std::string& source_id);

    // The loadout page's "active_loadout_changed", handled whether or not the tracker is live.
    void on_active_loadout_changed(const Json& loadout, const std::string& weapon_name,
                                   const std::optional<LoadoutFigures>& stats);
    // Subscribes to the loadout page's typed event, whose record holds
    // `loadout`, `weapon_name` and optional `stats` (the calculator's record).
    template <class ActiveLoadoutChanged>
    void follow_active_loadout(const Event<ActiveLoadoutChanged>& event) {
        subscriptions_.emplace_back(bus_, event, [this](const ActiveLoadoutChanged& change) {
            std::optional<LoadoutFigures> figures;
            if (change.stats) figures = figures_of(*change.stats);
            on_active_loadout_changed(change.loadout, change.weapon_name, figures);
        });
    }

    // For tests and the harness: the running session's id, if any.
    std::optional<std::string> running_session_id() const;

private:
    // What one step publishes once its unit committed, in order.
    struct Step;
    // What this process wrote of an encounter.
    struct Written {
        bool row = false;        // its mob_encounters row exists
        bool persisted = false;  // went through hunt detection (or was restored)
        bool loot_stored = false;
        std::map<std::string, EncounterToolStats> tools;  // figures last written
    };
    using Guard = std::lock_guard<std::recursive_mutex>;

    // hunt_tracker_events.cpp
    void on_catchup_complete();
    void on_session_start(const HuntSessionStart& request);
    void on_session_stop();
    void on_combat(const chat::CombatEvent& event);
    void on_loot(const chat::LootGroup& group);
    void on_mob_changed(const MobTargetReport& report);
    void on_tool_changed(const ToolReport& report);
    void on_hunt_end_requested();
    void on_global(const chat::GlobalEvent& global);
    void on_player_death(const chat::PlayerDeathEvent& death);
    void on_blacklist_changed();

    // hunt_tracker.cpp
    bool running() const;
    void init_session(std::optional<std::string> id, std::optional<std::string> primary_mob,
                      std::optional<std::string> loadout_id);
    void end_session();
    void end_session_in_memory();
    void tick();
    void arm_tick();
    bool check_inactivity();
    // Runs `writes` as one unit, then publishes what the step collected. A
    // failure when the session's row is gone ends the session quietly.
    void commit(Step& step, const std::function<void(DatabaseUnit&)>& writes);
    void publish(Step& step);
    OpenEncounterList open_list_payload() const;
    std::shared_ptr<MobEncounter> find_open(const std::string& id) const;
    std::shared_ptr<MobEncounter> find_closed(const std::string& id) const;

    // hunt_tracker_persist.cpp
    void handle_damage(double amount, bool is_crit, HuntTime at);
    void ensure_row(DatabaseUnit& unit, Step& step, const MobEncounter& encounter);
    void persist(DatabaseUnit& unit, Step& step, const std::shared_ptr<MobEncounter>& encounter);
    void detect_hunt(DatabaseUnit& unit, Step& step, const std::shared_ptr<MobEncounter>& encounter);
    void after_death(const std::shared_ptr<MobEncounter>& closed, const std::string& killer);
    static void merge_into(MobEncounter& source, MobEncounter& target);
    static bool can_merge(const MobEncounter& a, const MobEncounter& b);
    void remove_open(const std::string& id);
    void try_restore_session();
    void close_interrupted(DatabaseUnit& unit, MobEncounter& encounter);

    AppConfig& config_;
    EventBus& bus_;
    Database& db_;
    std::shared_ptr<api::DataClient> data_client_;
    const Clock& clock_;
    HuntTiming timing_;
    mutable std::recursive_mutex mutex_;

    std::unique_ptr<HuntSession> session_;
    std::unique_ptr<EncounterManager> manager_;
    std::unique_ptr<HuntDetector> detector_;
    std::unique_ptr<ToolInferenceEngine> tool_inference_;
    std::unique_ptr<SessionLoadoutManager> loadout_mgr_;
    std::unique_ptr<LootFilter> loot_filter_;
    std::unique_ptr<TickTimer> timer_;
    std::map<std::string, Written> persisted_;
    EncounterList open_;
    bool active_ = false;
    bool live_ = false;
    std::optional<HuntTime> last_activity_;
    std::chrono::microseconds auto_timeout_;
    std::vector<Subscription> subscriptions_;
};

// The worker of AppWiring::hunt_tracker: the settings, bus, database, clock
// and data client (when the run mode has one) come from the services. It
// follows the loadout page's active_loadout_changed event and, unless the
// options name another, evaluates loadouts on the real calculator.
std::shared_ptr<Worker> make_hunt_tracker(AppServices& services, HuntTrackerOptions options = {});

}  // namespace vardant::hunt
