// Tool inference from damage values and the pending shots that late tool
// news enriches.
#include <gtest/gtest.h>

#include <string>

#include "client/core/logger.h"
#include "client/hunt/session_loadouts.h"
#include "client/hunt/tool_inference.h"
#include "tests/hunt/hunt_test_time.h"
#include "tests/support/log_capture.h"

namespace vardant::hunt {
namespace {

// Turns damage figures into a tool name, a confidence and a cost per shot, and checks how shots
// buffered without a tool get one later. Each test starts with an engine that has no signatures,
// loads some directly or from loadout figures, then asks for a match. Late tool news takes the
// other path: a shot is created, buffered, aged by moving the fake clock, and then enriched or
// dropped.
class ToolInferenceTest : public ::testing::Test {
protected:
    ToolInferenceTest() {
        log::init(true);
        set_utc(clock_, "2024-05-01T12:00:00");
    }
    test::FakeClock clock_;
    // The engine takes the clock in its initializer, so clock_ has to stay declared above it. The
    // constructor body sets the date once both exist.
    ToolInferenceEngine engine_{clock_};
};

TEST_F(ToolInferenceTest, Matching) {
    EXPECT_FALSE(engine_.infer_tool(33).tool_name);  // nothing loaded
    // The figures are total damage, interval minimum and maximum, crit damage and cost in PEC. The
    // 4 PEC come back as 0.04 per shot.
    engine_.load_from_loadout_stats("Calder BLP Carbine (L)", LoadoutFigures{40, 20, 40, 1.5, 4});
    engine_.load_signature("Flat", 50, 50, 100, 0.1);
    engine_.load_signature("Zero total", 200, 210, 0, 0.2);
    struct Case {
        double damage;
        bool crit;
        const char* tool;  // null: none
        double confidence;
        double cost;
    };
    // The confidences fit 0.95 - 0.25 * (interval width / total damage): the carbine gives 20 / 40
    // = 0.5 and so 0.825, a point interval gives 0.95, and a ratio of 1 gives 0.7. The carbine's
    // crit interval is its normal one raised by 40 * 1.5 = 60.
    const Case cases[] = {
        {33, false, "Calder BLP Carbine (L)", 0.825, 0.04},
        {20, false, "Calder BLP Carbine (L)", 0.825, 0.04},  // interval ends match
        {40, false, "Calder BLP Carbine (L)", 0.825, 0.04},
        {90, true, "Calder BLP Carbine (L)", 0.825, 0.04},  // crit interval [80, 100]
        {99.5, true, "Calder BLP Carbine (L)", 0.825, 0.04},
        {100, true, "Flat", 0.95, 0.1},  // a point interval beats a range
        {41, false, nullptr, 0, 0},
        {79.9, true, nullptr, 0, 0},
        {0, false, nullptr, 0, 0},
        {-3, false, nullptr, 0, 0},
        {50, false, "Flat", 0.95, 0.1},
        {205, false, "Zero total", 0.7, 0.2},  // no total damage: the widest ratio
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const auto got = engine_.infer_tool(c.damage, c.crit);
        EXPECT_EQ(got.tool_name, c.tool ? std::optional<std::string>(c.tool) : std::nullopt);
        EXPECT_DOUBLE_EQ(got.confidence, c.confidence);
        EXPECT_DOUBLE_EQ(got.cost_per_shot, c.cost);
    }
    EXPECT_DOUBLE_EQ(engine_.get_cost_per_shot("Calder BLP Carbine (L)"), 0.04);
    // The lookup is case-sensitive, and a name without a signature costs 0.
    EXPECT_DOUBLE_EQ(engine_.get_cost_per_shot("calder blp carbine (l)"), 0.0);
}

TEST_F(ToolInferenceTest, NarrowerWinsAndTiesKeepTheFirstLoaded) {
    engine_.load_signature("Wide", 20, 40, 40, 0.04);
    engine_.load_signature("Pistol", 30, 35, 35, 0.02);
    const auto narrow = engine_.infer_tool(33);
    EXPECT_EQ(narrow.tool_name, "Pistol");
    // The width is 5 of 35 total, so 0.95 - 0.25 * 0.142857 = 0.914286, against 0.825 for the wide
    // interval.
    EXPECT_DOUBLE_EQ(narrow.confidence, 0.9142857142857143);

    engine_.load_signature("Twin", 20, 40, 40, 0.05);
    engine_.load_signature("Pistol", 100, 110, 110, 0.02);  // moves out of the way
    EXPECT_EQ(engine_.infer_tool(33).tool_name, "Wide");
    // Loading a known name replaces its signature and moves it to the end. That leaves three
    // signatures, not five, and hands the tie to Twin.
    engine_.load_signature("Wide", 20, 40, 40, 0.04);  // reloaded: now after Twin
    EXPECT_EQ(engine_.infer_tool(33).tool_name, "Twin");
    ASSERT_EQ(engine_.signatures().size(), 3u);
    EXPECT_EQ(engine_.signatures().back().weapon_name, "Wide");
}

TEST_F(ToolInferenceTest, LoadingFromTheCalculator) {
    test::LogCapture logs;
    engine_.load_from_loadout_stats("", LoadoutFigures{40, 20, 40, 1.0, 4});
    // A minimum of 0 is refused just like the empty name above, so neither call leaves a signature
    // behind.
    engine_.load_from_loadout_stats("Broken", LoadoutFigures{40, 0, 40, 1.0, 4});
    EXPECT_FALSE(engine_.has_signatures());
    engine_.load_from_loadout_stats("Calder BLP Carbine (L)", LoadoutFigures{40, 20, 40, 1.5, 4});
    ASSERT_TRUE(engine_.has_signatures());
    EXPECT_DOUBLE_EQ(engine_.signatures()[0].cost_per_shot, 0.04);  // 4 PEC
    EXPECT_TRUE(
        logs.contains("[Vardant.ToolInference] Loaded signature: Calder BLP Carbine (L) "
                      "(20.0 - 40.0 dmg, crit_dmg=1.50, 0.0400 cost/shot)"));
    engine_.clear();
    EXPECT_FALSE(engine_.has_signatures());
}

TEST_F(ToolInferenceTest, LateToolNews) {
    test::LogCapture logs;
    const auto old_shot = engine_.create_event("enc", hunt_now(clock_), "damage_dealt", 25.0);
    EXPECT_EQ(old_shot.id.size(), 36u);
    EXPECT_TRUE(engine_.pending().empty());  // created, not buffered
    engine_.buffer_event(old_shot);
    advance(clock_, 4);
    engine_.buffer_event(engine_.create_event("enc", hunt_now(clock_), "critical_hit", 90.0));
    advance(clock_, 2);  // the first is 6 s old now, the second 2 s
    // Only shots younger than five seconds take the tool. The 6 s old one is dropped from the
    // buffer without being returned, which is why pending() is empty afterwards.
    const auto changed = engine_.enrich_buffered("Pistol", "ocr");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].event_type, "critical_hit");
    EXPECT_EQ(changed[0].tool_name, "Pistol");
    EXPECT_EQ(changed[0].tool_source, "ocr");
    EXPECT_DOUBLE_EQ(changed[0].inferred_confidence, 1.0);
    EXPECT_TRUE(engine_.pending().empty());
    EXPECT_TRUE(logs.contains("[Vardant.ToolInference] Retroactively enriched 1 events with tool: Pistol"));

    engine_.buffer_event(engine_.create_event("enc", hunt_now(clock_), "damage_dealt", 30.0));
    advance(clock_, 5);  // exactly the window: expired
    EXPECT_TRUE(engine_.enrich_buffered("Pistol", "ocr").empty());

    engine_.buffer_event(engine_.create_event("enc", hunt_now(clock_), "damage_dealt", 30.0));
    // The source decides the confidence: "ocr" counts as certain with 1.0, "reader" gets 0.8.
    const auto guessed = engine_.enrich_buffered("Rifle", "reader");
    ASSERT_EQ(guessed.size(), 1u);
    EXPECT_DOUBLE_EQ(guessed[0].inferred_confidence, 0.8);
}

}  // namespace
}  // namespace vardant::hunt
