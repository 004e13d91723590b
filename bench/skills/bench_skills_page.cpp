// The Skills page offscreen with 165 skills. Targets (no test asserts them):
// a grid refresh with 165 cards <= 30 ms (the grid rebuilds on every resize
// event); one skill_scanned through the Scanning tab <= 1 ms. Construction to
// the first paint is a figure only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QStyleFactory>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/ocr/scan_records.h"
#include "client/platform/file_system.h"
#include "client/skills/skill_data_manager.h"
#include "client/skills/skill_listing.h"
#include "client/skills/skill_ranks.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/pages/skills/skills_tab.h"
#include "client/ui/theme.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace {

using namespace vardant;

constexpr int kSkills = 165;

// The fake service on generated reference data, and a page on it.
struct World {
    World() {
        Json skills = Json::array();
        for (int i = 0; i < kSkills; ++i) {
            skills.push_back({{"Name", "Skill number " + std::to_string(i)},
                              {"Category", i % 10 == 0 ? "Attributes" : "Combat"},
                              {"Properties", {{"HpIncrease", (i * 37) % 900}}},
                              {"Professions", {{{"Weight", 0.5}, {"Name", "Evader"}}}}});
        }
        std::filesystem::create_directories(fixtures.path() / "pub");
        platform::write_file_atomically(fixtures.path() / "pub" / "skills.json", skills.dump());
        fake = std::make_unique<fake::FakeService>(fake::FakeServiceOptions{fixtures.path(), true});
        fake->start();
        config.set_api_base_url(fake->public_base());
        data_client = std::make_shared<api::DataClient>(config, api::DataClientOptions{cache.path()});
    }
    ~World() {
        page.reset();
        data_client->close();
        fake->stop();
    }

    ui::SkillsPage& make_page() {
        page = std::make_unique<ui::SkillsPage>(ui::SkillsPageArgs{
            .app_signals = app_signals,
            .oauth = nullptr,
            .vardant_client = nullptr,
            .data_client = data_client,
            .event_bus = &bus,
            .dialogs = dialogs,
            .clock = clock,
            .timing = ui::SkillsPageTiming{std::chrono::hours(1)},
        });
        page->resize(1200, 800);
        page->show();
        return *page;
    }

    // The page once its load brought the data, as the background load hands it over.
    ui::SkillsPage& make_loaded_page() {
        ui::SkillsPage& shown = make_page();
        shown.manager_->refresh_metadata();
        shown.on_data_loaded(skills::load_rank_thresholds(shown.manager_->skill_ranks()));
        QCoreApplication::processEvents();
        return shown;
    }

    test::TempDir fixtures{"vardant-bench-skills"};
    test::TempDir cache{"vardant-bench-skills-cache"};
    AppConfig config;
    EventBus bus;
    ui::AppSignals app_signals;
    test::ScriptedDialogPort dialogs;
    test::FakeClock clock;
    std::unique_ptr<fake::FakeService> fake;
    std::shared_ptr<api::DataClient> data_client;
    std::unique_ptr<ui::SkillsPage> page;
};

void BM_refresh_skills_display(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    for (auto _ : state) {
        page.skills_tab_->refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_refresh_skills_display)->Unit(benchmark::kMillisecond);

// Every skill held: no card is dimmed, so none paints through an opacity effect.
void BM_refresh_skills_display_all_held(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    skills::SkillValues values;
    for (int i = 0; i < kSkills; ++i) values["Skill number " + std::to_string(i)] = 100.0 + i;
    page.manager_->apply_imported_values(values);
    for (auto _ : state) {
        page.skills_tab_->refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_refresh_skills_display_all_held)->Unit(benchmark::kMillisecond);

// Each refresh on other values: every card's figures change, and half the
// cards swap between dimmed and held.
void BM_refresh_skills_display_new_values(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        skills::SkillValues values;
        for (int i = 0; i < kSkills; ++i)
            values["Skill number " + std::to_string(i)] = (i + round) % 2 == 0 ? 0.0 : 500.0 * i + round;
        page.manager_->apply_imported_values(values);
        ++round;
        state.ResumeTiming();
        page.skills_tab_->refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_refresh_skills_display_new_values)->Unit(benchmark::kMillisecond);

// The sort box between Category (with headers) and HP Contribution: every card moves.
void BM_refresh_skills_display_resorted(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    int sort = 0;
    for (auto _ : state) {
        sort = sort == 0 ? static_cast<int>(skills::SkillSort::hp_contribution) : 0;
        page.skills_tab_->sort_combo_->setCurrentIndex(sort);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_refresh_skills_display_resorted)->Unit(benchmark::kMillisecond);

// The profession filter between none and one that every skill lists: each
// card gains or loses its weight.
void BM_refresh_skills_display_filter_toggled(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    for (auto _ : state) {
        page.skill_filter_profession_ =
            page.skill_filter_profession_ ? std::nullopt : std::optional<QString>(QStringLiteral("Evader"));
        page.skills_tab_->refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_refresh_skills_display_filter_toggled)->Unit(benchmark::kMillisecond);

// The rebuild alone, without the layout and paint that follow it.
void BM_refresh_skills_display_build_only(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    for (auto _ : state) page.skills_tab_->refresh();
}
BENCHMARK(BM_refresh_skills_display_build_only)->Unit(benchmark::kMillisecond);

// A resize that keeps the cards per row: the page rebuilds nothing.
void BM_resize_keeping_columns(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    int width = 1200;
    for (auto _ : state) {
        width = width == 1200 ? 1210 : 1200;
        page.resize(width, 800);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_resize_keeping_columns)->Unit(benchmark::kMillisecond);

// A resize that changes the cards per row: the grid is built again.
void BM_resize_changing_columns(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_loaded_page();
    int width = 1200;
    for (auto _ : state) {
        width = width == 1200 ? 900 : 1200;
        page.resize(width, 800);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_resize_changing_columns)->Unit(benchmark::kMillisecond);

void BM_skill_scanned(benchmark::State& state) {
    World world;
    ui::SkillsPage& page = world.make_page();
    int i = 0;
    for (auto _ : state) {
        ocr::SkillReading reading;
        reading.skill_name = "Skill number " + std::to_string(i++ % kSkills);
        reading.current_points = i;
        reading.is_mismatch = i % 3 == 0;
        page.scanning_tab_->on_skill_scanned(reading);
    }
}
BENCHMARK(BM_skill_scanned)->Unit(benchmark::kMicrosecond);

void BM_construction_to_first_paint(benchmark::State& state) {
    for (auto _ : state) {
        World world;
        ui::SkillsPage& page = world.make_page();
        benchmark::DoNotOptimize(page.grab());
    }
}
BENCHMARK(BM_construction_to_first_paint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
