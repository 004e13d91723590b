#pragma once
// The loadout history of the running hunt session: a snapshot when a session
// starts, another when the active loadout changes after combat or loot, and
// an "Unknown weapon" entry when damage keeps arriving that no weapon
// signature explains. Every evaluation loads the weapon's signature into the
// tracker's tool inference engine, which is how shots get their cost.
// Logs through "LoadoutManager".
//
// Money is PED here: the calculator's cost (PEC) is divided by 100 where it
// enters. The calculator is made by a factory, on the daemon thread
// "loadout-warmup" after the catch-up, or on the first evaluation's thread.
// Only the tracker calls in, under its own lock; the warm-up fills shared
// state and never touches the manager.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/hunt/hunt_records.h"

namespace vardant {
class AppConfig;
class Clock;
class Database;
}  // namespace vardant

namespace vardant::hunt {

class ToolInferenceEngine;

// What the hunt needs of the loadout calculator's statistics (cost in PEC).
struct LoadoutFigures {
    double total_damage = 0;
    double damage_interval_min = 0;
    double damage_interval_max = 0;
    double crit_damage = 1.0;
    double cost = 0;
};

// The figures of the loadout calculator's statistics record.
template <class LoadoutStats>
LoadoutFigures figures_of(const LoadoutStats& stats) {
    return LoadoutFigures{stats.total_damage, stats.damage_interval_min, stats.damage_interval_max,
                          stats.crit_damage, stats.cost};
}

// The calculator as the hunt uses it: evaluates a loadout record, or throws.
class LoadoutEvaluation {
public:
    virtual ~LoadoutEvaluation() = default;
    virtual LoadoutFigures evaluate(const Json& loadout) = 0;
};

// Makes a ready calculator (script engine and entity lists); throws when it cannot.
using LoadoutEvaluationFactory = std::function<std::unique_ptr<LoadoutEvaluation>()>;

// An entry's "Id" as text: a string as itself, anything else as its JSON text.
std::string loadout_id_of(const Json& record);

class SessionLoadoutManager {
public:
    static constexpr int AUTO_DETECT_THRESHOLD = 3;

    SessionLoadoutManager(const AppConfig& config, Database& db, const Clock& clock,
                          ToolInferenceEngine& inference, LoadoutEvaluationFactory factory,
                          std::filesystem::path cache_path, std::chrono::milliseconds calculator_wait);
    ~SessionLoadoutManager();
    SessionLoadoutManager(const SessionLoadoutManager&) = delete;
    SessionLoadoutManager& operator=(const SessionLoadoutManager&) = delete;

    const std::optional<Json>& active_loadout() const { return active_loadout_; }

    // Only the first call starts the warm-up.
    void warmup();
    void load_active_loadout();
    void on_active_loadout_changed(const Json& loadout, const std::string& weapon_name,
                                   const std::optional<LoadoutFigures>& stats);

    void start_session(HuntSession& session);
    void end_session();
    void restore_session(HuntSession& session);

    void on_combat() { combat_since_snapshot_ = true; }
    void on_loot() { loot_since_snapshot_ = true; }
    void on_unmatched_damage(double damage);

    struct Warm;

private:
    struct Evaluated {
        std::optional<std::string> weapon_name;
        std::optional<LoadoutFigures> stats;
    };
    Evaluated evaluate(const Json& loadout);
    LoadoutEvaluation* ready_calculator();
    void take_snapshot(const std::string& source);
    void store(SessionLoadoutEntry entry);
    void clear_marks();

    const AppConfig& config_;
    Database& db_;
    const Clock& clock_;
    ToolInferenceEngine& inference_;
    std::filesystem::path cache_path_;
    std::chrono::milliseconds calculator_wait_;
    std::shared_ptr<Warm> warm_;
    std::optional<Json> active_loadout_;
    std::optional<LoadoutFigures> active_stats_;
    HuntSession* session_ = nullptr;
    bool combat_since_snapshot_ = false;
    bool loot_since_snapshot_ = false;
    std::vector<double> unmatched_;
};

}  // namespace vardant::hunt
