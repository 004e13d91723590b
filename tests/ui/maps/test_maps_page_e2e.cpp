// The Maps page in the real program under Xvfb, from a package folder of its
// own (so its data cache is private), on the standalone fake serving the maps
// fixtures: the first visit loads Calypso and caches its picture, the second
// run takes the picture from the cache.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/fake_service_process.h"
#include "tests/ui/maps/maps_service.h"
#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;

class MapsPageE2e : public test::WindowedProgram {
protected:
    MapsPageE2e() : fake({}, std::chrono::seconds(10), test::fixture_path("maps/service")) {
        private_package();
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << db.string() << R"(", "vardant_base_url": ")"
                              << fake.site_base() << R"(", "api_base_url": ")" << fake.site_base() << "/pub"
                              << R"(", "tos_accepted_version": "1.0", "overlay_opacity": 1.0})";
    }
    std::unique_ptr<test::ProcessRunner> start_package() {
        return std::make_unique<test::ProcessRunner>(
            test::ProcessOptions{package / "vardant", {"--config", config.string()}, env(), {}});
    }
    // Offline into the main window, then the sidebar's Maps button.
    void open_maps(test::ProcessRunner& program) {
        ASSERT_EQ(drive(program.pid(), {"offline"}).exit_status, 0);
        const auto main = drive(program.pid(), {"wait-main"});
        ASSERT_EQ(main.exit_status, 0) << main.err;
        ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;
        click(410 + 24, 190 + 152);
    }
    int count(int x, int y, int w, int h, const char* colour) { return colour_count(x, y, w, h, colour, 12); }
    // The page lies right of the 48 px sidebar and under the 32 px title bar;
    // it is 1052 x 646, its centre at screen (984, 545).
    void expect_whole_map() {
        EXPECT_TRUE(test::wait_until([&] { return count(984 - 50, 545 - 50, 100, 100, "#2a4d69") >= 5000; },
                                     std::chrono::seconds(30)));
        EXPECT_EQ(count(458 + 40, 222 + 150, 20, 200, "#000000"), 20 * 200);
    }

    test::FakeServiceProcess fake;
};

TEST_F(MapsPageE2e, FirstVisitLoadsCalypsoAndTheSecondRunUsesTheCache) {
    const std::string base = fake.site_base();
    {
        auto program = start_package();
        open_maps(*program);
        const std::vector<std::string> wanted{"GET /pub/planets", "GET /pub/locations?Planet=Calypso",
                                              "GET /pub/areas?Planet=Calypso",
                                              "GET /pub/mobspawns?Planet=Calypso", "GET /calypso.jpg"};
        // The map's own requests among the program's others, in their order.
        std::vector<std::string> maps_requests;
        const auto maps_asked = [&] {
            maps_requests.clear();
            for (const auto& request : test::fake_requests(base))
                if (std::find(wanted.begin(), wanted.end(), request) != wanted.end())
                    maps_requests.push_back(request);
            return maps_requests.size() >= wanted.size();
        };
        EXPECT_TRUE(test::wait_until(maps_asked, std::chrono::seconds(30)));
        EXPECT_EQ(maps_requests, wanted);
        // The picture reaches the cache once its download ended.
        EXPECT_TRUE(
            test::wait_until([&] { return fs::exists(package / "data" / "cache" / "maps" / "calypso.jpg"); },
                             std::chrono::seconds(30)));
        expect_whole_map();
        program->send_signal(SIGINT);
        EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
    }
    ASSERT_TRUE(test::clear_fake_requests(base));
    {
        auto program = start_package();
        open_maps(*program);
        expect_whole_map();
        for (const auto& request : test::fake_requests(base)) EXPECT_NE(request, "GET /calypso.jpg");
        program->send_signal(SIGINT);
        EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
    }
}

}  // namespace
}  // namespace vardant
