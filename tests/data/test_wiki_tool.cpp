// The wiki tool's cell texts, as a person runs it.
#include <gtest/gtest.h>

#include "tests/support/fixture_paths.h"
#include "tests/support/output_lines.h"
#include "tests/support/process_runner.h"

namespace vardant {
namespace {

// Runs the real program, whose path comes from an environment variable, with a limit of 60
// seconds. The first output line must hold the cells in the order given to --cols, separated by
// tabs.
TEST(WikiTool, CellsOfChosenColumns) {
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_WIKI_TOOL"),
                           {"cells", "weapons", test::fixture_path("wiki/service/pub/weapons.json").string(),
                            "--cols", "dps,dpp,costPerUse,uses,maxtt"},
                           {},
                           {}},
                          std::chrono::seconds(60));
    // The exit status is asserted first with the error text attached, since a failed run would
    // otherwise show up just as an odd output line.
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "Sample Rifle\t18.5\t5.91\t4.7000\t375\t12.50");

    const test::ProcessResult unknown = test::run_process(
        {test::env_path("VARDANT_WIKI_TOOL"),
         {"cells", "weapons", test::fixture_path("wiki/service/pub/weapons.json").string(), "--cols", "nope"},
         {},
         {}},
        std::chrono::seconds(60));
    // A wrong column name ends with status 2, and the message names both the page type and the
    // column so that a typo can be found.
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_NE(unknown.err.find("unknown column of weapons: nope"), std::string::npos);
}

TEST(WikiTool, TiersOfTheRifleRecord) {
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_WIKI_TOOL"),
                           {"tiers", "Weapon", test::fixture_path("wiki/tiers/rifle_t2.json").string()},
                           {},
                           {}},
                          std::chrono::seconds(60));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::string> lines = test::split_lines(result.out);
    // The fixture records one tier, so ten lines show that the tool prints the estimates as well.
    ASSERT_EQ(lines.size(), 10u) << result.out;
    EXPECT_EQ(lines[0],
              "1 est: Tier 1 Component x7, Pile of Garnets x2, Blazar Fragment x100, Lysterium Ingot x120, "
              "Melchi Crystal x38");
    // The mark after the number separates recorded tiers from estimated ones. Tier 2 is the
    // recorded one, so its line must say "rec".
    EXPECT_EQ(lines[1].substr(0, 7), "2 rec: ");
}

TEST(WikiTool, ConstructionCostsOfABlueprint) {
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_WIKI_TOOL"),
         {"bp", test::fixture_path("wiki/service/pub/blueprints.json").string(), "Sample Blueprint"},
         {},
         {}},
        std::chrono::seconds(60));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::string> lines = test::split_lines(result.out);
    // One line for each of the two materials and one for the sums. The TT of 5.10 is 0.10 for the
    // residue plus 5.00 for the ingots.
    ASSERT_EQ(lines.size(), 3u) << result.out;
    // Markups come from the program's store, so only the TT side is fixed here.
    EXPECT_TRUE(lines[0].starts_with("Animal Oil Residue|10|0.1000|")) << lines[0];
    // The text ends right after the TT cost, because the columns behind it depend on the stored
    // markups.
    EXPECT_TRUE(lines[1].starts_with("Iron Ingot|5|5.0000|")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("TT: 5.10 PED|MU: ")) << lines[2];
}

TEST(WikiTool, MobFunctions) {
    const std::string mobs = test::fixture_path("wiki/service/pub/mobs.json").string();
    // The arguments leave out the leading "mob", which the loop adds. The trace reads args[0] and
    // args[2], so a case needs at least three arguments.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // Without a fourth argument "groups" prints all groups, with one just the matching ones. An
    // unknown mob and an unknown function both end with status 2 and must leave the standard
    // output empty.
    const std::vector<Case> cases{
        {{"groups", mobs, "Feffoid", "Primary"}, 0, "Primary (A, B)\nPrimary (C \u2013 E)\n"},
        {{"groups", mobs, "Feffoid"}, 0, "Primary (A, B)\nPrimary (C \u2013 E)\nSecondary (E)\n"},
        {{"stats", mobs, "Feffoid"}, 0, "Level\t1 - 5\nHP\t10 - 50\nLowest HP/Lvl\t10.00\n"},
        {{"spawns", mobs, "Feffoid"},
         0,
         "5001\tYoung-Old, Boss\tVery Low\n5002\tQueen\tBoss\n5003\tAll\tN/A\n"},
        {{"waypoint", mobs, "Feffoid"},
         0,
         "/wp [calypso, 500.0, 300, 0, Feffoid]\n/wp [calypso, 10, 20, 0, Feffoid]\n/wp [Arkadia, 0, 0, 0, "
         "Feffoid]\n"},
        {{"stats", mobs, "Nobody"}, 2, ""},
        {{"colour", mobs, "Feffoid"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"mob"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Names the function and the mob in failure messages, as the cases share the same two
        // expectations.
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const test::ProcessResult result =
            test::run_process({test::env_path("VARDANT_WIKI_TOOL"), args, {}, {}}, std::chrono::seconds(60));
        EXPECT_EQ(result.exit_status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

}  // namespace
}  // namespace vardant
