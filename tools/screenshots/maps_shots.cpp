#include "tools/screenshots/maps_shots.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>

#include "client/api/data_client.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/ui/pages/maps/location_search.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/pages/maps/planet_loader.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

struct LoadedPlanet {
    Json planet;
    QImage image;
    ui::maps::SharedRecords locations;
};

// Loads Calypso as a map view does; nothing when the service has no such
// planet or picture (the worker ends without a hand-over).
std::optional<LoadedPlanet> load_calypso(const std::shared_ptr<api::DataClient>& data_client,
                                         const AppConfig& config) {
    const auto folder = data_client->cache_dir() / ui::IMAGE_CACHE_DIR;
    std::filesystem::create_directories(folder);
    auto images = std::make_shared<ui::PlanetImageCache>(folder, [&config] { return site_base_url(config); });
    ui::maps::PlanetLoader loader(data_client, images, "maps", "MapsPage");
    QObject receiver;
    std::optional<LoadedPlanet> result;
    ThreadHandle worker = loader.fetch_planet_data(
        "calypso", &receiver,
        [&](const QString&, const Json& planet, const QImage& image, ui::maps::SharedRecords list) {
            result = LoadedPlanet{planet, image, std::move(list)};
        });
    if (!test::run_events_until([&] { return result.has_value() || !worker.alive(); }, 20000))
        return std::nullopt;
    QCoreApplication::processEvents();  // a hand-over queued just before the worker ended
    return result;
}

// Loaded once per run from the tool's fake. When its fixtures hold no such
// planet (the shell's own folders), from a fake of the maps fixtures with a
// data cache of its own, so the shots look the same in every run.
const LoadedPlanet* calypso(ShotContext& context) {
    static std::optional<LoadedPlanet> loaded;
    if (loaded) return &*loaded;
    loaded = load_calypso(context.shell.services().data_client(), context.shell.config());
    if (!loaded) {
        test::TempDir cache("vardant-maps-shots");
        fake::FakeService maps_fake(
            fake::FakeServiceOptions{VARDANT_SOURCE_DIR "/tests/fixtures/maps/service", true});
        maps_fake.start();
        AppConfig config;
        config.set_vardant_base_url(maps_fake.site_base());
        config.set_api_base_url(maps_fake.public_base());
        api::DataClientOptions options;
        options.cache_dir = cache.path();
        auto data_client = std::make_shared<api::DataClient>(config, options);
        loaded = load_calypso(data_client, config);
        data_client->close();
    }
    return loaded ? &*loaded : nullptr;
}

std::set<std::string> layers(std::vector<bool> on) { return ui::maps::visible_types(on); }

}  // namespace

QImage map_canvas_shot(ShotContext& context, MapCanvasView view) {
    const LoadedPlanet* planet = calypso(context);
    if (planet == nullptr) return QImage();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* canvas = new ui::MapCanvas(&host);
    layout->addWidget(canvas);
    host.resize(1100, 640);
    host.show();
    if (!test::run_events_until_exposed(&host)) return QImage();
    canvas->set_planet(planet->planet, planet->image, planet->locations);
    canvas->set_layers(layers(ui::maps::layers_on_at_start()));

    switch (view) {
        case MapCanvasView::whole:
            break;
        case MapCanvasView::all_layers:
            canvas->set_layers(layers({true, true, true, true, true}));
            break;
        case MapCanvasView::selected_hovered:
            canvas->set_layers(layers({true, true, true, false, false}));
            canvas->set_selected(1001);  // Port Atlantis, a teleporter at the picture's centre
            canvas->set_hovered(3001);   // the Atrox polygon
            break;
        case MapCanvasView::search_dimmed:
            canvas->set_search_results(ui::maps::rank_locations(*planet->locations, "oasis").ids);
            break;
        case MapCanvasView::zoom5_polygon:
            canvas->set_layers(layers({true, true, true, false, false}));
            canvas->set_hovered(3001);
            // The Atrox polygon's right edge (image x 416), at the largest zoom.
            canvas->center_on(
                {{"Properties",
                  {{"Coordinates", {{"Longitude", 416 * 128}, {"Latitude", 65536 - 272 * 128}}}}}},
                5.0);
            break;
        case MapCanvasView::tooltip: {
            canvas->set_layers(layers({true, true, true, false, false}));
            // Over the Kerberos circle (image 96, 224).
            const QPointF at = canvas->image_to_widget(QPointF(96, 224));
            QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &move);
            break;
        }
    }
    QCoreApplication::processEvents();
    return host.grab().toImage();
}

}  // namespace vardant::tools
