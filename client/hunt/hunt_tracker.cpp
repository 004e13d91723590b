// The hunt tracker's construction, session lifecycle, timer chain and steps.
#include "client/hunt/hunt_tracker.h"
#include "client/hunt/hunt_log.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "client/api/data_client.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/database/database_error.h"
#include "client/core/logger.h"
#include "client/core/uuid.h"
#include "client/hunt/encounter_manager.h"
#include "client/hunt/hunt_calculator.h"
#include "client/hunt/hunt_detector.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/hunt_store.h"
#include "client/hunt/hunt_tracker_step.h"
#include "client/hunt/loot_filter.h"
#include "client/hunt/tool_inference.h"
#include "client/loadout/loadout_events.h"

namespace vardant::hunt {

namespace {

// "H:MM:SS", with six decimals of the seconds when they are not whole, and
// "N day(s), " in front of a day or more.
std::string elapsed_text(std::chrono::microseconds elapsed) {
    using namespace std::chrono;
    // Each step takes its whole units off the rest, so 90061.5 seconds becomes "1 day,
    // 1:01:01.500000".
    const auto days = duration_cast<hours>(elapsed).count() / 24;
    auto rest = elapsed - hours(days * 24);
    const auto h = duration_cast<hours>(rest);
    rest -= h;
    const auto m = duration_cast<minutes>(rest);
    rest -= m;
    const auto s = duration_cast<seconds>(rest);
    const auto micros = (rest - s).count();
    std::string text = days > 0 ? fmt::format("{} day{}, ", days, days == 1 ? "" : "s") : std::string();
    text += fmt::format("{}:{:02}:{:02}", h.count(), m.count(), s.count());
    if (micros != 0) text += fmt::format(".{:06}", micros);
    return text;
}

std::filesystem::path default_cache_path() { return api::CACHE_DIR() / "loadouts.json"; }

}  // namespace

// Builds the helpers first and subscribes last, because a handler can run on a publishing thread
// as soon as its subscription exists. The tool inference engine is made in the initialiser list
// since the loadout manager is handed a reference to it.
HuntTracker::HuntTracker(AppConfig& config, EventBus& bus, Database& db,
                         std::shared_ptr<api::DataClient> data_client, HuntTrackerOptions options)
    : config_(config),
      bus_(bus),
      db_(db),
      data_client_(std::move(data_client)),
      clock_(options.clock ? *options.clock : system_clock()),
      timing_(options.timing),
      tool_inference_(std::make_unique<ToolInferenceEngine>(clock_)),
      auto_timeout_(std::chrono::milliseconds(config.session_auto_timeout_ms())) {
    loadout_mgr_ = std::make_unique<SessionLoadoutManager>(
        config_, db_, clock_, *tool_inference_, std::move(options.evaluator_factory),
        options.cache_path.empty() ? default_cache_path() : options.cache_path, timing_.calculator_wait);
    // Takes the member, as the parameter data_client has already been moved from.
    loot_filter_ = std::make_unique<LootFilter>(config_, data_client_);
    timer_ = options.timer_factory ? options.timer_factory() : std::make_unique<ThreadTickTimer>();

    subscriptions_.emplace_back(bus_, chat::catchup_complete_event, [this] { on_catchup_complete(); });
    subscriptions_.emplace_back(bus_, hunt_session_started_event,
                                [this](const HuntSessionStart& r) { on_session_start(r); });
    subscriptions_.emplace_back(bus_, hunt_session_stopped_event,
                                [this](const HuntSessionRef&) { on_session_stop(); });
    subscriptions_.emplace_back(bus_, chat::combat_event,
                                [this](const chat::CombatEvent& e) { on_combat(e); });
    subscriptions_.emplace_back(bus_, chat::loot_group_event,
                                [this](const chat::LootGroup& g) { on_loot(g); });
    subscriptions_.emplace_back(bus_, mob_target_changed_event,
                                [this](const MobTargetReport& r) { on_mob_changed(r); });
    subscriptions_.emplace_back(bus_, active_tool_changed_event,
                                [this](const ToolReport& r) { on_tool_changed(r); });
    subscriptions_.emplace_back(bus_, hunt_end_requested_event,
                                [this](const HuntSessionRef&) { on_hunt_end_requested(); });
    subscriptions_.emplace_back(bus_, chat::global_event,
                                [this](const chat::GlobalEvent& g) { on_global(g); });
    subscriptions_.emplace_back(bus_, chat::player_death_event,
                                [this](const chat::PlayerDeathEvent& d) { on_player_death(d); });
    subscriptions_.emplace_back(bus_, chat::player_revived_event, [this](const chat::PlayerRevivedEvent&) {
        Guard guard(mutex_);
        if (live_) hunt_log().info("Player revived");
    });
    subscriptions_.emplace_back(bus_, loot_blacklist_changed_event, [this] { on_blacklist_changed(); });
}

// The timer object has to outlive the subscriptions: a handler still running while they are
// dropped can start a session and arm it. It is then destroyed explicitly, because open_ and
// persisted_, which tick() uses, are declared after it and would otherwise go first.
HuntTracker::~HuntTracker() {
    timer_->cancel();
    subscriptions_.clear();
    timer_.reset();
}

void HuntTracker::stop() {
    Guard guard(mutex_);
    // May rethrow a storage failure; the timer is cancelled by then, as end_session clears the
    // memory state before it throws.
    if (session_) end_session();
    timer_->cancel();
}

// Takes no lock itself; callers hold mutex_. init_session creates the session before the manager
// and sets active_ after both, so code that has seen true may use session_ and manager_.
bool HuntTracker::running() const { return active_ && manager_ != nullptr; }

std::optional<std::string> HuntTracker::running_session_id() const {
    Guard guard(mutex_);
    if (!running()) return std::nullopt;
    return session_->id;
}

std::vector<MobEncounter> HuntTracker::open_encounters() const {
    Guard guard(mutex_);
    std::vector<MobEncounter> copies;
    // Copies the records, not the pointers, since the tracker goes on changing the originals after
    // the lock is released.
    for (const auto& encounter : open_) copies.push_back(*encounter);
    return copies;
}

void HuntTracker::on_active_loadout_changed(const Json& loadout, const std::string& weapon_name,
                                            const std::optional<LoadoutFigures>& stats) {
    Guard guard(mutex_);
    loadout_mgr_->on_active_loadout_changed(loadout, weapon_name, stats);
    // The loadout manager hears of the change even without a session, but the event needs a
    // session id.
    if (running()) bus_.publish(session_loadout_updated_event, HuntSessionRef{session_->id});
}

// Builds the whole session in memory, then stores its row, and starts the loadout manager and the
// tick only once that row exists. Does nothing while a session runs; if the insert fails, the
// memory state is undone and the exception passed on. The caller holds the lock.
void HuntTracker::init_session(std::optional<std::string> id, std::optional<std::string> primary_mob,
                               std::optional<std::string> loadout_id) {
    if (running()) return;
    session_ = std::make_unique<HuntSession>();
    // An empty id counts as no id and gets a random one.
    session_->id = id && !id->empty() ? *id : random_uuid();
    session_->start_time = hunt_now(clock_);
    session_->loadout_id = std::move(loadout_id);
    session_->primary_mob = std::move(primary_mob);
    manager_ = std::make_unique<EncounterManager>(config_, *session_, clock_);
    detector_ = std::make_unique<HuntDetector>(config_, clock_);
    loot_filter_->invalidate_mob_cache();
    active_ = true;
    // Inactivity counts from the start, so a session that never sees an event times out as well.
    last_activity_ = session_->start_time;
    try {
        insert_hunt_session(db_, session_->id, hunt_time_text(session_->start_time), session_->loadout_id,
                            session_->primary_mob);
    } catch (...) {
        end_session_in_memory();  // a session whose row never landed would fail every later write
        throw;
    }
    loadout_mgr_->start_session(*session_);
    arm_tick();
    hunt_log().warning("Session started: {}", session_->id);
}

// Closes the current encounter, then the hunt, then the open encounters and last the session row,
// all in one unit. The encounter goes first because persisting it runs hunt detection, which needs
// the hunt still current. The step's events go out from commit, while running() is still true.
void HuntTracker::end_session() {
    if (!session_) return;
    const HuntTime now = hunt_now(clock_);
    std::exception_ptr failure;
    try {
        Step step;
        commit(step, [&](DatabaseUnit& unit) {
            if (auto closed = manager_ ? manager_->force_close() : nullptr) {
                persist(unit, step, closed);
                step.add(hunt_encounter_ended_event, *closed);
            }
            if (auto hunt = detector_ ? detector_->end_current_hunt(now) : nullptr) {
                end_hunt(unit, hunt->id, hunt_time_text(now), hunt->total_cost());
                step.add(hunt_ended_event, to_summary(*hunt));
            }
            // Nothing can merge or reopen these once open_ is cleared below, so they are stored
            // with a final outcome.
            for (const auto& open : open_) {
                open->outcome = "abandoned";
                open->is_open_ended = false;
                persist(unit, step, open);
            }
            session_->end_time = now;
            end_hunt_session(unit, session_->id, hunt_time_text(now));
            step.add(hunt_session_updated_event, to_summary(*session_));
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // A session that cannot be stored as ended still ends here, or it would
    // run on and fail every later event again.
    end_session_in_memory();
    // Rethrown only after the cleanup, so the caller learns of the failure but finds no session
    // left.
    if (failure) std::rethrow_exception(failure);
}

// Drops all session state without touching the database. It serves a normal end, a failed start
// and a session whose row has vanished. Afterwards session_, manager_ and detector_ are null, so
// code that goes on after a commit must check running() again.
void HuntTracker::end_session_in_memory() {
    // commit may already have ended the session inside end_session; the second call then stops
    // here.
    if (!session_) return;
    const std::string id = session_->id;
    if (detector_) detector_->reset();
    loadout_mgr_->end_session();
    open_.clear();
    // Reached with the lock held, and from the timer's own callback when a tick ends the session.
    // A timer whose cancel() waited for a running tick would deadlock here.
    timer_->cancel();
    active_ = false;
    last_activity_.reset();
    persisted_.clear();
    hunt_log().warning("Session ended: {}", id);
    // The manager was built on *session_, so it goes before the session.
    manager_.reset();
    detector_.reset();
    session_.reset();
}

// Arms one tick; each tick arms the next as its last act, so the chain ends when a tick returns
// without doing so.
void HuntTracker::arm_tick() {
    timer_->arm(timing_.tick_interval, [this] { tick(); });
}

void HuntTracker::tick() {
    Guard guard(mutex_);
    // The session may have ended while this tick waited for the lock; the chain stops here.
    if (!running()) return;
    try {
        if (auto closed = manager_->check_timeout()) {
            Step step;
            // A timed-out encounter in which the player dealt damage may be unfinished, so it
            // stays in open_ for a later merge, abandon or reopen. One without damage is only
            // persisted as closed. It is pushed before open_list_payload() so that the published
            // list includes it.
            if (closed->outcome == "timeout" && closed->damage_dealt > 0) {
                closed->is_open_ended = true;
                open_.push_back(closed);
                step.add(open_encounter_updated_event, open_list_payload());
            }
            commit(step, [&](DatabaseUnit& unit) {
                persist(unit, step, closed);
                step.add(hunt_encounter_ended_event, *closed);
                step.add(hunt_session_updated_event, to_summary(*session_));
            });
        }
        if (check_inactivity()) return;
    } catch (const std::exception& error) {
        // Logged rather than passed on, so one failed step does not break the tick chain.
        hunt_log().error("Timeout checker error: {}", error.what());
    }
    // Both commit and a throwing end_session can have ended the session by now.
    if (running()) arm_tick();
}

bool HuntTracker::check_inactivity() {
    if (!running() || !last_activity_) return false;
    const auto elapsed = hunt_now(clock_) - *last_activity_;
    // The limit itself still counts as active: with a 60000 ms timeout, exactly 60 s goes on and
    // 60.000001 s ends the session.
    if (elapsed <= auto_timeout_) return false;
    hunt_log().warning("Session auto-timeout after {} inactivity", elapsed_text(elapsed));
    // Published while session_ still holds the id. If a subscriber ends the session in response,
    // end_session below finds none and returns.
    bus_.publish(session_auto_timeout_event,
                 SessionAutoTimeout{session_->id, std::chrono::duration<double>(elapsed).count()});
    end_session();
    return true;
}

// When the unit fails, the step's events and written figures are never used. A DatabaseError is
// passed on while the session's row still exists; if the row is gone, the session ends in memory
// and commit returns normally. A normal return therefore does not prove that the writes landed.
void HuntTracker::commit(Step& step, const std::function<void(DatabaseUnit&)>& writes) {
    try {
        db_.run(CommitRule::automatic, writes);
    } catch (const DatabaseError&) {
        if (!session_ || get_hunt_session(db_, session_->id)) throw;
        // The session's rows were removed under it (a re-parse, a deletion).
        hunt_log().warning("Session {} no longer stored; tracking stopped", session_->id);
        // Taken before the cleanup destroys session_.
        const SessionSummary summary = to_summary(*session_);
        end_session_in_memory();
        bus_.publish(hunt_session_updated_event, summary);
        return;
    }
    // Moved over only after the commit, so persisted_ never claims rows that were rolled back.
    for (auto& [id, written] : step.written) persisted_[id] = std::move(written);
    step.written.clear();
    publish(step);
}

void HuntTracker::publish(Step& step) {
    // Moved out first, so publishing the same step again cannot repeat its events.
    auto events = std::move(step.events);
    step.events.clear();
    for (auto& publish_event : events) publish_event(bus_);
}

OpenEncounterList HuntTracker::open_list_payload() const {
    OpenEncounterList list;
    for (const auto& e : open_) list.push_back(to_open_summary(*e));
    return list;
}

// Null when the id is not open. The shared pointer keeps the record alive even if it is removed
// from open_ meanwhile.
std::shared_ptr<MobEncounter> HuntTracker::find_open(const std::string& id) const {
    for (const auto& e : open_) {
        if (e->id == id) return e;
    }
    return nullptr;
}

// Searches only the session's own list; the manager's current encounter is looked up separately.
std::shared_ptr<MobEncounter> HuntTracker::find_closed(const std::string& id) const {
    if (!session_) return nullptr;
    for (const auto& e : session_->encounters) {
        if (e->id == id) return e;
    }
    return nullptr;
}

// Fills the gaps in the options from the services before building the tracker. The evaluator
// factory gets its copy of the client first, because the client is then moved into the tracker; it
// is null when the services have none.
std::shared_ptr<Worker> make_hunt_tracker(AppServices& services, HuntTrackerOptions options) {
    if (!options.clock) options.clock = &services.clock();
    auto client = services.has_data_client() ? services.data_client() : nullptr;
    if (!options.evaluator_factory)
        options.evaluator_factory = loadout_calculator_factory(services.settings(), client);
    auto tracker = std::make_shared<HuntTracker>(services.settings(), services.bus(), services.database(),
                                                 std::move(client), std::move(options));
    tracker->follow_active_loadout(loadout::active_loadout_changed_event);
    return tracker;
}

}  // namespace vardant::hunt
