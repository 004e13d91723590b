/*
 * Loads planet lists and planet data on worker threads and posts the results to the GUI thread. A
 * planet load takes the kept planet list, or fetches it, finds the record for the slug, fetches
 * three record lists by the planet's name, merges and annotates them, and gets the picture last.
 * The workers hold the shared State rather than the loader, so a load can finish after the loader
 * is gone. Only the kept planet list and its failure change after construction, and a mutex guards
 * them.
 */
#include "client/ui/pages/maps/planet_loader.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "client/api/call_failure.h"
#include "client/api/data_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/widgets/location_record.h"
#include "client/ui/widgets/mob_areas.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::ui::maps {

namespace {

// Records keyed by `Id` in first-insertion order; a removed record leaves a
// hole that the final list skips.
class OrderedById {
public:
    // A known key is overwritten in its old slot and so keeps its place in the order. A key that
    // was removed counts as new and goes to the end.
    void store(const Json& record) {
        const std::string key = key_of(record);
        if (const auto it = index_.find(key); it != index_.end()) {
            slots_[it->second] = record;
            return;
        }
        index_.emplace(key, slots_.size());
        slots_.emplace_back(record);
    }
    // The index holds only filled slots, so the optional can be dereferenced. The pointer is good
    // only until the next store(), which may move the slots.
    Json* find(const std::string& key) {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &*slots_[it->second];
    }
    void remove(const std::string& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return;
        // The slot is emptied, not erased, because erasing would shift the positions the index
        // holds for later records.
        slots_[it->second].reset();
        index_.erase(it);
    }
    // Moves the records out, so the object must not be used afterwards.
    Json take_list() {
        Json list = Json::array();
        for (auto& slot : slots_) {
            if (slot) list.push_back(std::move(*slot));
        }
        return list;
    }
    // Records without an `Id` share the key of a null one.
    static std::string key_of(const Json& record) {
        const Json* id = find_member(record, "Id");
        // The dumped JSON keeps types apart: the number 5 gives the key 5, the string "5" a key
        // with quotes in it.
        return id == nullptr ? "null" : id->dump();
    }

private:
    std::vector<std::optional<Json>> slots_;
    std::unordered_map<std::string, size_t> index_;
};

// A null, an empty string, an empty array and an empty object all count as no shape; a number or a
// boolean counts as one, since its empty() is false.
bool has_shape(const Json& record) {
    const Json* properties = find_member(record, "Properties");
    const Json* shape = properties != nullptr ? find_member(*properties, "Shape") : nullptr;
    if (shape == nullptr || shape->is_null()) return false;
    if (shape->is_string()) return !shape->get_ref<const std::string&>().empty();
    return !shape->empty();
}

const Json& list_or_empty(const SharedRecords& records) {
    // Static, so that the returned reference stays valid. In the other case the reference lives
    // only as long as the caller's shared pointer.
    static const Json empty = Json::array();
    return records && records->is_array() ? *records : empty;
}

// Runs `fn` on the GUI thread while `receiver` lives.
void hand_over(const QPointer<QObject>& receiver, std::function<void()> fn) {
    // The receiver is tested inside the posted call, on the GUI thread, where it is also
    // destroyed, so it cannot vanish between the test and the call.
    vardant::post_to_gui([receiver, fn = std::move(fn)] {
        if (receiver) fn();
    });
}

}  // namespace

Json merge_planet_records(const Json& locations, const Json& areas, const Json& spawns) {
    OrderedById merged;
    if (locations.is_array()) {
        for (const Json& record : locations) merged.store(record);
    }
    if (areas.is_array()) {
        for (const Json& area : areas) {
            merged.store(area);
            const auto id = location_id(area);
            if (!id) continue;
            // An area with Id 7 looks for the key "200007". The twin goes only if it has no shape,
            // and only records stored so far are looked at; a later area or spawn with that Id is
            // stored as usual.
            const std::string twin = Json(*id + 200000).dump();
            if (const Json* record = merged.find(twin); record != nullptr && !has_shape(*record))
                merged.remove(twin);
        }
    }
    if (spawns.is_array()) {
        for (const Json& record : spawns) merged.store(record);
    }
    return merged.take_list();
}

// Shared by the loader and its workers. The default getters hold a bare client pointer, which
// data_client here keeps valid for as long as a worker runs.
struct PlanetLoader::State {
    std::shared_ptr<api::DataClient> data_client;
    std::shared_ptr<PlanetImageCache> images;
    std::string thread_prefix;
    log::Logger* logger = nullptr;
    PlanetSource source;

    std::mutex mutex;
    SharedRecords planets;                      // null until fetched
    std::optional<std::string> planets_failed;  // the line to show while the last fetch failed

    // Exactly one of the two is set, so a caller that finds no list may read the failure.
    struct KnownPlanets {
        SharedRecords list;  // null when the list failed
        std::optional<std::string> failure;
    };

    // Fetches without holding the mutex, so two workers may fetch at once and the last to finish
    // sets what is kept. A failure leaves an earlier list in `planets`, and later planet loads go
    // on using it.
    KnownPlanets fetch_and_keep_planets() {
        SharedRecords list;
        std::optional<std::string> failure;
        try {
            list = source.planets();
            // Asked right after the fetch and on the same thread, because the answer is about that
            // thread's latest call.
            const auto failed = source.last_failure ? source.last_failure() : std::nullopt;
            // A cached copy answered in the failure's place still serves.
            if (failed && (!list || !list->is_array() || list->empty()))
                failure = api::failure_message("Failed to load the planet list", *failed);
        } catch (const std::exception& error) {
            logger->error("Failed to fetch planets: {}", error.what());
            failure = std::string("Failed to load the planet list: ") + error.what();
        }
        std::lock_guard lock(mutex);
        planets_failed = failure;
        if (failure) return {nullptr, failure};
        // A null `planets` means not fetched yet, so a missing or malformed answer is kept as an
        // empty list instead.
        if (!list || !list->is_array()) list = std::make_shared<const Json>(Json::array());
        planets = list;
        return {list, std::nullopt};
    }

