#pragma once
// Groups a session's closed encounters into hunts: a new hunt begins when
// another mob takes over the most recent encounters. One detector lives as
// long as one session; it touches neither the database nor the bus, and is
// not locked (the tracker serialises every call). Logs through "HuntDetector".
#include <cstddef>
#include <deque>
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

// The result of a split test.
struct HuntBoundaryEvent {
    std::string split_reason = "mob_type_change";
    std::optional<std::string> new_hunt_mob;  // the mob that took over
};

// Watches the mob names of the last N encounters.
class MobTypeTracker {
public:
    explicit MobTypeTracker(int window_size = 10);

    const std::optional<std::string>& dominant_mob() const { return dominant_; }
    const std::deque<std::string>& window() const { return window_; }
    // Sets the dominant mob and empties the window.
    void set_dominant(std::optional<std::string> mob_name);
    // Adds the name to the window. With a full window in which the dominant
    // mob no longer occurs, a single name, or the first (oldest) name holding
    // at least 60 % of the window, takes over. A window of 0 never splits.
    std::optional<HuntBoundaryEvent> observe(const std::string& mob_name);
    // Adds a name without a split test.
    void remember(const std::string& mob_name);
    void reset();

private:
    std::size_t window_size_;
    std::optional<std::string> dominant_;
    std::deque<std::string> window_;
};

// Where a split by the player's movement would be decided; nothing feeds it
// positions, so it never reports one.
class LocationTracker {
public:
    explicit LocationTracker(double distance_threshold = 1000.0, int min_kills = 5)
        : distance_threshold_(distance_threshold), min_kills_(min_kills) {}
    std::optional<HuntBoundaryEvent> observe(double /*x*/, double /*y*/) { return std::nullopt; }
    void reset() {}
    double distance_threshold() const { return distance_threshold_; }
    int min_kills() const { return min_kills_; }

private:
    double distance_threshold_;
    int min_kills_;
};

class HuntDetector {
public:
    // Reads hunt_split_mob_threshold and hunt_split_min_remote_kills once.
    HuntDetector(const AppConfig& config, const Clock& clock);

    const std::shared_ptr<Hunt>& current_hunt() const { return current_; }
    const MobTypeTracker& mob_tracker() const { return mobs_; }

    // A new current hunt with `first_encounter` as its first encounter.
    std::shared_ptr<Hunt> start_hunt(const std::string& session_id,
                                     const std::shared_ptr<MobEncounter>& first_encounter,
                                     std::optional<HuntTime> now = std::nullopt);
    // Adds a closed encounter to the current hunt, or reports the split it
    // begins (then the encounter joins no hunt yet: the caller ends this hunt
    // and starts the next with it). Without a current hunt: nothing.
    std::optional<HuntBoundaryEvent> on_encounter_ended(const std::shared_ptr<MobEncounter>& encounter);
    // Closes and returns the current hunt, or null.
    std::shared_ptr<Hunt> end_current_hunt(std::optional<HuntTime> now = std::nullopt);
    void reset();
    // After a restart: `hunt` becomes current, its primary mob dominant, and
    // `recent_mobs` (oldest first) fill the window without a split test.
    void restore_hunt(std::shared_ptr<Hunt> hunt, const std::vector<std::string>& recent_mobs);

private:
    const Clock& clock_;
    MobTypeTracker mobs_;
    LocationTracker location_;
    std::shared_ptr<Hunt> current_;
};

}  // namespace vardant::hunt
