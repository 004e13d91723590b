// The weapon calculator's GUI-thread work, offscreen: a search over 5,000
// names, building the record, a panel update, and one change reaching the
// panel through the real calculator on the contract scripts; as figures, the
// tab's load with warm lists and the memory of three open calculators.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/api/data_client.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/loadout/loadout_calculator.h"
#include "client/overlay/item_card/calc_search_input.h"
#include "client/overlay/item_card/calc_stats_panel.h"
#include "client/overlay/item_card/calc_tab.h"
#include "client/overlay/item_card/overlay_tiers.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

constexpr auto kDeadline = 20000;  // ms

std::vector<Json> named_records(std::size_t count, unsigned seed) {
    static const char* words[] = {"Harbor",  "Scout", "Rifle", "Ember", "Pulse",  "Amp",   "Ridge", "Frost",
                                  "Carbine", "Lance", "Knife", "Blade", "Pistol", "Shard", "Mk.",   "(L)"};
    std::mt19937 random(seed);
    std::vector<Json> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (int w = 0; w < 3; ++w) name += std::string(words[random() % 16]) + " ";
        out.push_back(Json{{"Name", name + std::to_string(i)}});
    }
    return out;
}

// The process's (or a helper's) resident memory in kB.
double rss_kb(const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
    return 0;
}

// The loadout fixtures on an in-process fake, a data client on it, and tabs
// with the real calculator on the contract scripts.
struct Rig {
    test::TempDir dir{"itemoverlay-bench"};
    fake::FakeService fake{fake::FakeServiceOptions{test::fixture_path("loadout/service"), true}};
    AppConfig config;
    std::shared_ptr<api::DataClient> data;
    std::vector<long long> helpers;

    Rig() {
        fake.start();
        config.set_api_base_url(fake.public_base());
        api::DataClientOptions options;
        options.cache_dir = dir.path() / "data";
        data = std::make_shared<api::DataClient>(config, options);
    }
    ~Rig() {
        data->close();
        fake.stop();
    }

    std::unique_ptr<overlay::item_card::CalcTab> open(std::chrono::milliseconds recalc) {
        overlay::item_card::CalcTabArgs args{
            data,
            Json{{"Name", "Calder BLP Carbine (L)"}, {"Type", "Weapon"}},
            [this]() -> std::shared_ptr<loadout::LoadoutEvaluator> {
                loadout::ScriptEngineOptions options;
                options.host_program = VARDANT_JS_HOST_PROGRAM;
                auto calculator = std::make_shared<loadout::LoadoutCalculator>(
                    std::filesystem::path(VARDANT_CONTRACT_SCRIPTS), options);
                helpers.push_back(calculator->helper_pid());
                return calculator;
            },
            {}};
        args.timing.recalc = recalc;
        auto tab = std::make_unique<overlay::item_card::CalcTab>(std::move(args));
        tab->resize(312, 280);
        tab->show();
        if (!QTest::qWaitFor([&] { return !tab->is_loading(); }, kDeadline) || !tab->status_text().isEmpty())
            return nullptr;
        return tab;
    }
};

void BM_CalcSearch(benchmark::State& state) {
    const auto records = named_records(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            overlay::item_card::calc_search_matches(records, QStringLiteral("harbor ri")));
}
BENCHMARK(BM_CalcSearch)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BuildRecord(benchmark::State& state) {
    Rig rig;
    auto tab = rig.open(std::chrono::hours(1));
    if (!tab) return state.SkipWithError("the tab did not load");
    tab->damage_spin()->setValue(4);
    for (auto _ : state) benchmark::DoNotOptimize(tab->build_loadout());
}
BENCHMARK(BM_BuildRecord)->Unit(benchmark::kMicrosecond);

loadout::LoadoutStats five_effects() {
    loadout::LoadoutStats stats;
    stats.dps = 18.53;
    for (int i = 0; i < 5; ++i)
        stats.active_effects.push_back(Json{
            {"name", "Effect " + std::to_string(i)}, {"signedTotal", i - 2}, {"prefix", {{"type", "mult"}}}});
    return stats;
}