    KnownPlanets known_planets() {
        {
            // The lock ends with this block: fetch_and_keep_planets takes the same mutex, which is
            // not recursive, and would deadlock under it.
            std::lock_guard lock(mutex);
            if (planets) return {planets, std::nullopt};
            if (planets_failed) return {nullptr, planets_failed};
        }
        return fetch_and_keep_planets();
    }

    Json fetch_list(const std::function<SharedRecords(std::string_view)>& getter, const std::string& planet) {
        try {
            // The list is copied into the result before the getter's temporary shared pointer goes
            // away.
            return list_or_empty(getter(planet));
        } catch (const std::exception&) {
            return Json::array();  // the other lists still load
        }
    }
};

PlanetLoader::PlanetLoader(std::shared_ptr<api::DataClient> data_client,
                           std::shared_ptr<PlanetImageCache> images, std::string thread_prefix,
                           std::string logger_name, std::optional<PlanetSource> source)
    : state_(std::make_shared<State>()) {
    state_->data_client = std::move(data_client);
    state_->images = std::move(images);
    state_->thread_prefix = std::move(thread_prefix);
    state_->logger = &log::get_logger(logger_name);
    if (source) {
        // A given source replaces all the getters, last_failure included; nothing falls back to
        // the client one by one.
        state_->source = std::move(*source);
    } else {
        api::DataClient* client = state_->data_client.get();
        state_->source.planets = [client] { return client->get_planets(); };
        state_->source.last_failure = [client] { return client->last_failure(); };
        state_->source.locations = [client](std::string_view p) {
            return client->get_locations_for_planet(p);
        };
        state_->source.areas = [client](std::string_view p) { return client->get_areas_for_planet(p); };
        state_->source.mob_spawns = [client](std::string_view p) {
            return client->get_mobspawns_for_planet(p);
        };
    }
}

PlanetLoader::~PlanetLoader() = default;

ThreadHandle PlanetLoader::fetch_planets(QObject* receiver, PlanetsReceiver on_planets) {
    return start_thread(
        state_->thread_prefix + "-planets",
        [state = state_, guard = QPointer<QObject>(receiver), on_planets = std::move(on_planets)] {
            SharedRecords list = state->fetch_and_keep_planets().list;
            // After a failure the receiver gets an empty array, never null; the reason stays in
            // the state for later planet loads.
            if (!list) list = std::make_shared<const Json>(Json::array());
            hand_over(guard, [on_planets, list] { on_planets(list); });
        },
        true);
}

ThreadHandle PlanetLoader::fetch_planet_data(const std::string& slug, QObject* receiver,
                                             PlanetDataReceiver on_data, PlanetFailureReceiver on_failure) {
    return start_thread(
        state_->thread_prefix + "-" + slug,
        [state = state_, slug, guard = QPointer<QObject>(receiver), on_data = std::move(on_data),
         on_failure = std::move(on_failure)] {
            // Captures by reference, which works because it runs only within this worker function;
            // what it posts holds its own copies.
            const auto fail = [&](const std::string& message) {
                if (on_failure)
                    hand_over(guard, [on_failure, slug = QString::fromStdString(slug),
                                      text = QString::fromStdString(message)] { on_failure(slug, text); });
            };
            const State::KnownPlanets known = state->known_planets();
            if (!known.list) return fail(*known.failure);
            // Points into the list that `known` holds, so it stays valid even if another fetch
            // replaces the kept list meanwhile.
            const Json* planet = nullptr;
            for (const Json& record : *known.list) {
                if (planet_slug(optional_string_member(record, "Name").value_or(std::string())) == slug) {
                    planet = &record;
                    break;
                }
            }
            if (planet == nullptr) {
                state->logger->error("Planet not found for slug: {}", slug);
                return fail("Failed to load map: the planet is not in the planet list");
            }
            // The getters take the planet's name as the list has it, not the slug.
            const std::string name = optional_string_member(*planet, "Name").value_or(std::string());
            const Json locations = state->fetch_list(state->source.locations, name);
            const Json areas = state->fetch_list(state->source.areas, name);
            const Json spawns = state->fetch_list(state->source.mob_spawns, name);
            Json merged = merge_planet_records(locations, areas, spawns);
            // Has to happen before the list is frozen as const below; from then on threads can
            // share it without a lock.
            precompute_mob_area_data(merged);
            auto shared = std::make_shared<const Json>(std::move(merged));

            PlanetImageResult image = state->images->load(slug);
            // Without a picture the merged records are dropped too and only the failure is posted.
            // With no error text the line reads "Failed to load map: no picture".
            if (!image.image) {
                if (!image.url.empty()) {
                    state->logger->error("Failed to download map image {}: {}", image.url, image.error);
                }
                return fail("Failed to load map: " +
                            (image.error.empty() ? std::string("no picture") : image.error));
            }
            // The levels travel with the picture, so the canvas finds them made.
            hand_over(guard, [on_data, slug = QString::fromStdString(slug), planet = *planet,
                              picture = std::move(*image.image), levels = std::move(image.levels),
                              shared] { on_data(slug, planet, picture, shared); });
        },
        true);
}

}  // namespace vardant::ui::maps
