/*
 * Converts favourites between JSON and FavouritesData, in both directions. Reading goes through
 * list_member and ids_of, which serve the root object and each folder alike because both keep
 * their ids under "items".
 */
#include "client/exchange/favourites_data.h"

#include <nlohmann/json.hpp>

#include "client/exchange/order_utils.h"

namespace vardant::exchange {

namespace {

// Returns a reference into object, or to a shared empty array, so object must outlive the result.
const Json& list_member(const Json& object, const char* key) {
    static const Json kEmpty = Json::array();
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : kEmpty;
}

// Keeps the ids in list order, duplicates included.
std::vector<int64_t> ids_of(const Json& object) {
    std::vector<int64_t> ids;
    for (const Json& id : list_member(object, "items")) {
        if (const auto whole = order_utils::whole_number(id)) ids.push_back(*whole);
    }
    return ids;
}

}  // namespace

FavouritesData favourites_from_json(const Json& value) {
    FavouritesData data;
    if (!value.is_object()) return data;
    for (const Json& folder : list_member(value, "folders")) {
        if (!folder.is_object()) continue;
        const auto order = folder.find("order");
        data.folders.push_back(
            Folder{text_member(folder, "id"), text_member(folder, "name"), ids_of(folder),
                   order == folder.end() ? std::nullopt : order_utils::whole_number(*order)});
    }
    data.items = ids_of(value);
    return data;
}

Json favourites_to_json(const FavouritesData& data) {
    Json folders = Json::array();
    for (const Folder& folder : data.folders) {
        Json record = {{"id", folder.id}, {"name", folder.name}, {"items", folder.items}};
        // Left out rather than written as 0, so that a folder without an order reads back equal to
        // the one saved.
        if (folder.order) record["order"] = *folder.order;
        folders.push_back(std::move(record));
    }
    return Json{{"folders", std::move(folders)}, {"items", data.items}};
}

}  // namespace vardant::exchange