// The figures, the effects block rebuilt and the sizes laid out.
void BM_StatsPanelUpdate(benchmark::State& state) {
    AppConfig config;
    overlay::item_card::CalcStatsPanel panel(config);
    panel.show();
    const loadout::LoadoutStats stats = five_effects();
    for (auto _ : state) panel.update_stats(stats);
}
BENCHMARK(BM_StatsPanelUpdate)->Unit(benchmark::kMicrosecond);

// Figures only: the same with the offscreen repaint of the translucent panel.
void BM_StatsPanelUpdateAndPaint(benchmark::State& state) {
    AppConfig config;
    overlay::item_card::CalcStatsPanel panel(config);
    panel.show();
    const loadout::LoadoutStats stats = five_effects();
    for (auto _ : state) {
        panel.update_stats(stats);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StatsPanelUpdateAndPaint)->Unit(benchmark::kMicrosecond);

// From a finished debounce (a zero-delay timer) to the panel updated, warm.
void BM_CalcTab_ChangeToPanel(benchmark::State& state) {
    Rig rig;
    auto tab = rig.open(std::chrono::milliseconds(0));
    if (!tab) return state.SkipWithError("the tab did not load");
    AppConfig config;
    overlay::item_card::CalcStatsPanel panel(config);
    int updates = 0;
    QObject::connect(tab.get(), &overlay::item_card::CalcTab::stats_updated, &panel,
                     [&](const loadout::LoadoutStats& stats) {
                         panel.update_stats(stats);
                         ++updates;
                     });
    if (!QTest::qWaitFor([&] { return updates >= 1; }, kDeadline))
        return state.SkipWithError("no first figures");
    int value = 0;
    for (auto _ : state) {
        const int before = updates;
        tab->damage_spin()->setValue(++value % 10);
        while (updates == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_CalcTab_ChangeToPanel)->Unit(benchmark::kMillisecond);

// Figures only: the lists come warm from the data client's memory; the
// calculator's start dominates.
void BM_CalcTab_Load(benchmark::State& state) {
    Rig rig;
    rig.open(std::chrono::hours(1));
    for (auto _ : state) {
        auto tab = rig.open(std::chrono::hours(1));
        if (!tab) return state.SkipWithError("the tab did not load");
    }
}
BENCHMARK(BM_CalcTab_Load)->Unit(benchmark::kMillisecond)->Iterations(10);

// Figures only: three weapon cards' calculators open, one helper each.
void BM_ThreeCalculatorsMemory(benchmark::State& state) {
    Rig rig;
    const double before = rss_kb();
    std::vector<std::unique_ptr<overlay::item_card::CalcTab>> tabs;
    for (int i = 0; i < 3; ++i) tabs.push_back(rig.open(std::chrono::milliseconds(0)));
    for (auto _ : state) QCoreApplication::processEvents();
    double helpers = 0;
    for (const long long pid : rig.helpers) helpers += rss_kb(std::to_string(pid));
    state.counters["process_growth_kB"] = rss_kb() - before;
    state.counters["helpers_rss_kB"] = helpers;
}
BENCHMARK(BM_ThreeCalculatorsMemory)->Iterations(1);

// One markup change in the Tier Calculator at tier 10: its rows and the sums
// of all ten tiers (two recorded, eight estimated, five rows each).
void BM_TierRecalculate(benchmark::State& state) {
    test::TempDir dir{"itemoverlay-bench-tiers"};
    const ScopedAppPaths paths(AppPaths{dir.path() / "package", std::nullopt});
    std::ifstream file(test::fixture_path("itemoverlay/markups/pub/weapons.json"));
    const Json rifle = Json::parse(file)[0];
    overlay::item_card::OverlayTiersWidget widget(rifle);
    widget.select_tier(10);
    QDoubleSpinBox* box = widget.markup_box(2);
    double value = 100;
    for (auto _ : state) {
        value = value == 100 ? 150 : 100;
        box->setValue(value);
        benchmark::DoNotOptimize(widget.summary_texts(1));
    }
}
BENCHMARK(BM_TierRecalculate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vardant
