#pragma once
// Loading of one planet for a map view: on a worker thread, fetch the
// planet's locations, areas and mob spawns, merge them by `Id`, annotate the
// mob areas, get the map picture from the image cache, and hand everything to
// the GUI thread. Each view owns one loader, with its own planet list.
//
// Threads: the calls come from the GUI thread; each starts a daemon thread
// that holds the loader's shared state, so destroying the loader leaves a
// running load to finish. Nothing is cancelled. Results reach the receiver on
// the GUI thread through the application object's event queue, and only while
// the receiver object still exists. No widget or pixmap is made on a worker.
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/json.h"
#include "client/core/thread.h"

namespace vardant::api {
class DataClient;
}  // namespace vardant::api

namespace vardant::ui {
class PlanetImageCache;
}  // namespace vardant::ui

namespace vardant::ui::maps {

using SharedRecords = std::shared_ptr<const Json>;

// Where the lists come from; the data client's getters by default. A getter
// may throw: a throwing planet list counts as empty, a throwing planet list
// of locations, areas or spawns counts as an empty list.
struct PlanetSource {
    std::function<SharedRecords()> planets;
    std::function<SharedRecords(std::string_view planet)> locations;
    std::function<SharedRecords(std::string_view planet)> areas;
    std::function<SharedRecords(std::string_view planet)> mob_spawns;
};

// One list by `Id`, in first-insertion order: locations, then areas (each
// area also removes a shapeless record stored under its `Id` + 200000), then
// mob spawns; a later record with a known `Id` takes the earlier one's place.
Json merge_planet_records(const Json& locations, const Json& areas, const Json& spawns);

class PlanetLoader {
public:
    using PlanetsReceiver = std::function<void(SharedRecords planets)>;
    using PlanetDataReceiver =
        std::function<void(const QString& slug, const Json& planet, const QImage& image, SharedRecords locations)>;

    // `thread_prefix` is "maps" or "mapoverlay"; `logger_name` "MapsPage" or "MapOverlay".
    PlanetLoader(std::shared_ptr<api::DataClient> data_client, std::shared_ptr<PlanetImageCache> images,
                 std::string thread_prefix, std::string logger_name, std::optional<PlanetSource> source = {});
    ~PlanetLoader();
    PlanetLoader(const PlanetLoader&) = delete;
    PlanetLoader& operator=(const PlanetLoader&) = delete;

    // Fetches and keeps the planet list (thread "<prefix>-planets"); the
    // receiver gets it, empty after a failure. The handle may be dropped: a
    // view never waits for a load; tools and tests may.
    ThreadHandle fetch_planets(QObject* receiver, PlanetsReceiver on_planets);
    // Loads one planet (thread "<prefix>-<slug>"); the receiver gets it only
    // when the planet is known and its picture was obtained. Before the list
    // has been fetched, the worker fetches it first.
    ThreadHandle fetch_planet_data(const std::string& slug, QObject* receiver, PlanetDataReceiver on_data);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vardant::ui::maps
