/*
 * Keeps a session's loadout entries in step with the gear in use. A loadout comes from the cache
 * file, a change event or a restored entry; evaluate turns it into figures, which go to the
 * inference engine and into an entry that store writes to the database and the session. The combat
 * and loot marks decide whether a change deserves a new entry. The calculator is made once, by
 * whichever of the warm-up and the first evaluation claims it, and a failure there costs the
 * figures but not the entry. The session is only borrowed, so it must stay alive until end_session
 * or until another takes its place.
 */
#include "client/hunt/session_loadouts.h"
#include "client/core/unicode_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/thread.h"
#include "client/hunt/hunt_store.h"
#include "client/hunt/tool_inference.h"

namespace vardant::hunt {

namespace {

log::Logger& loadout_manager_log() { return log::get_logger("LoadoutManager"); }

// Reads Gear, Weapon, Name and trims the result. A missing or wrongly typed step gives an empty
// name, which evaluate takes as no weapon.
std::string weapon_of(const Json& loadout) {
    if (!loadout.is_object()) return {};
    const auto gear = loadout.find("Gear");
    if (gear == loadout.end() || !gear->is_object()) return {};
    const auto weapon = gear->find("Weapon");
    if (weapon == gear->end() || !weapon->is_object()) return {};
    const auto name = weapon->find("Name");
    if (name == weapon->end() || !name->is_string()) return {};
    return std::string(trim_white_space(name->get<std::string>()));
}

}  // namespace

// The number 42 gives "42", so it can match an id configured as text. A missing or null id gives
// an empty text, which load_active_loadout never looks for.
std::string loadout_id_of(const Json& record) {
    if (!record.is_object()) return {};
    const auto id = record.find("Id");
    if (id == record.end() || id->is_null()) return {};
    return id->is_string() ? id->get<std::string>() : write_json(*id);
}

// What the warm-up thread fills; it holds this, never the manager.
struct SessionLoadoutManager::Warm {
    LoadoutEvaluationFactory factory;
    std::mutex mutex;
    std::condition_variable ready_signal;
    // Claimed under the mutex by the thread that will make the calculator and never reset, so the
    // factory is run at most once.
    bool started = false;
    // Means that the attempt is over, not that it succeeded; the calculator pointer tells which.
    bool ready = false;
    std::unique_ptr<LoadoutEvaluation> calculator;

