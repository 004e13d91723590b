/*
 * Converts loadout records between the client's form and the account's, and reads and writes the
 * local cache file. Wrapping nests the whole record under "data"; unwrapping lifts "data" back out
 * and puts the account's id, public flag and share code on it. Reading the cache reports a failure
 * in its result, while writing throws, so a caller has to deal with the two differently.
 */
#include "client/loadout/loadout_store.h"

#include <nlohmann/json.hpp>

#include <filesystem>

#include "client/api/data_client.h"
#include "client/platform/file_system.h"

namespace vardant::loadout {
namespace {

Json unwrap_one(const Json& record) {
    if (!record.is_object()) return record;
    const auto data = record.find("data");
    if (data == record.end() || !data->is_object()) return record;
    // Works on a copy, so the account record passed in stays as it was.
    Json client = *data;
    Json id = nullptr;
    if (const auto it = record.find("id"); it != record.end())
        id = *it;
    else if (const auto it2 = record.find("Id"); it2 != record.end())
        id = *it2;
    // The account's id replaces one stored inside the data: id 7 around a data map with Id "a"
    // gives Id 7. A lower-case "id" wins over "Id" even when it is null.
    client["Id"] = std::move(id);
    const auto is_public = record.find("public");
    // Only the boolean true counts; 1 or "true" gives false.
    client["public"] = is_public != record.end() && is_public->is_boolean() && is_public->get<bool>();
    const auto share_code = record.find("share_code");
    client["share_code"] = share_code != record.end() ? *share_code : Json("");
    return client;
}

}  // namespace

Json wrap_loadout_for_account(const Json& record) {
    Json body = Json::object();
    // A record that is not an object yields end() here, which leads to the default name below.
    const auto name = record.is_object() ? record.find("Name") : record.end();
    body["name"] = name != record.end() && name->is_string() ? *name : Json("New Loadout");
    body["data"] = record;
    const auto is_public = record.is_object() ? record.find("public") : record.end();
    body["public"] = is_public != record.end() && is_public->is_boolean() && is_public->get<bool>();
    return body;
}

Json unwrap_server_record(const Json& record) {
    if (!record.is_array()) return unwrap_one(record);
    Json list = Json::array();
    for (const Json& element : record) {
        // Null or text in the list is no loadout: the page would read it as one.
        if (element.is_object()) list.push_back(unwrap_one(element));
    }
    return list;
}

std::filesystem::path loadout_cache_path() { return api::CACHE_DIR() / "loadouts.json"; }

LoadoutCacheRead read_loadout_cache(const std::filesystem::path& path) {
    LoadoutCacheRead read;
    std::error_code error;
    read.existed = std::filesystem::exists(path, error);
    if (!read.existed) return read;
    try {
        const Json parsed = Json::parse(platform::read_file_bytes(path));
        // Well-formed JSON that is not an array leaves both records and error empty, so a caller
        // can tell it from a parse failure, which sets error.
        if (parsed.is_array()) read.records.assign(parsed.begin(), parsed.end());
    } catch (const std::exception& failure) {
        read.error = failure.what();
    }
    return read;
}

void write_loadout_cache(const std::filesystem::path& path, const std::vector<Json>& records) {
    Json list = Json::array();
    for (const Json& record : records) list.push_back(record);
    // A bare file name has no parent folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    platform::write_file_atomically(path, write_json(list, JsonStyle::indented(2)));
}

}  // namespace vardant::loadout
