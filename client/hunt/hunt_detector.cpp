/*
 * Assigns closed encounters to the current hunt and notices when another mob has replaced the one
 * being hunted. HuntDetector passes each encounter's mob name to MobTypeTracker, which keeps a
 * sliding window and the dominant name. A reported split changes no hunt by itself: the caller has
 * to call end_current_hunt() and then start_hunt() with the encounter that caused it. Starting,
 * ending and resetting a hunt also clear the window, so names from one hunt do not count towards
 * the next split.
 */
#include "client/hunt/hunt_detector.h"
#include "client/hunt/hunt_log.h"

#include <algorithm>

#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/uuid.h"

namespace vardant::hunt {

namespace {

log::Logger& hunt_detector_log() { return log::get_logger("HuntDetector"); }

}  // namespace

// A negative size becomes 0, which switches split detection off, instead of wrapping to a huge
// unsigned value.
MobTypeTracker::MobTypeTracker(int window_size)
    : window_size_(static_cast<std::size_t>(std::max(window_size, 0))) {}

void MobTypeTracker::set_dominant(std::optional<std::string> mob_name) {
    dominant_ = std::move(mob_name);
    window_.clear();
}

void MobTypeTracker::remember(const std::string& mob_name) {
    if (window_size_ == 0) return;
    // Dropping the oldest name before adding keeps the window at no more than window_size_
    // entries.
    if (window_.size() == window_size_) window_.pop_front();
    window_.push_back(mob_name);
}

std::optional<HuntBoundaryEvent> MobTypeTracker::observe(const std::string& mob_name) {
    if (window_size_ == 0) return std::nullopt;
    remember(mob_name);
    if (window_.size() < window_size_) return std::nullopt;
    // One sighting of the dominant mob within the window is enough to hold off a split.
    if (dominant_ && std::find(window_.begin(), window_.end(), *dominant_) != window_.end())
        return std::nullopt;

    // Names in order of first occurrence, oldest first, with their counts.
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const auto& name : window_) {
        const auto found = std::find_if(counts.begin(), counts.end(),
                                        [&](const auto& entry) { return entry.first == name; });
        if (found == counts.end()) {
            counts.emplace_back(name, 1);
        } else {
            found->second += 1;
        }
    }
    if (counts.size() == 1) return HuntBoundaryEvent{"mob_type_change", counts.front().first};
    // A window of 10 needs 6 of one name: with the dominant mob gone, six of B and four of C hand
    // over to B, while five of each give no split. As 60 % is more than half, no two names can
    // both reach it.
    const double threshold = static_cast<double>(window_size_) * 0.6;
    for (const auto& [name, count] : counts) {
        if (static_cast<double>(count) >= threshold) return HuntBoundaryEvent{"mob_type_change", name};
    }
    return std::nullopt;
}

void MobTypeTracker::reset() {
    dominant_.reset();
    window_.clear();
}

HuntDetector::HuntDetector(const AppConfig& config, const Clock& clock)
    : clock_(clock),
      mobs_(static_cast<int>(config.hunt_split_mob_threshold())),
      location_(1000.0, static_cast<int>(config.hunt_split_min_remote_kills())) {}

std::shared_ptr<Hunt> HuntDetector::start_hunt(const std::string& session_id,
                                               const std::shared_ptr<MobEncounter>& first_encounter,
                                               std::optional<HuntTime> now) {
    auto hunt = std::make_shared<Hunt>();
    hunt->id = random_uuid();
    hunt->session_id = session_id;
    hunt->start_time = now ? *now : hunt_now(clock_);
    hunt->primary_mob = first_encounter->mob_name;
    // Writes into the shared record, so the session's copy of the pointer sees the hunt id too.
    first_encounter->hunt_id = hunt->id;
    hunt->encounters.push_back(first_encounter);
    current_ = hunt;
    // Empties the window without adding this first mob, so a split needs a full window of further
    // encounters.
    mobs_.set_dominant(first_encounter->mob_name);
    location_.reset();
    hunt_detector_log().info("Hunt started: {} (mob: {})", short_id(hunt->id), first_encounter->mob_name);
    return hunt;
}

std::optional<HuntBoundaryEvent> HuntDetector::on_encounter_ended(
    const std::shared_ptr<MobEncounter>& encounter) {
    if (!current_) return std::nullopt;
    // Earlier encounters with the new mob stay in the old hunt. With a window of 10, ten B in a
    // row split at the tenth, and the first nine have already joined.
    auto split = mobs_.observe(encounter->mob_name);
    if (split) {
        hunt_detector_log().info("Hunt split detected: {} \u2192 {} (reason: {})",
                                 current_->primary_mob.value_or("None"), split->new_hunt_mob.value_or("None"),
                                 split->split_reason);
        return split;
    }
    encounter->hunt_id = current_->id;
    current_->encounters.push_back(encounter);
    return std::nullopt;
}

std::shared_ptr<Hunt> HuntDetector::end_current_hunt(std::optional<HuntTime> now) {
    if (!current_) return nullptr;
    std::shared_ptr<Hunt> ended = std::move(current_);
    current_.reset();
    ended->end_time = now ? *now : hunt_now(clock_);
    mobs_.reset();
    location_.reset();
    hunt_detector_log().info("Hunt ended: {} ({} kills)", short_id(ended->id), ended->kill_count());
    return ended;
}

void HuntDetector::reset() {
    // Drops the hunt without an end time or a log line, unlike end_current_hunt().
    current_.reset();
    mobs_.reset();
    location_.reset();
}

void HuntDetector::restore_hunt(std::shared_ptr<Hunt> hunt, const std::vector<std::string>& recent_mobs) {
    // Must come before the loop, since set_dominant() empties the window, and before the move,
    // which leaves `hunt` null. If more names are passed than the window holds, the oldest fall
    // out.
    if (hunt->primary_mob) mobs_.set_dominant(hunt->primary_mob);
    current_ = std::move(hunt);
    for (const auto& name : recent_mobs) mobs_.remember(name);
}

}  // namespace vardant::hunt
