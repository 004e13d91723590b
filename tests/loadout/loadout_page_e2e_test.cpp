// The Loadout page in the real program under Xvfb, from a package folder of
// its own with the script helper beside the program: offline, on the cached
// loadouts, the panel shows the contract scripts' figures; without scripts it
// shows dashes, and without the helper the page says why and keeps running.
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

#include "client/core/json.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;

// The window "Vardant" sits at (410,190); the page's figures are in its right
// 400 px, rows 40 to 300.
constexpr int kWindowX = 410;
constexpr int kWindowY = 190;

class LoadoutPageE2e : public test::WindowedProgram {
protected:
    LoadoutPageE2e() : fake({}, std::chrono::seconds(10), test::fixture_path("loadout/service")) {
        // The package carries the script host.
        private_package();
        // Two cached records: "L-1" (the ranged loadout) and one never stored on an account.
        Json ranged = Json::parse(test::read_file(test::fixture_path("loadout/loadouts/ranged.json")));
        ranged["Id"] = "L-1";
        Json local = ranged;
        local["Id"] = nullptr;
        local["Name"] = "Local Only";
        fs::create_directories(cache_file().parent_path());
        test::write_file(cache_file(), Json::array({ranged, local}).dump(2));
        cached = test::read_file(cache_file());
        write_config(test::fixture_path("loadout/scripts/contract"));
    }

    fs::path cache_file() const { return package / "data" / "cache" / "loadouts.json"; }

    void write_config(const fs::path& scripts) {
        test::write_file(config, Json{{"chat_log_path", (temp.path() / "chat.log").string()},
                                      {"database_path", db.string()},
                                      {"vardant_base_url", fake.site_base()},
                                      {"api_base_url", fake.site_base() + "/pub"},
                                      {"tos_accepted_version", "1.0"},
                                      {"js_utils_path", scripts.string()},
                                      {"active_loadout_id", "L-1"}}
                                     .dump());
    }

    std::unique_ptr<test::ProcessRunner> start_package() {
        return std::make_unique<test::ProcessRunner>(
            test::ProcessOptions{package / "vardant", {"--verbose", "--config", config.string()}, env(), {}});
    }

    // Offline into the main window, then the sidebar's Loadout button (index 4).
    void open_loadout(test::ProcessRunner& program) {
        ASSERT_EQ(drive(program.pid(), {"offline"}).exit_status, 0);
        const auto main = drive(program.pid(), {"wait-main"});
        ASSERT_EQ(main.exit_status, 0) << main.err;
        ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;
        click(kWindowX + 24, kWindowY + 248);
        EXPECT_EQ(await_pixel(kWindowX + 1, kWindowY + 248, "#60b0ff"), "#60b0ff")
            << "the button shows it is active";
    }

    // The accent pixels of the figures' area, once the program logged `settled`.
    int accent_pixels(test::ProcessRunner& program, const std::string& settled, const fs::path& keep) {
        EXPECT_TRUE(program.wait_for_stdout(settled, std::chrono::seconds(30))) << program.stdout_text();
        int counted = -1;
        // The panel paints after the calculation: wait until two grabs agree.
        test::wait_until([&] {
            const int now = colour_count(kWindowX + 700, kWindowY + 40, 400, 260, "#60b0ff", 8);
            const bool steady = now == counted;
            counted = now;
            return steady;
        });
        fs::create_directories(keep.parent_path());
        fs::copy_file(grab(), keep, fs::copy_options::overwrite_existing);
        return counted;
    }

    void stop(test::ProcessRunner& program) {
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_for_exit(test::kProcessEnd), std::optional<int>(0)) << program.stderr_text();
    }

    test::FakeServiceProcess fake;
    std::string cached;
};

TEST_F(LoadoutPageE2e, PanelFiguresComeFromTheScriptsAndTheCacheIsLeftAlone) {
    // Kept for review in the build folder.
    const fs::path shots = test::env_path("VARDANT_SHOTS_DIR");
    const fs::path contract = test::fixture_path("loadout/scripts/contract");
    int with_scripts = 0;
    {
        auto program = start_package();
        open_loadout(*program);
        const std::string loaded = "[Vardant.JSBridge] Loaded 3 JS files from " + contract.string();
        with_scripts = accent_pixels(*program, loaded, shots / "loadout_page.png");
        const std::string out = program->stdout_text();
        EXPECT_EQ(out.find("JS bridge init failed"), std::string::npos) << out;
        EXPECT_EQ(out.find("Calculation error"), std::string::npos) << out;
        stop(*program);
    }
    EXPECT_EQ(test::read_file(cache_file()), cached) << "nothing was edited";
    EXPECT_FALSE(fs::exists(package / "data" / "cache" / "loadouts_pending.json"));

    // The same page with an empty scripts folder: three dashes where the numbers were.
    const test::TempDir empty("loadout-no-scripts");
    write_config(empty.path());
    {
        auto program = start_package();
        open_loadout(*program);
        const int without =
            accent_pixels(*program, "[Vardant.JSBridge] Loaded 0 JS files", shots / "no_scripts.png");
        std::size_t skipped = 0;
        const std::string out = program->stdout_text();
        for (auto at = out.find("not found, skipping"); at != std::string::npos;
             at = out.find("not found, skipping", at + 1))
            ++skipped;
        // Each build of the calculator looks for the three files; the page
        // builds it again on a recalculation until the scripts are found.
        EXPECT_TRUE(skipped >= 3U && skipped % 3U == 0U) << out;
        EXPECT_GE(with_scripts - without, 100) << "with " << with_scripts << ", without " << without;
        std::cout << "accent pixels: with scripts " << with_scripts << ", without " << without << "\n";
        stop(*program);
    }
}

TEST_F(LoadoutPageE2e, WithoutTheHelperThePageSaysWhyAndKeepsRunning) {
    fs::remove(package / "vardant-js-host");
    auto program = start_package();
    open_loadout(*program);
    EXPECT_TRUE(program->wait_for_stdout(
        "[Vardant.Loadout] JS bridge init failed: The embedded JavaScript engine is required for the loadout "
        "calculator: ",
        std::chrono::seconds(30)))
        << program->stdout_text();
    EXPECT_FALSE(program->wait_for_exit(std::chrono::milliseconds(500)).has_value()) << "it keeps running";
    stop(*program);
}

}  // namespace
}  // namespace vardant
