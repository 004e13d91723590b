#pragma once
// Loading of one reference list (skills or ranks): a JSON cache in the
// package's data folder that is refreshed from the service when it is older
// than a day, with the fetched data used even when the cache cannot be written
// and an unreadable cache treated as missing.
#include "client/core/json.h"
#include "client/ocr/reference_fetch.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vardant {
class Clock;
namespace log {
class Logger;
}
}  // namespace vardant

namespace vardant::ocr {

inline constexpr std::chrono::seconds CACHE_MAX_AGE_SECONDS{86400};

struct ReferenceList {
    std::string what;          // "skills", "ranks": the word of the log lines
    std::string fetched_noun;  // "skills", "rank thresholds"
    std::string url;
    std::filesystem::path cache_path;
    log::Logger* logger = nullptr;
    // The cache records of a fetched body; throws ReferenceShapeError.
    std::function<Json(const Json& body)> from_service;
};

// The record array, or nothing when neither the service nor the cache has
// data. A fetched body of another shape throws ReferenceShapeError.
// `check_cache` throws ReferenceShapeError when a cache's content is not a
// record list. A null clock: the machine's.
std::optional<Json> load_reference_list(const ReferenceList& list,
                                        const std::function<void(const Json& cached)>& check_cache,
                                        const ReferenceFetcher& fetcher, const Clock* clock);

// The same, the records read by `from_cache`, which also tells a usable cache
// from one that is not its record list.
template <class Records>
std::optional<Records> load_reference_records(const ReferenceList& list, Records (*from_cache)(const Json&),
                                              const ReferenceFetcher& fetcher, const Clock* clock) {
    const std::optional<Json> records = load_reference_list(
        list, [from_cache](const Json& cached) { from_cache(cached); }, fetcher, clock);
    if (!records) return std::nullopt;
    return from_cache(*records);
}

// The package's data folder, where the caches lie by default.
std::filesystem::path reference_data_dir();

// Shape checks shared by the two lists.
const Json& require_member(const Json& object, const char* key, const std::string& where);
std::int64_t require_int64(const Json& value, const std::string& where);
const std::string& require_string(const Json& value, const std::string& where);

}  // namespace vardant::ocr
