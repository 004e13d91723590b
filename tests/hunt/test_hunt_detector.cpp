// Hunt splits: the mob window and the detector that starts, splits and ends hunts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/hunt/hunt_detector.h"
#include "tests/hunt/hunt_test_time.h"
#include "tests/support/log_capture.h"

namespace vardant::hunt {
namespace {

// Checks the sliding window of mob names that decides when the hunted mob has changed, then the
// detector that holds such a window beside the current hunt. The first test feeds names to a bare
// tracker, case by case, until it reports a split. The others hand finished encounters to a
// detector on a fake clock: an encounter either joins the running hunt or comes back as a split
// event. After a split the caller ends the old hunt and starts the next one with the encounter
// that caused it; the detector does neither by itself.
std::vector<std::string> repeat(const char* name, int times) { return std::vector<std::string>(times, name); }

// Keeps the parts in the order given, which matters because the expected split index depends on
// the order of the names.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The cases pin three conditions for a split: the window is full, the dominant mob is absent from
// it, and another name holds at least 60 % of it. For a window of 10 that is 6 names; for 3 it is
// 0.6 x 3 = 1.8, so 2 are enough.
TEST(MobTypeTracker, SplitRule) {
    struct Case {
        const char* name;
        int window;
        // Null leaves the tracker without a dominant mob, so there is no name whose presence could
        // hold back a split.
        const char* dominant;
        std::vector<std::string> observed;
        int split_at;  // 1-based index of the observation that splits; 0: none
        const char* new_mob;
    };
    // In the six and four case the tenth name fills the window with A, six B and three C, and A
    // still blocks the split. The eleventh pushes A out, leaving six B and four C, so B wins at
    // 11. In the case of nine others, nine B in a row do not split either, because the window of
    // 10 is not yet full.
    const Case cases[] = {
        {"ten of another mob split at the tenth", 10, "A", repeat("B", 10), 10, "B"},
        {"nine others and the dominant once do not", 10, "A", joined({repeat("B", 9), {"A"}}), 0, nullptr},
        {"five and five do not", 10, "A", joined({repeat("B", 5), repeat("C", 5)}), 0, nullptr},
        {"six and four split once the dominant left", 10, "A",
         joined({{"A"}, repeat("B", 6), repeat("C", 4)}), 11, "B"},
        {"window 3: three of one other mob split at the third", 3, "A", repeat("B", 3), 3, "B"},
        {"window 3: two of three reach 1.8", 3, "A", {"B", "C", "B"}, 3, "B"},
        {"window 3: the first name of order wins", 3, "A", {"C", "B", "C", "B"}, 3, "C"},
        {"no dominant: a full window of one name", 3, nullptr, repeat("B", 3), 3, "B"},
        {"window 0 never splits", 0, "A", repeat("B", 20), 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MobTypeTracker tracker(c.window);
        if (c.dominant) tracker.set_dominant(std::string(c.dominant));
        int split_at = 0;
        std::optional<HuntBoundaryEvent> split;
        // Stops at the first split, so split_at holds the earliest one and stays 0 when the names
        // run out.
        for (std::size_t i = 0; i < c.observed.size() && !split; ++i) {
            split = tracker.observe(c.observed[i]);
            if (split) split_at = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(split_at, c.split_at);
        if (c.new_mob) {
            ASSERT_TRUE(split);
            EXPECT_EQ(split->new_hunt_mob, c.new_mob);
            EXPECT_EQ(split->split_reason, "mob_type_change");
        }
    }

    MobTypeTracker tracker(3);
    tracker.observe("B");
    // Setting a dominant mob empties the window, so names seen before the change do not count
    // against the new one; reset drops the dominant mob as well.
    tracker.set_dominant(std::string("A"));
    EXPECT_TRUE(tracker.window().empty());
    tracker.reset();
    EXPECT_FALSE(tracker.dominant_mob());
}

class HuntDetectorTest : public ::testing::Test {
protected:
    HuntDetectorTest() {
        log::init(true);
        set_utc(clock_, "2024-05-01T12:00:00");
        // A window of three lets three encounters decide a split.
        config_.set_hunt_split_mob_threshold(3);
    }
    std::shared_ptr<MobEncounter> encounter(const char* mob, const char* outcome = "kill") {
        auto e = std::make_shared<MobEncounter>();
        // The counter gives each encounter of a test its own id.
        e->id = "enc-" + std::to_string(++count_);
        e->mob_name = mob;
        e->outcome = outcome;
        return e;
    }

    AppConfig config_;
    test::FakeClock clock_;
    int count_ = 0;
};

TEST_F(HuntDetectorTest, StartSplitEnd) {
    test::LogCapture logs;
    HuntDetector detector(config_, clock_);
    EXPECT_EQ(detector.on_encounter_ended(encounter("Atrox Young")), std::nullopt);  // no hunt yet
    EXPECT_EQ(detector.end_current_hunt(), nullptr);

    const auto first = encounter("Atrox Young");
    // Starting from an encounter takes its mob as primary and dominant mob and writes the hunt's
    // id into the encounter.
    const auto hunt = detector.start_hunt("session-1", first);
    EXPECT_EQ(hunt->start_time, at("2024-05-01T12:00:00"));
    EXPECT_EQ(hunt->primary_mob, "Atrox Young");
    EXPECT_EQ(hunt->session_id, "session-1");
    EXPECT_EQ(first->hunt_id, hunt->id);
    EXPECT_EQ(detector.mob_tracker().dominant_mob(), "Atrox Young");
    EXPECT_TRUE(logs.contains("[Vardant.HuntDetector] Hunt started: " + hunt->id.substr(0, 8) +
                              " (mob: Atrox Young)"));

    // A death fills a place in the window like a kill does, though it is not counted as a kill
    // when the hunt ends.
    EXPECT_EQ(detector.on_encounter_ended(encounter("Daikiba", "death")), std::nullopt);
    EXPECT_EQ(detector.on_encounter_ended(encounter("Daikiba")), std::nullopt);
    const auto third = encounter("Daikiba");
    // The third Daikiba makes the window of three hold nothing else, so the split comes here.
    const auto split = detector.on_encounter_ended(third);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->new_hunt_mob, "Daikiba");
    // The three are the Atrox Young that started the hunt and the first two Daikiba.
    EXPECT_EQ(hunt->encounters.size(), 3u);  // the splitting encounter stays out
    EXPECT_FALSE(third->hunt_id);
    EXPECT_TRUE(logs.contains(
        "[Vardant.HuntDetector] Hunt split detected: Atrox Young \u2192 Daikiba (reason: mob_type_change)"));

    advance(clock_, 30);
    const auto ended = detector.end_current_hunt();
    EXPECT_EQ(ended, hunt);
    EXPECT_EQ(ended->end_time, at("2024-05-01T12:00:30"));
    EXPECT_FALSE(detector.current_hunt());
    // Two kills out of three encounters, as the first Daikiba ended in a death.
    EXPECT_TRUE(logs.contains("[Vardant.HuntDetector] Hunt ended: " + hunt->id.substr(0, 8) + " (2 kills)"));

    // The explicit start time wins over the clock, which stands at 12:00:30.
    const auto next = detector.start_hunt("session-1", third, at("2024-05-01T12:00:31"));
    ASSERT_EQ(next->encounters.size(), 1u);
    EXPECT_EQ(next->encounters[0], third);
    EXPECT_EQ(third->hunt_id, next->id);
    EXPECT_EQ(next->start_time, at("2024-05-01T12:00:31"));
}

TEST_F(HuntDetectorTest, RestoreFillsTheWindowWithoutSplitting) {
    HuntDetector detector(config_, clock_);
    auto hunt = std::make_shared<Hunt>();
    hunt->id = "hunt-restored";
    hunt->primary_mob = "Atrox Young";
    // Three names without the dominant mob would split if they were observed one by one; restoring
    // them just fills the window and leaves the hunt current.
    detector.restore_hunt(hunt, {"Feffoid", "Feffoid", "Feffoid"});
    EXPECT_EQ(detector.current_hunt(), hunt);
    EXPECT_EQ(detector.mob_tracker().dominant_mob(), "Atrox Young");
    EXPECT_EQ(detector.mob_tracker().window().size(), 3u);
    // The next encounter of the same mob completes a window without the dominant mob.
    EXPECT_TRUE(detector.on_encounter_ended(encounter("Feffoid")));

    detector.reset();
    EXPECT_FALSE(detector.current_hunt());
    EXPECT_TRUE(detector.mob_tracker().window().empty());
}

TEST_F(HuntDetectorTest, OutsideTextIsEscapedInTheLog) {
    test::LogCapture logs;
    HuntDetector detector(config_, clock_);
    // The name holds a real escape byte, and the log must show it as the four visible characters
    // \x1b, so a mob name cannot send control sequences to a terminal.
    detector.start_hunt("session-1", encounter("Evil\x1b[2JMob"));
    EXPECT_TRUE(logs.find_containing("(mob: Evil\\x1b[2JMob)").has_value());
}

}  // namespace
}  // namespace vardant::hunt
