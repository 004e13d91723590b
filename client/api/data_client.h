#pragma once
// Read-only client of the public data API, with a memory cache and one cache
// file per endpoint. No operation fails towards its caller: a failed request
// answers the last copy at hand, else an empty value, and last_failure()
// tells the calling thread why.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/api/call_failure.h"
#include "client/api/data_endpoints.h"
#include "client/api/http_types.h"
#include "client/core/json.h"

namespace vardant {
class AppConfig;
class Clock;
}  // namespace vardant

namespace vardant::api {

class HttpClient;

inline constexpr int CACHE_TTL_SECONDS = 1800;

// "data/cache" in the package folder.
std::filesystem::path CACHE_DIR();

struct DataClientOptions {
    // Empty: CACHE_DIR().
    std::filesystem::path cache_dir;
    // Null: the system clock. Wall time stamps the memory entries and ages the files.
    const Clock* clock = nullptr;
    // Cached fetches and mission chains.
    std::chrono::milliseconds fetch_timeout{15000};
    std::chrono::milliseconds search_timeout{10000};
};

// A shared, read-only record: two calls within the freshness period answer the
// same object, so callers copy before changing anything.
using SharedJson = std::shared_ptr<const Json>;

class DataClient {
public:
    explicit DataClient(const AppConfig& config, DataClientOptions options = {});
    ~DataClient();
    DataClient(const DataClient&) = delete;
    DataClient& operator=(const DataClient&) = delete;

    // Calls under way on other threads fail and take their failure path.
    void close();

#define VARDANT_DATA_GETTER_DECLARATION(getter, endpoint) SharedJson getter();
    VARDANT_DATA_GETTERS(VARDANT_DATA_GETTER_DECLARATION)
#undef VARDANT_DATA_GETTER_DECLARATION

    SharedJson get_locations_for_planet(std::string_view planet);
    SharedJson get_areas_for_planet(std::string_view planet);
    SharedJson get_mobspawns_for_planet(std::string_view planet);
    SharedJson get_mob_loots(std::string_view mob_name);
    // An object always; the shared empty object when the answer is anything else.
    SharedJson get_acquisition(std::string_view item_name);
    SharedJson get_usage(std::string_view item_name);
    SharedJson get_tiers(int64_t item_id, bool is_armor_set = false);

    // The getter without arguments of that name; null for a name that is none.
    SharedJson get_by_name(std::string_view getter);
    // The same list asked of the service even while a copy is fresh (a
    // cached list written against other data may lack a record); a failed
    // request answers the copy at hand, as every getter does.
    SharedJson refetch_by_name(std::string_view getter);
    static const std::vector<std::string_view>& getter_names();

    // Uncached. Nothing when the service answers 400 or more (not logged) or
    // the request fails (logged).
    std::optional<Json> get_mission_chain_detail(std::string_view name);
    // Uncached; the hits when the service answers a list, else an empty list.
    Json search(std::string_view query);

    // With an endpoint text: its memory entry and cache file. Without: the
    // whole memory cache and every cache file of this client's endpoints;
    // other files of the folder stay.
    void invalidate_cache(std::optional<std::string_view> endpoint = std::nullopt);

    // Every memory entry and cache file counts as stale from now on, so the
    // next call of each getter fetches; they stay as its failure fallback
    // (the last copy of any age), unlike invalidate_cache, which deletes
    // them. Entries and files fetched afterwards are fresh again.
    void expire_cache();

    const std::filesystem::path& cache_dir() const { return cache_dir_; }

    // Why the last call this thread made through this client failed to reach
    // fresh data from the service; nothing when it succeeded or was served
    // from a fresh copy. A failed call still answers its copy or empty value.
    std::optional<CallFailure> last_failure() const { return failures_.last(); }

private:
    struct Fetch {
        std::string endpoint;  // memory key and source of the file name
        std::string path;      // encoded, after the base address
        api::NameValuePairs query;
    };
    using AnswerDigest = std::array<unsigned char, 32>;
    struct Entry {
        std::chrono::system_clock::time_point stored;
        SharedJson value;
        uint64_t generation = 0;  // expire_cache calls before the fetch began
        // The SHA-256 of the answer the value was read from; nothing for a
        // value read from a file.
        std::optional<AnswerDigest> answer;
    };

    // `fresh_copies`: a fresh memory entry or file answers without a request.
    SharedJson get_cached(const Fetch& fetch, bool fresh_copies = true);
    SharedJson get_plain(std::string endpoint) { return get_cached(Fetch{endpoint, endpoint, {}}); }
    SharedJson get_with_query(std::string_view path, std::string_view name, std::string_view value);
    SharedJson lookup(const std::string& endpoint, std::chrono::system_clock::time_point now,
                      bool fresh_only);
    // The held value when it was read from an answer of the same bytes.
    SharedJson same_answer(const std::string& endpoint, const std::optional<AnswerDigest>& answer);
    void store(const std::string& endpoint, SharedJson value, std::chrono::system_clock::time_point now,
               uint64_t generation, std::optional<AnswerDigest> answer = std::nullopt);
    uint64_t generation();
    void remove_file(const std::filesystem::path& path);
    std::filesystem::path file_of(std::string_view endpoint) const;

    std::string base_url_;
    std::filesystem::path cache_dir_;
    const Clock& clock_;
    std::chrono::milliseconds fetch_timeout_;
    std::chrono::milliseconds search_timeout_;
    bool files_usable_ = true;
    std::unique_ptr<api::HttpClient> http_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> memory_;
    uint64_t generation_ = 0;
    CallFailures failures_;
};

}  // namespace vardant::api
