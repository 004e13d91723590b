// The hunt page on the GUI thread (offscreen): rebuilding a loot table from
// 2,000 encounters of 10 lines over 300 items, a session update with 30 hunts,
// and a History refresh of 50 sessions x 10 hunts x 20 encounters.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "client/core/database/database.h"
#include "client/hunt/hunt_store.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/ui/shell_services.h"

namespace vardant::ui {
namespace {

// Times three HuntPage methods, each on a page of its own that PageSetup builds. The setup places
// a shell with its services in a temporary folder, a markup resolver on the shell's database and
// the page on top of these. Each benchmark prepares its input before the timed loop, so the loop
// holds only the page call. The loot table and the session update receive their data as arguments,
// while the history reads rows that the benchmark first inserts into the shell's database.
struct PageSetup {
    PageSetup() {
        test::ShellServicesOptions options;
        options.folder = home.path();
        shell = std::make_unique<test::ShellServices>(options);
        resolver = std::make_shared<hunt::MarkupResolver>(shell->services().database());
        page = std::make_unique<HuntPage>(
            HuntPageArgs{shell->services(), shell->app_signals(), shell->config_path(), resolver, dialogs});
    }
    // Members are destroyed in reverse order of declaration, so the page goes before the dialogs,
    // resolver and shell it was built from, and the folder object outlasts them all.
    test::TempDir home{"bench-hunt-page"};
    std::unique_ptr<test::ShellServices> shell;
    std::shared_ptr<hunt::MarkupResolver> resolver;
    test::ScriptedDialogPort dialogs;
    std::unique_ptr<HuntPage> page;
};

std::vector<hunt::MobEncounter> encounters(int count, int lines, int items) {
    std::vector<hunt::MobEncounter> list;
    for (int e = 0; e < count; ++e) {
        hunt::MobEncounter encounter;
        encounter.id = "e" + std::to_string(e);
        encounter.mob_name = "Atrox";
        for (int l = 0; l < lines; ++l) {
            encounter.loot_items.push_back(
                {"Item " + std::to_string((e * lines + l) % items), 10, 0.1 * (l + 1), false, false, true});
        }
        list.push_back(std::move(encounter));
    }
    return list;
}

void BM_RebuildLootTable(benchmark::State& state) {
    PageSetup setup;
    const auto list = encounters(2000, 10, 300);
    // The first fill happens outside the timing, so every timed call works on a table that was
    // already filled from the same list.
    setup.page->rebuild_loot_table(list, setup.page->hunt_loot_table_);  // warm
    for (auto _ : state) setup.page->rebuild_loot_table(list, setup.page->hunt_loot_table_);
}
BENCHMARK(BM_RebuildLootTable)->Unit(benchmark::kMillisecond);

void BM_SessionUpdated(benchmark::State& state) {
    PageSetup setup;
    // The totals agree with the 30 hunts added below: 30 x 10 kills, 30 x 1000 damage, 30 x 12
    // loot and 30 x 10 cost. Change both places together.
    hunt::SessionSummary summary{
        .kills = 300, .damage_dealt = 30000.0, .loot_total = 360.0, .total_cost = 300.0, .hunt_count = 30};
    for (int h = 0; h < 30; ++h) {
        summary.hunts.push_back(hunt::HuntSummary{.primary_mob = "Atrox",
                                                  .start_time = *hunt::parse_hunt_time("2024-05-01T12:00:00"),
                                                  .kill_count = 10,
                                                  .damage_dealt = 1000.0,
                                                  .loot_total = 12.0,
                                                  .cost = 10.0,
                                                  .return_pct = 120.0});
    }
    for (auto _ : state) setup.page->on_session_updated(summary);
}
BENCHMARK(BM_SessionUpdated)->Unit(benchmark::kMicrosecond);

void BM_LoadHistory(benchmark::State& state) {
    PageSetup setup;
    Database& db = setup.shell->services().database();
    for (int s = 0; s < 50; ++s) {
        // Starting at 100 keeps every number three digits long, so the ids sort as text in the
        // order they were made, from session-100 to session-149.
        const std::string session = "session-" + std::to_string(100 + s);
        // The offset of 10 keeps the seconds at two digits, 10 to 59, as the time format needs.
        hunt::insert_hunt_session(db, session, "2024-05-01T10:00:" + std::to_string(10 + s % 50));
        for (int h = 0; h < 10; ++h) {
            const std::string hunt = session + "-h" + std::to_string(h);
            hunt::insert_hunt(db, hunt, session, "2024-05-01T10:" + std::to_string(10 + h) + ":00");
            for (int e = 0; e < 20; ++e) {
                // Ids nest so that they stay unique although all sessions reuse the same minutes.
                // For s = 2, h = 3, e = 7 the row is session-102-h3-e7 at 10:13:17, tied to its
                // hunt by the last argument. The loops insert 10,000 encounters in total.
                hunt::insert_mob_encounter(
                    db, hunt + "-e" + std::to_string(e), session, "Atrox", "user",
                    "2024-05-01T10:" + std::to_string(10 + h) + ":" + std::to_string(10 + e), hunt);
            }
        }
    }
    for (auto _ : state) setup.page->load_history();
}
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant::ui
