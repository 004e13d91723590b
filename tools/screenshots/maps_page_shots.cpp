/*
 * Takes the pictures of the maps page and of the map overlay. Each call starts a maps service of
 * its own and leaves the shot context unused, so no state passes from one shot to the next. Both
 * functions open the view on Calypso, wait until the data has arrived and the canvas has stopped
 * moving, and only then grab. A wait that runs out gives a null image.
 */
#include "tools/screenshots/maps_page_shots.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <memory>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/pages/maps/maps_page.h"
#include "client/ui/widgets/map_canvas.h"
#include "tests/support/ui/event_waits.h"
#include "tests/ui/maps/maps_service.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

// The limit in milliseconds for each single wait, not for the whole shot; a wait ends as soon as
// its condition holds.
constexpr int kWaitMs = 20000;

}  // namespace

// The service and the opener are declared before the host, so they outlive the page, which is the
// host's child and is deleted with it.
QImage maps_page_shot(ShotContext&, MapsPageView view) {
    test::MapsService maps;
    platform::RecordingUrlOpener opener;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ui::maps::MapsPage(ui::maps::MapsPageArgs{maps.data_client, maps.config, opener}, &host);
    layout->addWidget(page);
    host.resize(1100, 640);
    host.show();
    if (!test::run_events_until_exposed(&host)) return QImage();
    // All three must hold, because the search and the navigation below work on the loaded
    // locations and not just on the chosen planet.
    const auto loaded = [&] {
        return page->logic().current_slug() == "calypso" && !page->logic().loading() &&
               page->canvas()->locations() != nullptr;
    };
    if (!test::run_events_until(loaded, kWaitMs)) return QImage();

    switch (view) {
        case MapsPageView::calypso:
            break;
        case MapsPageView::search_atl:
            page->search_field()->setFocus();
            QTest::keyClicks(page->search_field(), "atl");
            if (!test::run_events_until([&] { return page->dropdown()->isVisible(); }, kWaitMs))
                return QImage();
            break;
        case MapsPageView::info_teleporter:
            page->navigate_to_location("Calypso", Json(1003));  // Camp Icarus
            break;
        case MapsPageView::info_mobarea:
            page->navigate_to_location("Calypso", Json(3001));  // the Atrox and Daikiba area
            break;
        case MapsPageView::layers_all:
            // setChecked(true) leaves a layer that is already on as it is, where a click would
            // switch it off.
            for (QPushButton* button : page->layer_buttons()) button->setChecked(true);
            break;
    }
    // The centring animation and the panel's deferred height.
    if (!test::run_events_until([&] { return !page->canvas()->animating(); }, kWaitMs)) return QImage();
    // Two passes, so that work posted while the first one runs is delivered too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return host.grab().toImage();
}

QImage map_overlay_shot(ShotContext&, MapOverlayView view) {
    test::MapsService maps;
    platform::RecordingUrlOpener opener;
    test::TempDir settings("vardant-map-overlay-shot");
    maps.config.set_map_overlay_position({100, 100});
    // Size 0 is used for small_info, size 1 for medium_info and minified.
    maps.config.set_map_overlay_size(view == MapOverlayView::small_info ? 0 : 1);
    maps.config.set_overlay_opacity(1.0);
    overlay::MapOverlay map(overlay::MapOverlayArgs{.config = maps.config,
                                                    .config_path = settings.path() / "config.json",
                                                    .data_client = maps.data_client,
                                                    .manager = nullptr,
                                                    .url_opener = opener});
    map.move(100, 100);
    map.open_at_location("Calypso", 3001);  // the Atrox and Daikiba area
    if (!test::run_events_until_exposed(&map)) return QImage();
    if (!test::run_events_until([&] { return map.info_showing() && !map.canvas()->animating(); }, kWaitMs))
        return QImage();
    std::vector<QWidget*> windows{&map};
    // The info panel was already showing when the wait ended, so this minifies an overlay with its
    // panel open. The panel's window is then left out of the composed picture.
    if (view == MapOverlayView::minified) {
        map.toggle_minify();
    } else {
        if (!test::run_events_until_exposed(map.info_wrapper())) return QImage();
        windows.push_back(map.info_wrapper());
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return compose_overlay_shot(windows);
}

}  // namespace vardant::tools
