// The hunt page live under a real X server: vardant-hunt-demo runs the real
// watcher and tracker through the one_kill scenario while the page fills, and
// a click on "Stop Session" (through xdotool, as a player's would) ends the
// tracker's session.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "client/core/json.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fake_window.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

// The lines of `text` from `from` on.
std::vector<std::string> lines_from(const std::string& text, std::size_t from) {
    std::vector<std::string> lines;
    // A `from` beyond the end of the text makes substr throw, so callers must pass a position
    // inside it.
    std::istringstream in(text.substr(from));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The name=value lines of the dump that ends the output.
std::map<std::string, std::string> last_dump(const std::string& output) {
    // Searches backwards from the last "dumped", then back again to the nearest Cost line, which
    // opens a dump. Earlier dumps in the same output are therefore ignored.
    const auto end = output.rfind("dumped\n");
    const auto begin = output.rfind("\nCost=", end);
    std::map<std::string, std::string> values;
    // The + 1 steps over the newline that was matched, so the first line read is the Cost line
    // itself.
    for (const auto& line : lines_from(output.substr(0, end), begin + 1)) {
        const auto eq = line.find('=');
        // Splits at the first equals sign, so a value may contain more of them; lines without one
        // are skipped.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

struct Point {
    int x = 0, y = 0;
};

// The centre of the "KIND NAME=x y w h" line the demo printed.
Point centre_of(const std::string& output, const std::string& kind, const std::string& name) {
    const std::string key = kind + " " + name + "=";
    const auto at = output.find(key);
    // Throws rather than returning 0,0, which would send the click to the corner of the screen and
    // fail much later.
    if (at == std::string::npos) throw std::runtime_error("no geometry for " + key);
    std::istringstream in(output.substr(at + key.size()));
    int x = 0, y = 0, width = 0, height = 0;
    in >> x >> y >> width >> height;
    // Whole pixels, rounded down: x 100 and width 51 give 100 + 25 = 125.
    return {x + width / 2, y + height / 2};
}

// Events of one kind, as the demo printed them.
std::vector<Json> events_named(const std::string& output, const std::string& name) {
    std::vector<Json> events;
    for (const auto& line : lines_from(output, 0)) {
        // The output mixes events with dumps, geometry and other lines; parsing one of those as
        // JSON would throw.
        if (line.rfind("{\"event\":", 0) != 0) continue;
        const Json event = Json::parse(line);
        if (event.at("event") == name) events.push_back(event.at("payload"));
    }
    return events;
}

TEST(HuntPageXvfb, OneKillFillsThePageAndAClickStopsTheSession) {
    Xvfb xvfb(20s, "1920x1080x24");
    FakeServiceProcess service({}, 10s, env_path("HUNT_SERVICE"));
    TempDir folder("hunt-demo");
    const auto hunt = fixtures_dir() / "hunt";
    const auto scenario = hunt / "scenarios" / "one_kill";
    // Both base URLs lead to the local fake service, so the demo needs no outside network.
    write_file(folder.path() / "c.json", write_json(Json{{"api_base_url", service.site_base() + "/pub"},
                                                         {"vardant_base_url", service.site_base()}}));
    // DISPLAY and the xcb platform put the Qt window on the virtual screen, where xdotool can
    // reach it. HOME points into the temporary folder, which keeps the user's own files out of the
    // run.
    ProcessRunner demo(
        {env_path("HUNT_DEMO"),
         {"--config", (folder.path() / "c.json").string(), "--clock", "2024-05-01T12:00:00",
          "--loadout-cache", (hunt / "loadouts.json").string(), "--stats",
          (hunt / "expected" / "ranged_stats.json").string(), "--scenario", scenario.string(), "--work",
          (folder.path() / "work").string(), "--print-geometry"},
         {{"DISPLAY", xvfb.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"HOME", folder.path().string()}},
         folder.path(),
         true});
    // The steps are written after "ready", and the geometry used for the clicks is read from the
    // output later on.
    ASSERT_TRUE(demo.wait_for_stdout("\nready\n", 30s)) << demo.stdout_text() << demo.stderr_text();

    // The scenario's steps, without its table print and its quit.
    std::ifstream steps(scenario / "steps.txt");
    for (std::string line; std::getline(steps, line);) {
        // Leaving out quit keeps the demo running for the clicks and the second dump.
        if (line.empty() || line[0] == '#' || line == "rows" || line == "quit") continue;
        ASSERT_TRUE(demo.write_stdin(line + "\n"));
    }
    ASSERT_TRUE(demo.wait_for_stdout("\"event\":\"hunt_encounter_ended\"", 30s)) << demo.stderr_text();
    // The summary that follows the encounter's end carries the kill.
    ASSERT_TRUE(demo.wait_for_stdout("\"kills\":1,", 10s)) << demo.stdout_text();
    ASSERT_TRUE(demo.write_stdin("dump\n"));
    ASSERT_TRUE(demo.wait_for_stdout("dumped\n", 10s));
    auto dump = last_dump(demo.stdout_text());
    // The figures follow from one kill: 1.20 loot over 0.12 cost is 10, or 1000 %. Damage of 148
    // over 12 PEC is 12.33, shown as 12.3. One kill in the twenty seconds on the clock is 3600 /
    // 20 = 180 an hour.
    const std::map<std::string, std::string> summary{{"Kills", "1"},        {"Cost", "0.12"},
                                                     {"Loot (MU)", "1.20"}, {"TT Return", "1000.0%"},
                                                     {"DPP", "12.3"},       {"Kills/h", "180"}};
    for (const auto& [name, value] : summary) EXPECT_EQ(dump[name], value) << name;
    EXPECT_EQ(dump["kill_log"].substr(0, 2), "1|") << dump["kill_log"];
    // The fields are loot, cost and their ratio: 1.20 / 0.1200 = 10.00.
    EXPECT_NE(dump["kill_log"].find("|1.20|0.1200|10.00x|"), std::string::npos) << dump["kill_log"];
    EXPECT_EQ(dump["stop_enabled"], "true");

    const auto started = events_named(demo.stdout_text(), "hunt_session_started");
    ASSERT_EQ(started.size(), 1u);
    // The id from the start event is what the stop event and the database row are compared with
    // below.
    const std::string session = started.front().at("session_id");

    // A player's clicks: the "Current Session" tab, then its "Stop Session".
    const auto xdotool = [&](std::vector<std::string> args) {
        // A failed click is recorded without ending the test here; the wait for the stop event
        // below then shows its effect.
        const auto result = run_process(
            {program_on_path("xdotool"), std::move(args), {{"DISPLAY", xvfb.display()}}, {}}, 20s);
        EXPECT_EQ(result.exit_status, 0) << result.err;
    };
    const std::string geometry = demo.stdout_text();
    // The order counts: the tab has to be in front before its button can take a click. The names
    // are those of the printed geometry lines.
    for (const auto& [kind, name] :
         {std::pair{"tab", "Current Session"}, std::pair{"button", "Stop Session"}}) {
        const Point at = centre_of(geometry, kind, name);
        // With --sync xdotool waits until the pointer has moved, so the click does not land at the
        // old position.
        xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    }
    ASSERT_TRUE(demo.wait_for_stdout("\"event\":\"hunt_session_stopped\"", 15s)) << demo.stdout_text();
    const auto stopped = events_named(demo.stdout_text(), "hunt_session_stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped.front(), (Json{{"session_id", session}}));

    // The tracker ended the session at the clock's time: twenty seconds in.
    SqliteObserver db(folder.path() / "work" / "hunt.db");
    const auto ends = db.rows("SELECT end_time FROM hunt_sessions WHERE id = '" + session + "'");
    ASSERT_EQ(ends.size(), 1u);
    // The first 19 characters are the date and time down to the second; a fraction or zone after
    // them is not compared.
    EXPECT_EQ(ends.front().substr(0, 19), "2024-05-01T12:00:20");

    // The output already holds the first dump's "dumped", so the length is noted and the search
    // starts from there. Without it the wait would succeed at once and last_dump could read the
    // old values.
    const std::size_t dumps = demo.stdout_text().size();
    ASSERT_TRUE(demo.write_stdin("dump\n"));
    ASSERT_TRUE(
        wait_until([&] { return demo.stdout_text().find("dumped\n", dumps) != std::string::npos; }, 10s));
    dump = last_dump(demo.stdout_text());
    EXPECT_EQ(dump["status"], "Session starts automatically on combat");
    EXPECT_EQ(dump["stop_enabled"], "false");
    EXPECT_EQ(dump["end_hunt_enabled"], "false");

    // The screen as it ends, kept for a person.
    const auto shots = std::filesystem::path(env_path("HUNT_SHOTS_DIR"));
    std::filesystem::create_directories(shots);
    // Taken before quit, while the window is still on the screen.
    const auto grab = run_process({env_path("VARDANT_SCREEN_PROBE"),
                                   {"grab", (shots / "hunt-demo-stopped.png").string()},
                                   {{"DISPLAY", xvfb.display()}},
                                   {}},
                                  20s);
    EXPECT_EQ(grab.exit_status, 0) << grab.err;

    ASSERT_TRUE(demo.write_stdin("quit\n"));
    EXPECT_EQ(demo.wait_for_exit(kProcessEnd), 0) << demo.stderr_text();
}

}  // namespace
}  // namespace vardant::test
