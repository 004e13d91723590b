// The wiki in the real program under a real X server, on the standalone fake
// service with the wiki fixtures: the warm-up's requests, a title-bar search
// that opens a material, the infobox on screen, and a clean quit.
#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

#include "tests/support/fake_service_process.h"
#include "tests/ui/pages/wiki/wiki_program_test.h"
#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;
using WikiProgramE2e = test::WikiProgramTest;

using test::count;
using test::requests;

// One run of the real program covers four stages, each building on the one before: warm-up,
// search, painted detail view and exit. The fake's request log is the main evidence, so the test
// polls it instead of sleeping. Screen pixels are consulted only for what requests cannot show,
// namely that the detail view was painted. An ASSERT guards each stage whose failure would make
// the next one meaningless.
TEST_F(WikiProgramE2e, WarmsUpSearchesShowsAMaterialAndQuits) {
    // Declared before the program, so it is destroyed after it and the service outlives its client
    // even when an ASSERT returns early.
    test::FakeServiceProcess fake({}, 10s, test::fixture_path("wiki/service"));
    // A copy of the program in its own package folder: the data cache lies
    // beside the program, and a cache left by an earlier run would answer the warm-up.
    const std::filesystem::path program_path = private_package();
    auto program = start_on_wiki(program_path, fake);
    ASSERT_NE(program, nullptr);
    // The order matters here: the loop further down expects the warm-up to ask for these lists in
    // exactly this sequence.
    const std::vector<std::string> leaves{"weapons",
                                          "armorsets",
                                          "clothings",
                                          "materials",
                                          "blueprints",
                                          "vehicles",
                                          "pets",
                                          "strongboxes",
                                          "weaponamplifiers",
                                          "weaponvisionattachments",
                                          "absorbers",
                                          "finderamplifiers",
                                          "armorplatings",
                                          "enhancers",
                                          "mindforceimplants",
                                          "medicaltools",
                                          "medicalchips",
                                          "refiners",
                                          "scanners",
                                          "finders",
                                          "excavators",
                                          "teleportationchips",
                                          "effectchips",
                                          "misctools",
                                          "stimulants",
                                          "capsules",
                                          "furniture",
                                          "decorations",
                                          "storagecontainers",
                                          "signs",
                                          "mobs",
                                          "skills",
                                          "professions",
                                          "vendors",
                                          "missions",
                                          "locations"};
    // Locations is the last entry of the list, so its request marks the end of the warm-up, and
    // the log copied next should hold the earlier ones too.
    ASSERT_TRUE(test::wait_until([&] { return count(requests(fake), "GET /pub/locations") >= 1; }, 60s))
        << fake.process().stdout_text();
    const auto seen = requests(fake);
    size_t next = 0;
    for (const auto& line : seen) {
        // A subsequence match: next moves on only when the awaited leaf turns up, so unrelated
        // requests in between do no harm, but a leaf requested too early is not counted. With
        // armorsets logged before weapons and not again, next would stop at 1.
        if (next < leaves.size() && line == "GET /pub/" + leaves[next]) ++next;
    }
    // The conditional keeps the message from indexing past the end when all leaves were found.
    EXPECT_EQ(next, leaves.size()) << "stopped before /pub/" << (next < leaves.size() ? leaves[next] : "");
    EXPECT_EQ(count(seen, "GET /pub/missionchains"), 0u);

    // The title-bar search: type, take the first hit, open it.
    click(kMainX + 550, kMainY + 15);
    // Real key events go to whatever has the focus, so the click into the search field has to come
    // first.
    tool("/usr/bin/xdotool", {"type", "--delay", "20", "Lysterium"});
    // At least one, not exactly one, because the field may also search for partly typed words.
    ASSERT_TRUE(test::wait_until(
        [&] { return count(requests(fake), "GET /pub/search?query=Lysterium&fuzzy=true") >= 1; }, 20s))
        << fake.process().stdout_text();
    ASSERT_TRUE(take_first_hit(program->pid()));
    // The picture request carries the material's id, 17, which shows that the hit opened the
    // detail view and not just a result list.
    ASSERT_TRUE(test::wait_until([&] { return count(requests(fake), "GET /api/img/material/17") >= 1; }, 20s))
        << fake.process().stdout_text();
    ASSERT_TRUE(test::wait_until(
        [&] {
            const auto lines = requests(fake);
            // Equality also catches duplicates: a second request for the same item would keep the
            // condition false until the time-out.
            return count(lines, "GET /pub/acquisition?items=Lysterium%20Ingot") == 1 &&
                   count(lines, "GET /pub/usage/Lysterium%20Ingot") == 1;
        },
        20s))
        << fake.process().stdout_text();
    // Still the single request of the warm-up: opening the material must reuse the list already
    // loaded.
    EXPECT_EQ(count(requests(fake), "GET /pub/materials"), 1u);

    // The infobox and the headline gradient in the page area, once painted.
    std::filesystem::path shot;
    auto pixels = [&](const std::string& colour, int tolerance) {
        const auto out = trimmed(
            tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                 {"count", shot.string(), std::to_string(kMainX + 48), std::to_string(kMainY + 32),
                  std::to_string(1099 - 48), std::to_string(677 - 32), colour, std::to_string(tolerance)})
                .out);
        // No output from the probe counts as 0 pixels, so the poll tries again where std::stoi
        // would throw on an empty string.
        return out.empty() ? 0 : std::stoi(out);
    };
    int infobox = 0;
    int gradient = 0;
    // The result is ignored on purpose; the two expectations below repeat the thresholds and
    // report the last counts measured.
    test::wait_until(
        [&] {
            // A new screenshot for each attempt; pixels reads shot by reference, so it must be
            // assigned before either count.
            shot = grab();
            infobox = pixels("#333333", 0);
            // A gradient has no single colour, so near shades within 8 count, while the flat
            // infobox colour above must match exactly.
            gradient = pixels("#3a6d99", 8);
            return infobox >= 2000 && gradient >= 200;
        },
        20s);
    EXPECT_GE(infobox, 2000);
    EXPECT_GE(gradient, 200);

    program->send_signal(SIGINT);
    // Status 0 requires the program to handle SIGINT and leave normally; an empty optional would
    // not equal it either.
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0)) << program->stderr_text();
}

}  // namespace
}  // namespace vardant
