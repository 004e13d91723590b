/*
 * Puts a hunt tracker under a test's full control: inputs are published on the bus, time stands
 * still until the test moves it, and the timer fires on request. The constructor opens the
 * database and starts recording before a tracker exists, so its earliest events are caught. A test
 * then calls make_tracker() or live_tracker(), feeds it through the helpers, and checks the
 * outcome in the recorded events or with SQL through the observer. Helpers that tick need a
 * tracker first, since building one supplies the timer.
 */
#pragma once
// A hunt tracker on a real database file, a real bus, a fake clock and a
// timer that ticks when the test says, with every hunt event recorded.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/hunt_tracker.h"
#include "client/hunt/tool_inference.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/hunt/hunt_test_time.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::hunt {

struct Published {
    std::string name;
    Json payload;
};

class HuntTrackerTest : public ::testing::Test {
protected:
    HuntTrackerTest() {
        log::init(true);
        // Set before the database opens, because the database is given this clock.
        set_clock("2024-05-01T12:00:00");
        db_ = std::make_unique<Database>(dir_.path() / "vardant.db", DatabaseOptions{{}, &clock_});
        observer_ = std::make_unique<test::SqliteObserver>(dir_.path() / "vardant.db");
        recorders_ = subscribe_recorded(bus_, [this](std::string_view name, Json payload) {
            // Events may arrive on a thread other than the test's, so the list is guarded here and
            // wherever it is read or cleared.
            std::lock_guard lock(mutex_);
            published_.push_back({std::string(name), std::move(payload)});
        });
    }
    // The tracker goes first, while the bus, the database and the recorders it can still reach are
    // alive.
    ~HuntTrackerTest() override { tracker_.reset(); }

    // Both clocks at `text`, the local one `offset_minutes` east of UTC.
    void set_clock(const char* text, int offset_minutes = 0) {
        hunt::set_utc(clock_, text);
        // Local time is the UTC time plus the offset: 12:00:00 with 90 minutes gives 13:30:00. The
        // offset applies to this call alone and is not stored in `offset_minutes_`.
        const auto local = at(text) + std::chrono::minutes(offset_minutes);
        const auto seconds = std::chrono::floor<std::chrono::seconds>(local);
        clock_.set_local(LocalDateTime{ChatTime::from_seconds(seconds.time_since_epoch().count()),
                                       static_cast<int>((local - seconds).count())});
    }

    HuntTracker& make_tracker() {
        HuntTrackerOptions options;
        options.clock = &clock_;
        options.timer_factory = [this] {
            auto timer = std::make_unique<ManualTickTimer>();
            // Not owned: the pointer is good for as long as the tracker keeps its timer.
            timer_ = timer.get();
            return timer;
        };
        options.cache_path = dir_.path() / "loadouts.json";
        // On a second call the new tracker is built before the old one is destroyed, so for a
        // moment both exist on the same bus and database.
        tracker_ = std::make_unique<HuntTracker>(config_, bus_, *db_, nullptr, std::move(options));
        return *tracker_;
    }
    // A tracker that is live, with the one_kill weapon's signature.
    HuntTracker& live_tracker() {
        make_tracker();
        // Loaded before the catch-up event, so the weapon is known by the time the first shot
        // arrives.
        tracker_->tool_inference().load_signature("Calder BLP Carbine (L)", 20, 40, 40, 0.04, 1.5);
        bus_.publish(chat::catchup_complete_event);
        return *tracker_;
    }

    void combat(chat::MessageType type, std::optional<double> amount = std::nullopt) {
        // The line time is a default ChatTime, so a test places the event in time by moving the
        // clock before the call.
        bus_.publish(chat::combat_event, chat::CombatEvent{ChatTime{}, type, amount});
    }
    void shot(double amount) { combat(chat::MessageType::DAMAGE_DEALT, amount); }
    void loot(std::vector<std::pair<std::string, double>> lines) {
        chat::LootGroup group;
        for (auto& [name, value] : lines) {
            // The quantity is the value in hundredths, with decimals cut off: 0.5 gives 50 and 1.2
            // gives 120.
            group.items.push_back({ChatTime{}, name, static_cast<int64_t>(value * 100), value});
            group.total_value_ped += value;
        }
        bus_.publish(chat::loot_group_event, group);
    }
    void death(const std::string& mob, const char* line_time) {
        bus_.publish(chat::player_death_event,
                     chat::PlayerDeathEvent{ChatTime::parse(line_time).value(), mob});
    }
    // Uses the stored offset, so a test in another time zone has to set `offset_minutes_`; an
    // offset passed to set_clock() would be lost at the next step.
    void advance_to(const char* text) { set_clock(text, offset_minutes_); }
    // The assertion leaves only this helper when it fails; the test records the failure and runs
    // on.
    void tick() { ASSERT_TRUE(timer_->fire()); }

    // one_kill's lines, at their seconds.
    void one_kill() {
        // Needs a tracker that is already live. Three hits of 25, 33 and a critical 90 are
        // followed by 12 damage taken, an evade and loot worth 1.7 in total at second 4; the tick
        // comes 16 seconds after the loot.
        advance_to("2024-05-01T12:00:00");
        shot(25.0);
        advance_to("2024-05-01T12:00:02");
        shot(33.0);
        combat(chat::MessageType::CRITICAL_HIT, 90.0);
        advance_to("2024-05-01T12:00:03");
        combat(chat::MessageType::DAMAGE_RECEIVED, 12.0);
        combat(chat::MessageType::TARGET_EVADE);
        advance_to("2024-05-01T12:00:04");
        loot({{"Animal Oil Residue", 1.2}, {"Universal Ammo", 0.5}});
        advance_to("2024-05-01T12:00:20");
        tick();
    }

    std::vector<Published> published(const std::string& name = {}) {
        // Returns copies made under the lock, so a test can go through them while further events
        // arrive. An empty name matches each event.
        std::lock_guard lock(mutex_);
        std::vector<Published> found;
        for (const auto& p : published_) {
            if (name.empty() || p.name == name) found.push_back(p);
        }
        return found;
    }
    std::vector<std::string> published_names() {
        std::vector<std::string> names;
        // Takes no lock of its own: published() locks the mutex, which is not recursive, so
        // holding it here would lock it twice.
        for (const auto& p : published()) names.push_back(p.name);
        return names;
    }
    void forget_published() {
        std::lock_guard lock(mutex_);
        // Recording goes on afterwards, so later checks see just what was published after this
        // point.
        published_.clear();
    }
    std::vector<std::string> rows(const std::string& sql) { return observer_->rows(sql); }

    test::ScopedHome home_;
    test::TempDir dir_;
    test::FakeClock clock_;
    int offset_minutes_ = 0;
    AppConfig config_;
    EventBus bus_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<test::SqliteObserver> observer_;
    std::mutex mutex_;
    std::vector<Published> published_;
    std::vector<Subscription> recorders_;
    ManualTickTimer* timer_ = nullptr;
    std::unique_ptr<HuntTracker> tracker_;
};

}  // namespace vardant::hunt
