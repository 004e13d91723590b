#pragma once
// The account's wire form of a loadout and the local cache "loadouts.json".
// Pure functions and plain file access; callers choose the thread.
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/json.h"

namespace vardant::loadout {

// The body of every create and update request: {name, data, public}. name is
// the record's Name text ("New Loadout" otherwise), data the whole record,
// public true only for the boolean true.
Json wrap_loadout_for_account(const Json& record);

// An account record (or a list of them, element by element) as a client
// record: a map `data` is copied shallowly with Id from `id`, else `Id`, else
// null; `public` (false when missing) and `share_code` ("" when missing). The
// Id key keeps its place when data has one and is appended otherwise. A
// record whose data is not a map comes back unchanged; an element of a list
// that is no map at all is left out.
Json unwrap_server_record(const Json& record);

// CACHE_DIR() / "loadouts.json".
std::filesystem::path loadout_cache_path();

struct LoadoutCacheRead {
    std::vector<Json> records;
    // The file was there (whether or not it could be used).
    bool existed = false;
    // Why an existing file gave no records; empty when it was read. A file
    // that parses to something other than an array gives no records and no
    // error.
    std::string error;
};

LoadoutCacheRead read_loadout_cache(const std::filesystem::path& path);

// The records as one array, indented by 2, replacing the file atomically (a
// crash mid-write leaves the old file whole); creates the folder. Throws on
// failure, the old file untouched.
void write_loadout_cache(const std::filesystem::path& path, const std::vector<Json>& records);

}  // namespace vardant::loadout
