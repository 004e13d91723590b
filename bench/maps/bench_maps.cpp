// The maps on the synthetic planet of 20 000 records: canvas paints at three
// zooms with and without search dimming, the hit test over a dense spot, the
// per-planet precompute with its halvings, the location ranking, a map
// view's search pause, info panel and planet hand-over, and the resident
// memory of the page and the map overlay on one 8192 px planet.
// Its own main makes the offscreen application first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process_memory.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/location_search.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/pages/maps/maps_page.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/widgets/location_record.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/maps/synthetic_planet.h"

namespace {

using namespace vardant;

constexpr int kRecords = 20000;

const test::SyntheticPlanet& planet() {
    static const test::SyntheticPlanet synthetic = test::make_synthetic_planet(7, kRecords);
    return synthetic;
}

const QImage& image_4096() {
    static const QImage image = test::synthetic_planet_picture(4096);
    return image;
}

QImage picture_of_size(int size) {
    return size == 4096 ? image_4096() : test::synthetic_planet_picture(size);
}

std::set<std::string> all_layers() { return ui::maps::visible_types({true, true, true, true, true}); }

// A 1920 x 1080 canvas on the synthetic planet, centred, at `zoom` (0: the smallest).
std::unique_ptr<ui::MapCanvas> make_canvas(double zoom) {
    auto canvas = std::make_unique<ui::MapCanvas>();
    canvas->resize(1920, 1080);
    canvas->set_planet(planet().planet, image_4096(), planet().locations);
    canvas->set_layers(all_layers());
    if (zoom > 0) {
        const QPointF center = canvas->center();
        const ui::MapScale& scale = canvas->scale();
        canvas->center_on({{"Properties",
                            {{"Coordinates",
                              {{"Longitude", center.x() * scale.r + scale.px},
                               {"Latitude", scale.ph - center.y() * scale.r + scale.py}}}}}},
                          zoom);
    }
    return canvas;
}

void BM_CanvasPaint(benchmark::State& state) {
    const auto canvas = make_canvas(static_cast<double>(state.range(0)));
    if (state.range(1) != 0)
        canvas->set_search_results(ui::maps::rank_locations(*planet().locations, "cal").ids);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["drawn"] = canvas->last_drawn();
    state.counters["passing"] = canvas->last_passing();
}
BENCHMARK(BM_CanvasPaint)
    ->ArgNames({"zoom", "dim"})
    ->ArgsProduct({{0, 1, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
    const auto canvas = make_canvas(1.0);
    const QPointF spot(960, 540);
    for (auto _ : state) benchmark::DoNotOptimize(canvas->hit_test(spot));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// A planet's hand-over on the window's thread: the precompute of 20 000
// records, for a picture of range(0) pixels whose halvings the loading thread
// made (BM_PlanetLevels).
void BM_SetPlanet(benchmark::State& state) {
    ui::MapCanvas canvas;
    canvas.resize(1920, 1080);
    const QImage picture = picture_of_size(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A picture of its own each time: canvases share the halvings of one.
        state.PauseTiming();
        const QImage decoded = picture.copy();
        const auto levels = ui::planet_levels(decoded);
        state.ResumeTiming();
        canvas.set_planet(planet().planet, decoded, planet().locations);
    }
}
BENCHMARK(BM_SetPlanet)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

// The halvings of a new picture of range(0) pixels, made on the loading thread.
void BM_PlanetLevels(benchmark::State& state) {
    const QImage picture = picture_of_size(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QImage decoded = picture.copy();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ui::planet_levels(decoded));
    }
}
BENCHMARK(BM_PlanetLevels)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_LocationSearch(benchmark::State& state, const char* query) {
    for (auto _ : state) benchmark::DoNotOptimize(ui::maps::rank_locations(*planet().locations, query));
}
BENCHMARK_CAPTURE(BM_LocationSearch, cal, "cal")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocationSearch, port_atl, "port atl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocationSearch, atrx, "atrx")->Unit(benchmark::kMillisecond);

// One typing pause on a map view: the ranking, then the dropdown rebuilt with its 20 rows.
void BM_ApplySearch(benchmark::State& state) {
    QWidget host;
    host.resize(1100, 640);
    auto* dropdown = new ui::maps::SearchResultsList(&host);
    host.show();
    const char* queries[] = {"cal", "atrx"};
    size_t turn = 0;
    for (auto _ : state) {
        const auto ranking = ui::maps::rank_locations(*planet().locations, queries[turn++ % 2]);
        std::vector<Json> records;
        for (const Json* record : ranking.results) records.push_back(*record);
        dropdown->set_results(std::move(records));
        // The old rows go on the next turn of the event loop, as they do in the views.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ApplySearch)->Unit(benchmark::kMillisecond);

// The info panel's list of the three closest teleporters, on its own.
void BM_ClosestTeleporters(benchmark::State& state) {
    const Json& list = *planet().locations;
    const Json& origin = list.at(list.size() / 2);
    for (auto _ : state) benchmark::DoNotOptimize(ui::maps::closest_teleporters(origin, list));
}
BENCHMARK(BM_ClosestTeleporters)->Unit(benchmark::kMillisecond);

// One click on a location: the panel rebuilt with the closest teleporters over the whole list, then fitted.
void BM_ShowInfoPanel(benchmark::State& state) {
    QWidget host;
    host.resize(1100, 640);
    auto* panel = new ui::maps::LocationInfoPanel(&host);
    panel->setFixedWidth(306);
    host.show();
    const Json& list = *planet().locations;
    const Json* mob_area = nullptr;
    for (const Json& record : list) {
        if (ui::location_type(record) == "MobArea" && find_member(record, "Properties") &&
            find_member(*find_member(record, "Properties"), "Coordinates")) {
            mob_area = &record;
            break;
        }
    }
    if (mob_area == nullptr) {
        state.SkipWithError("no mob area with coordinates");
        return;
    }
    for (auto _ : state) {
        panel->set_location(*mob_area, planet().planet, list);
        panel->fit_height();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ShowInfoPanel)->Unit(benchmark::kMillisecond);

// A map view's surroundings without a service: a private cache, default
// settings, a data client and a planet source that finds no planet, so the
// views' own loads hand nothing over.
struct NoService {
    test::TempDir cache{"vardant-maps-bench"};
    AppConfig config;
    std::shared_ptr<api::DataClient> data_client = [this] {
        api::DataClientOptions options;
        options.cache_dir = cache.path();
        return std::make_shared<api::DataClient>(config, options);
    }();
    platform::RecordingUrlOpener opener;
    ui::maps::PlanetSource nothing{
        [] { return std::make_shared<const Json>(Json::array()); },
        [](std::string_view) { return std::make_shared<const Json>(Json::array()); },
        [](std::string_view) { return std::make_shared<const Json>(Json::array()); },
        [](std::string_view) { return std::make_shared<const Json>(Json::array()); },
        {}};
};

// What accepting a planet's data costs the GUI thread: the halvings, the
// canvas's new planet, the layers, the search run again and the placement.
void BM_PageHandover(benchmark::State& state) {
    NoService rig;
    auto& [cache, config, data_client, opener, nothing] = rig;
    ui::maps::MapsPage page(ui::maps::MapsPageArgs{data_client, config, opener, {}, nothing});
    page.resize(1100, 640);
    page.show();
    while (!page.logic().current_slug()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    page.search_field()->setText("cal");
    const QImage image = test::synthetic_planet_picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A picture of its own each time, as a planet shown first, with the
        // halvings its loading thread made.
        state.PauseTiming();
        const QImage decoded = image.copy();
        const auto levels = ui::planet_levels(decoded);
        state.ResumeTiming();
        page.logic().on_planet_data_ready("calypso", planet().planet, decoded, planet().locations);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    data_client->close();
}
BENCHMARK(BM_PageHandover)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

// Both map views on the same 8192 px planet, each loading its picture from
// the map folder as its loader does. "held" is what the views keep; "peak"
// is the process's high mark, meaningful when this benchmark runs alone
// (--benchmark_filter).
void BM_PageAndOverlayMemory(benchmark::State& state) {
    NoService rig;
    auto& [cache, config, data_client, opener, nothing] = rig;
    (void)planet();
    ui::PlanetImageCache images(cache.path() / "maps", [] { return std::string(); });
    std::filesystem::create_directories(images.folder());
    if (!test::synthetic_planet_picture(8192).save(
            QString::fromStdString(images.file_for("calypso").string()), "JPG")) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    const double before = bench::status_mib("VmRSS");
    for (auto _ : state) {
        ui::maps::MapsPage page(ui::maps::MapsPageArgs{data_client, config, opener, {}, nothing});
        overlay::MapOverlay map(overlay::MapOverlayArgs{.config = config,
                                                        .config_path = cache.path() / "config.json",
                                                        .data_client = data_client,
                                                        .manager = nullptr,
                                                        .url_opener = opener},
                                {}, nothing);
        page.resize(1100, 640);
        page.show();
        map.set_wants_visible(true);
        for (ui::maps::MapViewLogic* logic : {&page.logic(), &map.logic()}) {
            while (!logic->current_slug()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const ui::PlanetImageResult loaded = images.load("calypso");
            if (!loaded.image) {
                state.SkipWithError("the picture does not decode");
                return;
            }
            logic->on_planet_data_ready("calypso", planet().planet, *loaded.image, planet().locations);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.counters["held_MiB"] = bench::status_mib("VmRSS") - before;
        state.counters["peak_MiB"] = bench::status_mib("VmHWM");
    }
    data_client->close();
}
BENCHMARK(BM_PageAndOverlayMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
