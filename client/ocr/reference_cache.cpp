/*
 * Decides where a reference list comes from and keeps its cache file current. A fresh, readable
 * cache is used without any request; otherwise the service is asked, and a non-empty answer is
 * written to the cache and returned. If that yields nothing, even an outdated cache is used.
 * Failed requests and cache writes are logged and survived, but a fetched body of the wrong shape
 * throws past the fallback to the caller.
 */
#include "client/ocr/reference_cache.h"

#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/logger.h"
#include "client/platform/file_system.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vardant::ocr {
namespace {

namespace fs = std::filesystem;

bool is_stale(const fs::path& path, const Clock& clock) {
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    // A file whose time cannot be read counts as stale, which leads to a fetch and keeps the file
    // as a fallback.
    if (error) return true;
    // The file clock may have another epoch than the system clock, so the time is converted before
    // subtracting. An age of exactly one day is still fresh.
    const auto age = clock.utc_now() - std::chrono::file_clock::to_sys(modified);
    return age > CACHE_MAX_AGE_SECONDS;
}

std::optional<Json> read_cache(const ReferenceList& list,
                               const std::function<void(const Json&)>& check_cache) {
    try {
        std::ifstream in(list.cache_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the file");
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Json cached = Json::parse(text);
        // Called for its exception alone: content that parses as JSON but is no record list is
        // handled like a broken file.
        check_cache(cached);
        return cached;
    } catch (const std::exception& e) {
        list.logger->warning("Ignoring unreadable cache {}: {}", list.cache_path.string(), e.what());
        return std::nullopt;
    }
}

std::optional<Json> fetch(const ReferenceList& list, const ReferenceFetcher& fetcher) {
    list.logger->info("Fetching {} from {}", list.what, list.url);
    Json body;
    try {
        // An empty std::function takes the same path as a failed request, so the cache can still
        // serve.
        if (!fetcher) throw std::runtime_error("no HTTP client available");
        body = Json::parse(fetcher(reference_request(list.url)));
    } catch (const std::exception& e) {
        list.logger->warning("API fetch failed: {}", e.what());
        return std::nullopt;
    }
    // Outside the try block on purpose: a shape error must reach the caller and not pass for a
    // network failure.
    Json records = list.from_service(body);
    list.logger->info("Fetched {} {} from API", records.size(), list.fetched_noun);
    return records;
}

// Written beside the cache, then renamed over it: a reader never sees half a file.
void write_cache(const ReferenceList& list, const Json& records) {
    // The records are already in memory, so a failed write costs only another fetch at a later
    // load.
    try {
        if (list.cache_path.has_parent_path()) fs::create_directories(list.cache_path.parent_path());
        platform::write_file_atomically(list.cache_path, write_json(records, JsonStyle::indented(2)));
        list.logger->info("Cached {} {} to {}", records.size(), list.what, list.cache_path.string());
    } catch (const std::exception& e) {
        list.logger->warning("Failed to write cache {}: {}", list.cache_path.string(), e.what());
    }
}

}  // namespace

ReferenceRequest reference_request(std::string url) {
    ReferenceRequest request;
    request.url = std::move(url);
    request.headers = {{"Accept", "application/json"}, {"User-Agent", "VardantClient/1.0"}};
    return request;
}

std::optional<Json> load_reference_list(const ReferenceList& list,
                                        const std::function<void(const Json& cached)>& check_cache,
                                        const ReferenceFetcher& fetcher, const Clock* clock) {
    std::error_code error;
    const bool exists = fs::exists(list.cache_path, error);
    std::optional<Json> cached;
    // Remembers that the file was tried, so a fresh but broken cache is not read and warned about
    // a second time after a failed fetch.
    bool cache_read = false;
    if (exists && !is_stale(list.cache_path, clock ? *clock : system_clock())) {
        cached = read_cache(list, check_cache);
        cache_read = true;
    }
    if (!cached) {
        // An empty list counts as no answer and never overwrites an existing cache.
        if (auto fetched = fetch(list, fetcher); fetched && !fetched->empty()) {
            write_cache(list, *fetched);
            return fetched;
        }
        if (exists && !cache_read) cached = read_cache(list, check_cache);
    }
    if (cached) list.logger->info("Using cached {} from {}", list.what, list.cache_path.string());
    return cached;
}

fs::path reference_data_dir() { return AppPaths::get().package_dir / "data"; }

// Returns a reference into object, which must outlive its use.
const Json& require_member(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) throw ReferenceShapeError(where + " has no \"" + key + "\"");
    return *it;
}

std::int64_t require_int64(const Json& value, const std::string& where) {
    // Tested first because is_number_integer is also true for unsigned values, and the parser
    // stores non-negative integers as unsigned. Without the range test 2^63 would turn negative. A
    // real such as 100.0 is refused.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw ReferenceShapeError(where + " is outside the 64-bit integer range");
        }
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    throw ReferenceShapeError(where + " is not an integer");
}

// The reference points into value, so it must not be kept longer than the JSON it came from.
const std::string& require_string(const Json& value, const std::string& where) {
    if (!value.is_string()) throw ReferenceShapeError(where + " is not a text");
    return value.get_ref<const std::string&>();
}

}  // namespace vardant::ocr
