// The dashboard in the real program under a real X server, offline on the
// standalone fake with the news fixtures: the start-up's requests, a click on
// the game's news post opening its article with its picture, the mouse's back
// button, and chat-log lines reaching both tickers.
#include <csignal>
#include <fstream>
#include <sstream>

#include "client/core/regex.h"
#include "tests/support/fake_service_process.h"
#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;
using NewsDashboardE2e = test::WindowedProgram;

// The main window's place on the 1920x1080 screen and its page area (right
// of the sidebar, between title bar and status bar).
constexpr int kMainX = 410;
constexpr int kMainY = 190;
constexpr int kPageX = kMainX + 48;
constexpr int kPageY = kMainY + 32;
constexpr int kPageW = 1100 - 48;
constexpr int kPageH = 700 - 32 - 22;

// The request lines the fake printed so far ("GET /api/news?limit=500 200" → "GET /api/news?limit=500").
std::vector<std::string> requests(test::FakeServiceProcess& fake) {
    std::vector<std::string> lines;
    std::istringstream out(fake.process().stdout_text());
    for (std::string line; std::getline(out, line);) {
        const auto last = line.rfind(' ');
        if (last != std::string::npos) lines.push_back(line.substr(0, last));
    }
    return lines;
}

bool requested(test::FakeServiceProcess& fake, const std::string& line) {
    const auto lines = requests(fake);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// "x,y,w,h" as numbers; nothing for "none".
std::optional<std::array<int, 4>> box_of(const std::string& text) {
    std::array<int, 4> box{};
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &box[0], &box[1], &box[2], &box[3]) != 4)
        return std::nullopt;
    return box;
}

TEST_F(NewsDashboardE2e, OpensOnTheNewsShowsAnArticleGoesBackAndTicks) {
    test::FakeServiceProcess fake({}, 10s, test::fixture_path("news/service"));
    std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                          << R"(", "database_path": ")" << db.string() << R"(", "api_base_url": ")"
                          << fake.site_base() << R"(/pub", "vardant_base_url": ")" << fake.site_base()
                          << R"(", "tos_accepted_version": "1.0"})";
    const std::filesystem::path binary = private_package();
    auto program = std::make_unique<test::ProcessRunner>(
        test::ProcessOptions{binary, {"--config", config.string()}, env(), {}});
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0) << program->stderr_text();
    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;

    // The start-up's requests: the news, the globals of the last minutes, no trades signed out.
    ASSERT_TRUE(test::wait_until([&] { return requested(fake, "GET /api/news?limit=500"); }, 20s))
        << fake.process().stdout_text();
    const Regex globals_since(
        R"(^GET /api/globals\?(?=.*\blimit=200\b)(?=.*\bsince=\d{4}-\d\d-\d\dT\d\d%3A\d\d%3A\d\d(\.\d{6})?%2B00%3A00(&|$)))");
    ASSERT_TRUE(test::wait_until(
        [&] {
            for (const auto& line : requests(fake)) {
                if (globals_since.search(line)) return true;
            }
            return false;
        },
        20s))
        << fake.process().stdout_text();
    for (const auto& line : requests(fake))
        EXPECT_EQ(line.find("/api/ingestion/trade"), std::string::npos) << line;

    // The game's news badge, then its article with the site's picture.
    std::optional<std::array<int, 4>> badge;
    ASSERT_TRUE(test::wait_until(
        [&] { return (badge = box_of(colour_box(kPageX, kPageY, kPageW, kPageH, "#1b2838"))).has_value(); },
        20s));
    const int badge_x = (*badge)[0] + (*badge)[2] / 2;
    const int badge_y = (*badge)[1] + (*badge)[3] / 2;
    ASSERT_TRUE(test::wait_until(
        [&] {
            if (!requested(fake, "GET /api/news/1")) click(badge_x, badge_y);
            return requested(fake, "GET /api/img/news/1");
        },
        30s))
        << fake.process().stdout_text();
    auto pixels = [&](int x, int y, int w, int h, const std::string& colour, int tolerance) {
        const auto out =
            trimmed(tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                         {"count", grab().string(), std::to_string(x), std::to_string(y), std::to_string(w),
                          std::to_string(h), colour, std::to_string(tolerance)})
                        .out);
        return out.empty() ? 0 : std::stoi(out);
    };
    int picture = 0;
    test::wait_until([&] { return (picture = pixels(kPageX, kPageY, kPageW, kPageH, "#c83232", 0)) >= 1500; },
                     20s);
    EXPECT_GE(picture, 1500);

    // The mouse's back button returns to the list through the window's history.
    tool("/usr/bin/xdotool",
         {"mousemove", std::to_string(kPageX + 500), std::to_string(kPageY + 300), "click", "8"});
    std::optional<std::array<int, 4>> again;
    test::wait_until(
        [&] { return (again = box_of(colour_box(kPageX, kPageY, kPageW, kPageH, "#1b2838"))).has_value(); },
        20s);
    EXPECT_EQ(again, badge);

    // A global and a trade line written to the chat log reach the tickers.
    {
        std::ofstream log(temp.path() / "chat.log", std::ios::app);
        log << "2024-05-01 12:00:06 [Globals] [] Test Player killed a creature (Atrox Old) with a value of "
               "52 PED!\n"
            << "2024-05-01 12:00:07 [#CalyTrade] [Trader1] WTS [Some Item (L)] [Calypso, 612, 754, 110, "
               "Waypoint]\n";
    }
    const int lower_y = kPageY + kPageH * 3 / 5;
    const int lower_h = kPageY + kPageH - lower_y;
    int globals = 0;
    int trades = 0;
    test::wait_until(
        [&] {
            globals = pixels(kPageX, lower_y, kPageW / 2, lower_h, "#ffffff", 60);
            trades = pixels(kPageX + kPageW / 2, lower_y, kPageW / 2, lower_h, "#60b0ff", 40);
            return globals >= 30 && trades >= 30;
        },
        30s);
    EXPECT_GE(globals, 30);
    EXPECT_GE(trades, 30);
    drive(program->pid(), {"shot", (temp.path() / "dashboard.png").string()});
    if (const char* keep = std::getenv("VARDANT_KEEP_SHOT")) {
        std::filesystem::copy(temp.path() / "dashboard.png", keep,
                              std::filesystem::copy_options::overwrite_existing);
    }

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0)) << program->stderr_text();
}

}  // namespace
}  // namespace vardant
