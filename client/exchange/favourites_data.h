#pragma once
// The user's favourite exchange items: unfiled ids and named folders of ids,
// as kept in the local file and in the account preference
// "exchange.favourites". Reading is lenient and never throws: a "folders" or
// "items" member that is no list counts as empty, folders that are no object
// and ids that are no whole number are skipped, a missing order stays missing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"

namespace vardant::exchange {

struct Folder {
    std::string id;  // a version 4 UUID in its 36-character form
    std::string name;
    std::vector<int64_t> items;
    std::optional<int64_t> order;

    friend bool operator==(const Folder&, const Folder&) = default;
};

struct FavouritesData {
    std::vector<Folder> folders;
    std::vector<int64_t> items;

    bool empty() const { return folders.empty() && items.empty(); }
    friend bool operator==(const FavouritesData&, const FavouritesData&) = default;
};

FavouritesData favourites_from_json(const Json& value);
// Keys "folders", "items" and per folder "id", "name", "items", "order" (left
// out when missing), in that order.
Json favourites_to_json(const FavouritesData& data);

}  // namespace vardant::exchange