    // Makes the calculator; the failure propagates.
    void prepare() {
        if (!factory) throw std::runtime_error("the loadout calculator is not available");
        // Runs outside the lock. A waiter must get the mutex back before its timed wait can
        // return, so a slow factory under the lock would defeat the time limit.
        auto made = factory();
        std::lock_guard lock(mutex);
        calculator = std::move(made);
    }
    void raise_ready() {
        {
            // Changing the flag under the mutex keeps a waiter from missing the signal between its
            // check and its sleep.
            std::lock_guard lock(mutex);
            ready = true;
        }
        ready_signal.notify_all();
    }
};

SessionLoadoutManager::SessionLoadoutManager(const AppConfig& config, Database& db, const Clock& clock,
                                             ToolInferenceEngine& inference, LoadoutEvaluationFactory factory,
                                             std::filesystem::path cache_path,
                                             std::chrono::milliseconds calculator_wait)
    : config_(config),
      db_(db),
      clock_(clock),
      inference_(inference),
      cache_path_(std::move(cache_path)),
      calculator_wait_(calculator_wait),
      warm_(std::make_shared<Warm>()) {
    warm_->factory = std::move(factory);
}

SessionLoadoutManager::~SessionLoadoutManager() = default;

void SessionLoadoutManager::warmup() {
    {
        std::lock_guard lock(warm_->mutex);
        if (warm_->started) return;
        warm_->started = true;
    }
    start_thread(
        "loadout-warmup",
        [warm = warm_] {
            try {
                warm->prepare();
                loadout_manager_log().info("Calculator pre-warmed");
            } catch (const std::exception& error) {
                loadout_manager_log().error("Calculator warmup failed: {}", error.what());
            }
            // Raised after a failure too, or a waiting evaluation would sit out its whole time
            // limit for nothing.
            warm->raise_ready();
        },
        true);
}

// Returns the finished calculator, waits for a running attempt, or makes it on the calling thread.
// Throws when none results; evaluate catches that.
LoadoutEvaluation* SessionLoadoutManager::ready_calculator() {
    std::unique_lock lock(warm_->mutex);
    if (warm_->calculator) return warm_->calculator.get();
    if (warm_->started) {
        warm_->ready_signal.wait_for(lock, calculator_wait_, [&] { return warm_->ready; });
    } else {
        warm_->started = true;
        // prepare and raise_ready take this mutex themselves, so it must be free here. The claim
        // above already keeps other threads from starting a second attempt.
        lock.unlock();
        try {
            warm_->prepare();
        } catch (...) {
            warm_->raise_ready();
            throw;
        }
        warm_->raise_ready();
        lock.lock();
    }
    // Reached without a calculator after a timeout or a failed attempt. After a timeout a later
    // call can still succeed, once the warm-up has finished.
    if (!warm_->calculator) throw std::runtime_error("the loadout calculator is not ready");
    return warm_->calculator.get();
}

// Three outcomes: nothing without a weapon, the name alone when the calculation fails, or name and
// figures. Figures therefore imply a name, which the callers rely on when they dereference it.
SessionLoadoutManager::Evaluated SessionLoadoutManager::evaluate(const Json& loadout) {
    Evaluated result;
    const std::string weapon = weapon_of(loadout);
    if (weapon.empty()) return result;
    result.weapon_name = weapon;
    try {
        result.stats = ready_calculator()->evaluate(loadout);
    } catch (const std::exception& error) {
        loadout_manager_log().error("Loadout evaluation failed: {}", error.what());
    }
    return result;
}

// Uses the first cached record whose id matches the configured one. Without an id, a file or a
// match the active loadout stays as it was.
void SessionLoadoutManager::load_active_loadout() {
    const auto id = config_.active_loadout_id();
    if (!id || id->empty()) return;
    std::error_code missing;
    if (!std::filesystem::exists(cache_path_, missing)) return;
    Json records;
    try {
        std::ifstream in(cache_path_, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + cache_path_.string());
        records = Json::parse(in);
    } catch (const std::exception& error) {
        loadout_manager_log().error("Failed to load active loadout: {}", error.what());
        return;
    }
    if (!records.is_array()) return;
    for (const auto& record : records) {
        if (loadout_id_of(record) != *id) continue;
        // Set before the evaluation, so a loadout whose figures fail can still be recorded by a
        // snapshot.
        active_loadout_ = record;
        const auto evaluated = evaluate(record);
        if (evaluated.stats) {
            active_stats_ = evaluated.stats;
            inference_.load_from_loadout_stats(*evaluated.weapon_name, *evaluated.stats);
        }
        return;
    }
}

void SessionLoadoutManager::on_active_loadout_changed(const Json& loadout, const std::string& weapon_name,
                                                      const std::optional<LoadoutFigures>& stats) {
    active_loadout_ = loadout;
    active_stats_ = stats;
    if (!weapon_name.empty() && stats) inference_.load_from_loadout_stats(weapon_name, *stats);
    // Without combat or loot since the last snapshot no entry is added, so trying several loadouts
    // between fights leaves no trail. The next change after a fight is recorded.
    if (session_ && (combat_since_snapshot_ || loot_since_snapshot_)) take_snapshot("external_update");
}

void SessionLoadoutManager::clear_marks() {
    combat_since_snapshot_ = false;
    loot_since_snapshot_ = false;
    // Damage left from one session must not count towards the threshold in the next.
    unmatched_.clear();
}

void SessionLoadoutManager::start_session(HuntSession& session) {
    session_ = &session;
    clear_marks();
    // Comes before the snapshot, which would otherwise have no loadout to record; if there is
    // still none, the session starts without an entry.
    if (!active_loadout_) load_active_loadout();
    if (active_loadout_) take_snapshot("snapshot");
}

void SessionLoadoutManager::end_session() {
    session_ = nullptr;
    clear_marks();
}

// Rebuilds the signature from the figures stored in the last entry, without the calculator, and
// adds no entry of its own.
void SessionLoadoutManager::restore_session(HuntSession& session) {
    session_ = &session;
    clear_marks();
    if (!session.loadout_entries.empty()) {
        const SessionLoadoutEntry& last = session.loadout_entries.back();
        if (last.weapon_name && last.damage_min > 0) {
            inference_.load_signature(*last.weapon_name, last.damage_min, last.damage_max,
                                      (last.damage_min + last.damage_max) / 2, last.cost_per_shot,
                                      last.crit_damage);
        }
        // take_snapshot stores an empty object when there is no loadout, so an empty one must not
        // become the active loadout.
        if (last.loadout_data.is_object() && !last.loadout_data.empty()) active_loadout_ = last.loadout_data;
    }
    loadout_manager_log().info("Loadout manager restored for session {}", session.id);
}

void SessionLoadoutManager::take_snapshot(const std::string& source) {
    if (!session_) return;
    Evaluated evaluated;
    if (active_loadout_) evaluated = evaluate(*active_loadout_);
    SessionLoadoutEntry entry;
    entry.session_id = session_->id;
    entry.loadout_data = active_loadout_ ? *active_loadout_ : Json::object();
    entry.weapon_name = evaluated.weapon_name;
    if (evaluated.stats) {
        inference_.load_from_loadout_stats(*evaluated.weapon_name, *evaluated.stats);
        // A cost of 12.5 PEC is stored as 0.125 PED per shot.
        entry.cost_per_shot = evaluated.stats->cost / 100.0;
        entry.damage_min = evaluated.stats->damage_interval_min;
        entry.damage_max = evaluated.stats->damage_interval_max;
        entry.crit_damage = evaluated.stats->crit_damage;
    }
    entry.source = source;
    entry.timestamp = hunt_now(clock_);
    // Copied for the log line, because the entry is moved away before it is written.
    const std::string weapon = entry.weapon_name.value_or("None");
    const double cost = entry.cost_per_shot;
    store(std::move(entry));
    // From here on only new combat or loot lets a loadout change add another entry.
    combat_since_snapshot_ = false;
    loot_since_snapshot_ = false;
    loadout_manager_log().info("Loadout snapshot created: weapon={} cost/shot={} source={}", weapon,
                               format_fixed(cost, 4), source);
}

// Needs a running session, which both callers check. The row is inserted first to obtain the id,
// so if the insert throws the session's list is unchanged.
void SessionLoadoutManager::store(SessionLoadoutEntry entry) {
    entry.id = insert_session_loadout(db_, entry.session_id, hunt_time_text(entry.timestamp),
                                      write_json(entry.loadout_data, JsonStyle::spaced()), entry.weapon_name,
                                      entry.cost_per_shot, entry.damage_min, entry.damage_max, entry.source,
                                      entry.crit_damage);
    session_->loadout_entries.push_back(std::move(entry));
}

void SessionLoadoutManager::on_unmatched_damage(double damage) {
    if (!session_ || damage <= 0) return;
    unmatched_.push_back(damage);
    // Hits of 12.5, 30 and 18 make one entry with the range 12.5 to 30 at the third. They need not
    // be consecutive: only a new entry or a session change clears them.
    if (unmatched_.size() < static_cast<std::size_t>(AUTO_DETECT_THRESHOLD)) return;
    const auto [low, high] = std::minmax_element(unmatched_.begin(), unmatched_.end());
    SessionLoadoutEntry entry;
    entry.session_id = session_->id;
    entry.weapon_name = "Unknown weapon";
    entry.damage_min = *low;
    entry.damage_max = *high;
    entry.source = "auto_detected";
    entry.timestamp = hunt_now(clock_);
    // Must follow the copies above, since low and high point into this list. Emptying it also
    // makes the next entry need a full new set of hits.
    unmatched_.clear();
    // Passed as a copy because the log line below still reads the entry.
    store(entry);
    loadout_manager_log().info("Auto-detected unknown weapon: damage range {} - {}",
                               format_fixed(entry.damage_min, 1), format_fixed(entry.damage_max, 1));
}

}  // namespace vardant::hunt
