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

#include "client/api/call_failure.h"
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
// may throw: a throwing planet list counts as failed, a throwing planet list
// of locations, areas or spawns counts as an empty list.
struct PlanetSource {
    std::function<SharedRecords()> planets;
    std::function<SharedRecords(std::string_view planet)> locations;
    std::function<SharedRecords(std::string_view planet)> areas;
    std::function<SharedRecords(std::string_view planet)> mob_spawns;
    // Why the planet list just asked on this thread failed (the data
    // client's last_failure); absent: the list fails only by throwing.
    std::function<std::optional<api::CallFailure>()> last_failure;
};

// One list by `Id`, in first-insertion order: locations, then areas (each
// area also removes a shapeless record stored under its `Id` + 200000), then
// mob spawns; a later record with a known `Id` takes the earlier one's place.
Json merge_planet_records(const Json& locations, const Json& areas, const Json& spawns);

class PlanetLoader {
public:
    using PlanetsReceiver = std::function<void(SharedRecords planets)>;
    using PlanetDataReceiver = std::function<void(const QString& slug, const Json& planet,
                                                  const QImage& image, SharedRecords locations)>;
    // A planet load that ended without its map, with the line to show.
    using PlanetFailureReceiver = std::function<void(const QString& slug, const QString& message)>;

    // `thread_prefix` is "maps" or "mapoverlay"; `logger_name` "MapsPage" or "MapOverlay".
    PlanetLoader(std::shared_ptr<api::DataClient> data_client, std::shared_ptr<PlanetImageCache> images,
                 std::string thread_prefix, std::string logger_name, std::optional<PlanetSource> source = {});
    ~PlanetLoader();
    PlanetLoader(const PlanetLoader&) = delete;
    PlanetLoader& operator=(const PlanetLoader&) = delete;

    // Fetches the planet list (thread "<prefix>-planets") and keeps it, or
    // why it failed; the receiver gets it, empty after a failure. The handle
    // may be dropped: a view never waits for a load; tools and tests may.
    ThreadHandle fetch_planets(QObject* receiver, PlanetsReceiver on_planets);
    // Loads one planet (thread "<prefix>-<slug>"); `on_data` gets it when the
    // planet is known and its picture was obtained, `on_failure` otherwise
    // (the list failed, the planet is not in it, or the picture could not be
    // had). Before the list has been fetched, the worker fetches it first; a
    // list that failed is asked again only by fetch_planets.
    ThreadHandle fetch_planet_data(const std::string& slug, QObject* receiver, PlanetDataReceiver on_data,
                                   PlanetFailureReceiver on_failure = {});

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vardant::ui::maps
