// The wiki's information views in the real program under a real X server, on
// the standalone fake with the wiki fixtures: each opened through the
// title-bar search asks for its own picture (a chain fetches itself once,
// after the chain list), the mob's Burn bars reach the screen, and the
// program quits cleanly.
#include <csignal>

#include "tests/support/fake_service_process.h"
#include "tests/ui/pages/wiki/wiki_program_support.h"
#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;
using WikiInfoViewsE2e = test::WindowedProgram;
using test::count;
using test::requests;

constexpr int kMainX = 410;
constexpr int kMainY = 190;

TEST_F(WikiInfoViewsE2e, SearchOpensEachViewWithItsPicture) {
    test::FakeServiceProcess fake({}, 10s, test::fixture_path("wiki/service"));
    test::write_wiki_settings(config, temp.path(), db, fake);
    const std::filesystem::path program_path = private_package();
    auto program = std::make_unique<test::ProcessRunner>(
        test::ProcessOptions{program_path, {"--config", config.string()}, env(), {}});
    ASSERT_EQ(drive(program->pid(), {"accept-terms"}).exit_status, 0);
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;

    // Types into the title-bar search and takes its first hit once the query's
    // answer came and the results show.
    const auto open = [&](const std::string& query, const std::string& expected) {
        const std::string search = "GET /pub/search?query=" + query + "&fuzzy=true";
        std::string typed = query;
        for (auto at = typed.find("%20"); at != std::string::npos; at = typed.find("%20"))
            typed.replace(at, 3, " ");
        const size_t searched = count(requests(fake), search);
        click(kMainX + 550, kMainY + 15);
        tool("/usr/bin/xdotool", {"key", "ctrl+a", "BackSpace"});
        tool("/usr/bin/xdotool", {"type", "--delay", "20", typed});
        EXPECT_TRUE(test::wait_until([&] { return count(requests(fake), search) > searched; }, 20s))
            << search << "\n"
            << fake.process().stdout_text();
        EXPECT_TRUE(take_first_hit(program->pid())) << typed;
        EXPECT_TRUE(test::wait_until([&] { return count(requests(fake), expected) >= 1; }, 20s))
            << expected << "\n"
            << fake.process().stdout_text();
    };

    open("Feffoid", "GET /api/img/mob/902");
    // The Burn bars in the page area, once painted.
    int burn = 0;
    test::wait_until(
        [&] {
            const auto shot = grab();
            const auto out = trimmed(
                tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                     {"count", shot.string(), std::to_string(kMainX + 48), std::to_string(kMainY + 32),
                      std::to_string(1099 - 48), std::to_string(677 - 32), "#e07028", "0"})
                    .out);
            burn = out.empty() ? 0 : std::stoi(out);
            return burn > 50;
        },
        20s);
    EXPECT_GT(burn, 50);

    open("Iron%20Challenge", "GET /pub/missionchains/Iron%20Challenge");
    const auto lines = requests(fake);
    const auto list = std::find(lines.begin(), lines.end(), "GET /pub/missionchains");
    const auto detail = std::find(lines.begin(), lines.end(), "GET /pub/missionchains/Iron%20Challenge");
    EXPECT_LT(list, detail);
    open("Anatomy", "GET /api/img/skill/1");
    open("Feffoid%20Trader", "GET /api/img/vendor/1101");
    open("Feffoid%20Hunt", "GET /api/img/mission/801");
    open("Ranger", "GET /api/img/profession/21");
    EXPECT_EQ(count(requests(fake), "GET /pub/missionchains/Iron%20Challenge"), 1u);

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0)) << program->stderr_text();
}

}  // namespace
}  // namespace vardant
