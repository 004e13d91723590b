// The hunt records: time texts, derived totals, the three payloads and the
// statistics, on hand-made encounters (one_kill's kill among them).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/hunt_records.h"
#include "client/hunt/hunt_statistics.h"
#include "client/hunt/hunt_time.h"
#include "tests/hunt/hunt_test_time.h"

namespace vardant::hunt {
namespace {

// Builds encounters by hand, runs them through the record totals, the JSON payloads and the
// statistics, and compares the results with worked figures. Most tests start from
// one_kill_session, where the session and its hunt hold the same encounter object, so the totals
// at both levels come from one set of numbers. Payload tests go through to_dict, with to_summary
// first for hunts and sessions, and keys_of lists the keys in the order the object yields them.
// Statistics tests add further encounters to a session, or pass a plain encounter list with an
// optional price source.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// one_kill's encounter: three shots (one critical), one evade, a loot group of
// oil and blacklisted ammo.
std::shared_ptr<MobEncounter> one_kill_encounter() {
    auto e = std::make_shared<MobEncounter>();
    e->id = "enc-1";
    e->session_id = "session-1";
    e->hunt_id = "hunt-1";
    e->mob_name = "Unknown";
    e->mob_name_source = "interpolated";
    e->start_time = at("2024-05-01T12:00:00");
    e->end_time = at("2024-05-01T12:00:20");
    e->damage_dealt = 148.0;
    e->damage_taken = 12.0;
    e->shots_fired = 3;
    e->critical_hits = 1;
    // The evade is an attack that missed: three hits out of 3 + 1 attacks give the hit rate of
    // 0.75 expected in ByMobAndByTool.
    e->target_avoids = 1;
    // Raw loot is the sum of both lines below, 1.2 + 0.5. Effective loot leaves out the
    // blacklisted 0.5 and is 1.2, so a test can tell which of the two a figure uses.
    e->loot_total_ped = 1.7;
    // The fourth value marks a line as blacklisted. The flags left out here come out as not
    // refined and in the loot table, as OneKillFigures shows.
    e->loot_items = {{"Animal Oil Residue", 120, 1.2}, {"Universal Ammo", 50, 0.5, true}};
    // Three shots at 0.04 make 0.12, so an effective loot of 1.2 is a return of 1000 percent.
    e->cost = 3 * 0.04;
    e->confidence = 0.5;
    // The order is tool name, shots, damage, criticals. The values repeat the encounter's own
    // counters, but the two are separate data: tool statistics read these entries and mob
    // statistics read the counters.
    e->tool_stats = {{"Unknown", 3, 148.0, 1}};
    return e;
}

HuntSession one_kill_session() {
    HuntSession session;
    session.id = "session-1";
    session.start_time = at("2024-05-01T12:00:00");
    auto encounter = one_kill_encounter();
    // The pointer is shared with the hunt below, not copied, so a later change to the encounter
    // shows in both.
    session.encounters.push_back(encounter);
    auto hunt = std::make_shared<Hunt>();
    hunt->id = "hunt-1";
    hunt->session_id = session.id;
    // No end time is set on the hunt, which is why its payload has a null end_time.
    hunt->start_time = session.start_time;
    hunt->primary_mob = "Unknown";
    hunt->encounters.push_back(encounter);
    session.hunts.push_back(hunt);
    return session;
}

TEST(HuntTime, WritesAndReadsOnlyItsTwoForms) {
    // Whole seconds are written without a fraction; a single microsecond brings in all six digits,
    // leading zeros included.
    EXPECT_EQ(hunt_time_text(at("2024-05-01T12:00:31")), "2024-05-01T12:00:31");
    const HuntTime fine = at("2024-05-01T13:00:00") + std::chrono::microseconds(1);
    EXPECT_EQ(hunt_time_text(fine), "2024-05-01T13:00:00.000001");
    EXPECT_EQ(parse_hunt_time("2024-05-01T13:00:00.000001"), fine);

    struct Case {
        const char* text;
        bool reads;
    };
    // A text reads only with the T separator, seconds, and either no fraction or exactly six
    // digits. Zone suffixes are refused, even Z, and so is a day the calendar lacks, such as 30
    // February.
    const Case cases[] = {
        {"2024-05-01T12:00:00", true},
        {"2024-05-01T12:00:00.250000", true},
        {"2024-05-01 12:00:00", false},
        {"2024-05-01T12:00", false},
        {"2024-05-01", false},
        {"2024-05-01T12:00:00Z", false},
        {"2024-05-01T12:00:00+02:00", false},
        {"2024-05-01T12:00:00.25", false},
        {"2024-05-01T12:00:00.2500000", false},
        {"2024-02-30T12:00:00", false},
        {"2024-05-01T12:00:00.abcdef", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_hunt_time(c.text).has_value(), c.reads) << c.text;
}

TEST(HuntRecords, EffectiveLootAndReturn) {
    MobEncounter older;  // stored before lines were kept
    older.loot_total_ped = 3.5;
    // With no loot lines to add up, the stored total is used as it is.
    EXPECT_DOUBLE_EQ(older.effective_loot_ped(), 3.5);

    MobEncounter blacklisted;
    blacklisted.loot_total_ped = 2.0;
    blacklisted.loot_items = {{"Universal Ammo", 200, 2.0, true}};
    // One line exists, so the stored total is no longer the fallback: the sum of the lines that
    // count is 0.0, while the raw total keeps its 2.0.
    EXPECT_DOUBLE_EQ(blacklisted.effective_loot_ped(), 0.0);
    EXPECT_DOUBLE_EQ(blacklisted.loot_total_ped, 2.0);

    MobEncounter refined;
    refined.loot_items = {{"Metal Residue", 10, 0.4, false, true}, {"Hide", 1, 0.6, false, false, false}};
    // Refining output is left out like blacklisted ammo: of 0.4 and 0.6 only the hide's 0.6
    // remains.
    EXPECT_DOUBLE_EQ(refined.effective_loot_ped(), 0.6);  // not in the loot table still counts

    Hunt free;  // no cost: no return
    free.encounters.push_back(std::make_shared<MobEncounter>(older));
    // There is loot of 3.5 but nothing to divide by, so the result is an absent value, which the
    // payload writes as null rather than 0.
    EXPECT_EQ(free.return_pct(), std::nullopt);
    EXPECT_TRUE(to_dict(to_summary(free))["return_pct"].is_null());

    Hunt paid;
    auto e = std::make_shared<MobEncounter>();
    e->cost = 20;
    e->loot_total_ped = 18;
    paid.encounters.push_back(e);
    // 18 / 20 * 100 = 90.
    EXPECT_DOUBLE_EQ(paid.return_pct().value(), 90.0);

    auto death = std::make_shared<MobEncounter>();
    death->outcome = "death";
    death->death_count = 1;
    paid.encounters.push_back(death);
    // An encounter whose outcome was never set counts as a kill. The added death raises only the
    // death count, so the kills stay at 1.
    EXPECT_EQ(paid.kill_count(), 1);
    EXPECT_EQ(paid.death_count(), 1);

    MobEncounter tools;
    // tool_entry finds the entry by name or appends a new one, and the change made through its
    // result lands in tool_stats. Pistol, Rifle, Pistol therefore leaves two entries in order of
    // first use, with two shots on the first.
    tools.tool_entry("Pistol").shots_fired += 1;
    tools.tool_entry("Rifle").shots_fired += 1;
    tools.tool_entry("Pistol").shots_fired += 1;
    ASSERT_EQ(tools.tool_stats.size(), 2u);
    EXPECT_EQ(tools.tool_stats[0].tool_name, "Pistol");
    EXPECT_EQ(tools.tool_stats[0].shots_fired, 2);
}

TEST(HuntPayloads, KeyOrderOfTheThreeSerialisers) {
    const HuntSession session = one_kill_session();
    // Comparing whole vectors fixes the order and the number of keys too, so adding, renaming or
    // moving a key in a serialiser fails here.
    EXPECT_EQ(keys_of(to_dict(*session.encounters[0])),
              (std::vector<std::string>{
                  "id",          "session_id",    "hunt_id",        "mob_name",     "mob_name_source",
                  "start_time",  "end_time",      "damage_dealt",   "damage_taken", "heals_received",
                  "shots_fired", "critical_hits", "loot_total_ped", "loot_items",   "cost",
                  "confidence",  "is_global",     "is_hof",         "tool_stats",   "outcome",
                  "death_count", "killed_by_mob", "is_open_ended",  "merged_into",  "merged_from"}));
    // The hunt and session payloads name alike figures differently: kill_count and cost here,
    // kills and total_cost in the session below.
    EXPECT_EQ(
        keys_of(to_dict(to_summary(*session.hunts[0]))),
        (std::vector<std::string>{"id", "session_id", "primary_mob", "location_label", "start_time",
                                  "end_time", "kill_count", "death_count", "damage_dealt", "damage_taken",
                                  "loot_total", "cost", "return_pct", "global_count", "hof_count"}));
    EXPECT_EQ(keys_of(to_dict(to_summary(session))),
              (std::vector<std::string>{"session_id", "kills", "deaths", "damage_dealt", "damage_taken",
                                        "loot_total", "total_cost", "hunt_count", "hunts"}));
}

TEST(HuntPayloads, OneKillFigures) {
    const HuntSession session = one_kill_session();
    const Json encounter = to_dict(*session.encounters[0]);
    EXPECT_DOUBLE_EQ(encounter["loot_total_ped"].get<double>(), 1.2);  // effective, not raw
    ASSERT_EQ(encounter["loot_items"].size(), 2u);                     // the blacklisted line stays listed
    // Comparing the written text also checks the key order and the form of the numbers, which a
    // comparison of parsed values would miss.
    EXPECT_EQ(write_json(encounter["loot_items"][1]),
              R"({"item_name":"Universal Ammo","quantity":50,"value_ped":0.5,"is_blacklisted":true,)"
              R"("is_refining_output":false,"is_in_loot_table":true})");
    // The list of tool entries becomes an object keyed by tool name, with the shorter keys shots,
    // damage and crits.
    EXPECT_EQ(write_json(encounter["tool_stats"]), R"({"Unknown":{"shots":3,"damage":148.0,"crits":1}})");
    EXPECT_EQ(encounter["start_time"], "2024-05-01T12:00:00");
    EXPECT_EQ(encounter["end_time"], "2024-05-01T12:00:20");
    // An unset name is written as null, but an empty merge list stays an empty array.
    EXPECT_TRUE(encounter["killed_by_mob"].is_null());
    EXPECT_EQ(encounter["merged_from"], Json::array());

    const Json summary = to_dict(to_summary(session));
    EXPECT_EQ(summary["kills"], 1);
    EXPECT_EQ(summary["deaths"], 0);
    // The JSON library treats 148 and 148.0 as equal, so the number types need checks of their
    // own.
    EXPECT_TRUE(summary["damage_dealt"].is_number_float());
    EXPECT_TRUE(summary["deaths"].is_number_integer());
    EXPECT_DOUBLE_EQ(summary["damage_dealt"].get<double>(), 148.0);
    EXPECT_DOUBLE_EQ(summary["damage_taken"].get<double>(), 12.0);
    EXPECT_DOUBLE_EQ(summary["loot_total"].get<double>(), 1.2);
    EXPECT_DOUBLE_EQ(summary["total_cost"].get<double>(), 0.12);
    EXPECT_EQ(summary["hunt_count"], 1);
    // Effective loot again: 1.2 / 0.12 * 100. With the raw 1.7 it would be about 1417.
    EXPECT_DOUBLE_EQ(summary["hunts"][0]["return_pct"].get<double>(), 1000.0);
    EXPECT_TRUE(summary["hunts"][0]["end_time"].is_null());
}

TEST(HuntStatistics, ByMobAndByTool) {
    HuntSession session = one_kill_session();
    auto death = std::make_shared<MobEncounter>();
    death->mob_name = "Atrox Young";
    death->outcome = "death";
    // A tool entry with no shots still counts as a use of that tool, without adding to its shots
    // or damage.
    death->tool_stats = {{"Pistol", 0, 0, 0}};
    session.encounters.push_back(death);
    // A fresh encounter with the same counters but other tool entries. Its tools add up to 70
    // damage against 148 on the encounter, which shows which source each statistic reads.
    auto second = std::make_shared<MobEncounter>(*one_kill_encounter());
    second->tool_stats = {{"Pistol", 2, 60.0, 0}, {"Unknown", 1, 10.0, 1}};
    session.encounters.push_back(second);

    const auto mobs = aggregate_by_mob(session);
    ASSERT_EQ(mobs.size(), 2u);
    EXPECT_EQ(mobs[0].mob_name, "Unknown");
    EXPECT_EQ(mobs[0].kills, 2);
    // Two encounters of three hits and one evade each: 6 hits in 8 attacks. Criticals are taken
    // over the 6 shots, not the 8 attacks.
    EXPECT_DOUBLE_EQ(mobs[0].hit_rate, 6.0 / 8.0);
    EXPECT_DOUBLE_EQ(mobs[0].crit_rate, 2.0 / 6.0);
    EXPECT_DOUBLE_EQ(mobs[0].avg_loot_per_kill, 1.7);  // raw loot
    EXPECT_DOUBLE_EQ(mobs[0].avg_damage_per_kill, 148.0);
    EXPECT_EQ(mobs[1].mob_name, "Atrox Young");
    EXPECT_EQ(mobs[1].kills, 1);  // a death counts here, not in kill_count
    // The death has neither shots nor evades, so both rates would be 0 / 0; they are given as 0.
    EXPECT_DOUBLE_EQ(mobs[1].hit_rate, 0.0);
    EXPECT_DOUBLE_EQ(mobs[1].crit_rate, 0.0);
    EXPECT_EQ(session.kill_count(), 2);

    HuntSession only_one = one_kill_session();
    const auto one = aggregate_by_mob(only_one);
    EXPECT_DOUBLE_EQ(one[0].hit_rate, 0.75);
    // The edit reaches the session through the shared pointer, and the next aggregation sees it: 3
    // hits in 3 attacks.
    only_one.encounters[0]->target_avoids = 0;
    EXPECT_DOUBLE_EQ(aggregate_by_mob(only_one)[0].hit_rate, 1.0);

    const auto tools = aggregate_by_tool(session);
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].tool_name, "Unknown");
    // 3 + 1 shots and 148 + 10 damage, so 158 / 4 = 39.5 a shot; 2 criticals in 4 shots make 0.5.
    EXPECT_EQ(tools[0].shots_fired, 4);
    EXPECT_EQ(tools[0].encounters_used, 2);
    EXPECT_DOUBLE_EQ(tools[0].avg_damage_per_shot, 158.0 / 4);
    EXPECT_DOUBLE_EQ(tools[0].crit_rate, 0.5);
    EXPECT_EQ(tools[1].tool_name, "Pistol");
    // The death's entry without shots is the second use. The average comes from the other alone,
    // 60 / 2 = 30.
    EXPECT_EQ(tools[1].encounters_used, 2);
    EXPECT_DOUBLE_EQ(tools[1].avg_damage_per_shot, 30.0);
}

class FixedValuer : public MarkupValuer {
public:
    MuValue compute_mu_value(const std::string& item_name, double tt_value) override {
        asked.push_back(item_name);
        if (item_name == "Hide") return {tt_value * 2, "custom"};
        return {tt_value * 1.1, "market"};
    }
    std::vector<std::string> asked;
};

TEST(HuntStatistics, LootList) {
    auto a = std::make_shared<MobEncounter>();
    // Blacklisted Ammo here and refined Residue below are left out, so six distinct names give
    // four groups.
    a->loot_items = {{"Oil", 10, 0.5}, {"oil", 3, 0.2}, {"Ammo", 100, 1.0, true}, {"Hide", 1, 0.7}};
    auto b = std::make_shared<MobEncounter>();
    b->loot_items = {{"Oil", 24, 1.2}, {"Residue", 5, 0.7, false, true}, {"Gem", 1, 0.7}};
    const EncounterList encounters{a, b};

    const auto plain = aggregate_loot(encounters, nullptr);
    ASSERT_EQ(plain.size(), 4u);
    // Highest TT first; Hide and Gem tie at 0.7 and keep their first appearance.
    EXPECT_EQ(plain[0].item_name, "Oil");
    // Both Oil lines join across the encounters: 10 + 24 pieces and 0.5 + 1.2 = 1.7.
    EXPECT_EQ(plain[0].total_quantity, 34);
    EXPECT_DOUBLE_EQ(plain[0].tt_value, 1.7);
    EXPECT_EQ(plain[1].item_name, "Hide");
    EXPECT_EQ(plain[2].item_name, "Gem");
    EXPECT_EQ(plain[3].item_name, "oil");  // letter case makes another group
    for (const auto& group : plain) {
        // Without a valuer the marked-up value equals the plain value, and the source reads
        // default.
        EXPECT_DOUBLE_EQ(group.mu_value, group.tt_value);
        EXPECT_EQ(group.markup_source, "default");
        EXPECT_FALSE(group.is_custom);
    }

    FixedValuer valuer;
    const auto priced = aggregate_loot(encounters, &valuer);
    // The valuer is asked once per group, in order of first appearance and not of the sorted
    // result: oil comes second here but last in the list. Left-out items are not asked for.
    EXPECT_EQ(valuer.asked, (std::vector<std::string>{"Oil", "oil", "Hide", "Gem"}));
    // Index 1 is Hide: 0.7 * 2 = 1.4. The custom flag follows from the source text the valuer
    // returned.
    EXPECT_DOUBLE_EQ(priced[1].mu_value, 1.4);
    EXPECT_TRUE(priced[1].is_custom);
    EXPECT_EQ(priced[0].markup_source, "market");
    EXPECT_FALSE(priced[0].is_custom);
}

TEST(HuntStatistics, SessionEconomy) {
    const HuntSession session = one_kill_session();
    // The cost is shots times the given rate, 3 * 0.04 = 0.12, and the profit is 1.2 - 0.12 =
    // 1.08.
    const auto economy = session_economy(session, 0.04);
    EXPECT_EQ(economy.total_shots, 3);
    EXPECT_DOUBLE_EQ(economy.total_cost, 0.12);
    EXPECT_DOUBLE_EQ(economy.total_loot, 1.2);
    EXPECT_DOUBLE_EQ(economy.profit_loss, 1.08);
    EXPECT_DOUBLE_EQ(economy.return_pct, 1000.0);
    EXPECT_DOUBLE_EQ(economy.cost_per_kill, 0.12);
    EXPECT_DOUBLE_EQ(economy.loot_per_kill, 1.2);

    // With no rate given the cost is 0, even though the encounter itself carries 0.12. The return
    // is then a plain 0, unlike Hunt::return_pct, which gives no value.
    const auto free = session_economy(session);
    EXPECT_DOUBLE_EQ(free.total_cost, 0.0);
    EXPECT_DOUBLE_EQ(free.return_pct, 0.0);
    EXPECT_DOUBLE_EQ(free.profit_loss, 1.2);

    // No kills to divide by: the figures per kill are 0.
    const auto empty = session_economy(HuntSession{}, 0.04);
    EXPECT_DOUBLE_EQ(empty.cost_per_kill, 0.0);
    EXPECT_DOUBLE_EQ(empty.loot_per_kill, 0.0);
}

}  // namespace
}  // namespace vardant::hunt
