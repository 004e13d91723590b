// The wiki's item views in the real program under a real X server, signed out
// on the standalone fake service: five records opened through the title-bar
// search, each in its own view (the picture kind it asks for shows which),
// the rifle's calculator asking the exchange, and a clean quit.
#include <csignal>

#include "tests/support/fake_service_process.h"
#include "tests/ui/pages/wiki/wiki_program_test.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;
using WikiItemViewsE2e = test::WikiProgramTest;

TEST_F(WikiItemViewsE2e, OpensEachItemInItsOwnView) {
    test::FakeServiceProcess fake({}, 10s, test::fixture_path("wiki/service"));
    auto program = start_on_wiki(private_package(), fake);
    ASSERT_NE(program, nullptr);

    const std::vector<std::pair<std::string, std::vector<std::string>>> opened{
        {"Sample Rifle", {"GET /api/img/weapon/123", "GET /api/market/exchange"}},
        {"Sample Armor", {"GET /api/img/armorset/7"}},
        {"Sample Blueprint", {"GET /api/img/blueprint/602"}},
        {"Sample Heal Chip", {"GET /api/img/medicalchip/480"}},
        {"Sample Effect Chip", {"GET /api/img/teleportationchip/482"}},
    };
    for (const auto& [name, wanted] : opened) {
        SCOPED_TRACE(name);
        click(kMainX + 550, kMainY + 15);
        tool("/usr/bin/xdotool", {"key", "ctrl+a", "BackSpace"});
        tool("/usr/bin/xdotool", {"type", "--delay", "20", name});
        std::string query = name;
        for (size_t at = query.find(' '); at != std::string::npos; at = query.find(' ', at))
            query.replace(at, 1, "%20");
        ASSERT_TRUE(test::wait_until(
            [&] {
                return test::count(test::fake_requests(fake),
                                   "GET /pub/search?query=" + query + "&fuzzy=true") >= 1;
            },
            20s))
            << fake.process().stdout_text();
        ASSERT_TRUE(take_first_hit(program->pid()));
        ASSERT_TRUE(test::wait_until(
            [&] { return test::count(test::fake_requests(fake), wanted.front()) >= 1; }, 20s))
            << fake.process().stdout_text();
        for (const auto& line : wanted) {
            EXPECT_TRUE(
                test::wait_until([&] { return test::count(test::fake_requests(fake), line) >= 1; }, 20s))
                << line;
        }
    }
    // Signed out: neither calculator asks the account.
    for (const auto& line : test::fake_requests(fake))
        EXPECT_EQ(line.find("/api/users/preferences"), std::string::npos);

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0)) << program->stderr_text();
}

}  // namespace
}  // namespace vardant
