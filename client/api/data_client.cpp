/*
 * Answers each getter from the first source that has a copy: fresh memory, a fresh file, then the
 * service, and after a failed request the last copy of any age or an empty array. The getters only
 * build a Fetch, and get_cached does the rest. The mutex guards the memory map and the generation
 * counter and is not held during requests or file access, so slow calls do not block one another.
 * Searches and mission chain details bypass the cache but record their outcome in the same place.
 */
#include "client/api/data_client.h"

#include "client/api/data_cache_files.h"
#include "client/api/http_client.h"
#include "client/api/json_answer.h"
#include "client/api/url_encoding.h"
#include "client/api/value_text.h"
#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/sha256.h"

namespace vardant::api {

namespace {

constexpr auto kTtl = std::chrono::seconds(CACHE_TTL_SECONDS);

log::Logger& data_api_log() { return log::get_logger("DataAPI"); }

// One shared object serves every empty answer; a function-local static is initialised once even
// when threads race to it.
const SharedJson& empty_array() {
    static const SharedJson value = std::make_shared<const Json>(Json::array());
    return value;
}

const SharedJson& empty_object() {
    static const SharedJson value = std::make_shared<const Json>(Json::object());
    return value;
}

// Needs a non-null value, which get_cached gives: its last resort is the shared empty array.
SharedJson object_or_empty(SharedJson value) { return value->is_object() ? value : empty_object(); }

}  // namespace

std::filesystem::path CACHE_DIR() { return AppPaths::get().package_dir / "data" / "cache"; }

// A clock passed in the options is kept by reference and must outlive the client.
DataClient::DataClient(const AppConfig& config, DataClientOptions options)
    : base_url_(api::strip_trailing_slash(config.api_base_url())),
      cache_dir_(options.cache_dir.empty() ? CACHE_DIR() : options.cache_dir),
      clock_(options.clock != nullptr ? *options.clock : system_clock()),
      fetch_timeout_(options.fetch_timeout),
      search_timeout_(options.search_timeout),
      http_(std::make_unique<api::HttpClient>()) {
    std::error_code error;
    std::filesystem::create_directories(cache_dir_, error);
    // A failure here is not fatal: files_usable_ stays false for the life of the client, and each
    // file step checks it first.
    if (error || !std::filesystem::is_directory(cache_dir_, error)) {
        files_usable_ = false;
        data_api_log().warning("Cannot create cache folder {}: {}; caching in memory only",
                               cache_dir_.string(), error ? error.message() : "not a folder");
    }
}

// Defined here, where HttpClient is a complete type, as the unique_ptr needs to destroy it.
DataClient::~DataClient() = default;

void DataClient::close() { http_->close(); }

// Gives each entry of the list a method. The declarations, the lookups by name and the file names
// for invalidate_cache expand from the same list, so a new endpoint without arguments needs only
// one new entry there.
#define VARDANT_DATA_GETTER_DEFINITION(getter, endpoint) \
    SharedJson DataClient::getter() { return get_plain(endpoint); }
VARDANT_DATA_GETTERS(VARDANT_DATA_GETTER_DEFINITION)
#undef VARDANT_DATA_GETTER_DEFINITION

SharedJson DataClient::get_with_query(std::string_view path, std::string_view name, std::string_view value) {
    Fetch fetch;
    // The endpoint holds the plain text, such as "/mobloots?Mob=Alpha", and serves only as memory
    // key and file name; the request takes path and query instead. The part before the value must
    // also stand in VARDANT_DATA_PARAMETERISED_PREFIXES, or a full invalidate_cache leaves its
    // files behind.
    fetch.endpoint = std::string(path) + "?" + std::string(name) + "=" + std::string(value);
    fetch.path = std::string(path);
    fetch.query = {{std::string(name), std::string(value)}};
    return get_cached(fetch);
}

SharedJson DataClient::get_locations_for_planet(std::string_view planet) {
    return get_with_query("/locations", "Planet", planet);
}

SharedJson DataClient::get_areas_for_planet(std::string_view planet) {
    return get_with_query("/areas", "Planet", planet);
}

SharedJson DataClient::get_mobspawns_for_planet(std::string_view planet) {
    return get_with_query("/mobspawns", "Planet", planet);
}

SharedJson DataClient::get_mob_loots(std::string_view mob_name) {
    return get_with_query("/mobloots", "Mob", mob_name);
}

SharedJson DataClient::get_acquisition(std::string_view item_name) {
    return object_or_empty(get_with_query("/acquisition", "items", item_name));
}

SharedJson DataClient::get_usage(std::string_view item_name) {
    Fetch fetch;
    fetch.endpoint = "/usage/" + std::string(item_name);
    // The name is part of the path here, not a query value, so it is encoded for the request while
    // the cache key keeps it plain.
    fetch.path = "/usage/" + api::encode_path_segment(item_name);
    return object_or_empty(get_cached(fetch));
}

SharedJson DataClient::get_tiers(int64_t item_id, bool is_armor_set) {
    const std::string id = ValueText(item_id).str();
    const std::string flag = is_armor_set ? "1" : "0";
    Fetch fetch;
    // Both arguments belong in the key, because an item and an armor set may be asked for under
    // the same id.
    fetch.endpoint = "/tiers?ItemId=" + id + "&IsArmorSet=" + flag;
    fetch.path = "/tiers";
    fetch.query = {{"ItemId", id}, {"IsArmorSet", flag}};
    return get_cached(fetch);
}

const std::vector<std::string_view>& DataClient::getter_names() {
#define VARDANT_DATA_GETTER_NAME(getter, endpoint) #getter,
    // The views point at string literals made from the getter names, so they stay valid for the
    // whole run.
    static const std::vector<std::string_view> names = {VARDANT_DATA_GETTERS(VARDANT_DATA_GETTER_NAME)};
#undef VARDANT_DATA_GETTER_NAME
    return names;
}

SharedJson DataClient::get_by_name(std::string_view getter) {
#define VARDANT_DATA_GETTER_DISPATCH(name, endpoint) \
    if (getter == #name) return name();
    VARDANT_DATA_GETTERS(VARDANT_DATA_GETTER_DISPATCH)
#undef VARDANT_DATA_GETTER_DISPATCH
    return nullptr;
}

SharedJson DataClient::refetch_by_name(std::string_view getter) {
#define VARDANT_DATA_GETTER_REFETCH(name, endpoint) \
    if (getter == #name) return get_cached(Fetch{endpoint, endpoint, {}}, false);
    VARDANT_DATA_GETTERS(VARDANT_DATA_GETTER_REFETCH)
#undef VARDANT_DATA_GETTER_REFETCH
    return nullptr;
}

std::filesystem::path DataClient::file_of(std::string_view endpoint) const {
    return cache_dir_ / api::cache_file_name(endpoint);
}

SharedJson DataClient::lookup(const std::string& endpoint, std::chrono::system_clock::time_point now,
                              bool fresh_only) {
    std::lock_guard lock(mutex_);
    const auto it = memory_.find(endpoint);
    if (it == memory_.end()) return nullptr;
    // An entry is fresh below 1800 seconds, so 1799 passes and 1800 does not, and only while no
    // expire_cache has come since its fetch began.
    if (fresh_only && (now - it->second.stored >= kTtl || it->second.generation != generation_))
        return nullptr;
    return it->second.value;
}

SharedJson DataClient::same_answer(const std::string& endpoint, const std::optional<AnswerDigest>& answer) {
    if (!answer) return nullptr;
    std::lock_guard lock(mutex_);
    const auto it = memory_.find(endpoint);
    // An entry loaded from a file has no digest and so does not match here; the caller then
    // compares the parsed values.
    if (it == memory_.end() || it->second.answer != answer) return nullptr;
    return it->second.value;
}

// Replaces the whole entry. The generation is the one read before the fetch, not the current one,
// so that an expiry during the request still counts.
void DataClient::store(const std::string& endpoint, SharedJson value,
                       std::chrono::system_clock::time_point now, uint64_t generation,
                       std::optional<AnswerDigest> answer) {
    std::lock_guard lock(mutex_);
    memory_[endpoint] = Entry{now, std::move(value), generation, answer};
}

uint64_t DataClient::generation() {
    std::lock_guard lock(mutex_);
    return generation_;
}

// Touches no entry: raising the counter makes all stored generations differ from it, and lookup
// with fresh_only then passes them over.
void DataClient::expire_cache() {
    std::lock_guard lock(mutex_);
    ++generation_;
}

SharedJson DataClient::get_cached(const Fetch& fetch, bool fresh_copies) {
    const auto now = clock_.utc_now();
    // Taken first: an answer fetched before a concurrent expire_cache stays stale.
    const uint64_t generation = this->generation();
    // Cleared up front so that the early returns from a fresh copy report success; a failed
    // request records over it below.
    failures_.record(std::nullopt);
    if (fresh_copies) {
        if (auto hit = lookup(fetch.endpoint, now, true)) return hit;
    }

    const auto file = file_of(fetch.endpoint);
    // Once expired, every file predates the expiry: what was fetched since
    // is in memory, and only invalidate_cache drops memory (with the files).
    if (fresh_copies && files_usable_ && generation == 0) {
        const auto age = api::cache_file_age(file, now);
        if (age && *age < kTtl) {
            if (auto value = api::read_cache_file(file)) {
                // Stamped with now, not with the file's own time, so a file 1700 seconds old can
                // serve from memory for up to 1800 seconds more. It carries no digest, as the
                // bytes of the original answer are not known.
                store(fetch.endpoint, value, now, generation);
                return value;
            }
        }
    }

    api::HttpRequest request;
    request.url = base_url_ + fetch.path;
    request.query = fetch.query;
    request.timeout = fetch_timeout_;
    // No lock is held here, so two threads may fetch the same endpoint at once; the later store
    // then replaces the earlier one.
    const api::HttpResult result = http_->send(request);
    std::optional<AnswerDigest> digest;
    // Only a status below 400 gets a digest, so an error page cannot pass for the held answer.
    if (result.has_response() && result.response().status < 400) digest = sha256(result.response().body);
    // An answer equal to the list held keeps that list: whoever holds it
    // (a page's store, its tables) goes on sharing one copy with this cache.
    // The same bytes as the answer it was read from are not read again.
    SharedJson value = same_answer(fetch.endpoint, digest);
    api::JsonAnswer answer;
    if (!value) {
        answer = api::read_json_answer(result);
        if (answer.value) {
            // The held copy may be of any age here. When the bytes differ but the JSON is equal,
            // for example in spacing alone, the old object is kept and the new one dropped.
            value = lookup(fetch.endpoint, now, false);
            if (!value || *value != *answer.value)
                value = std::make_shared<const Json>(std::move(*answer.value));
        }
    }
    if (value) {
        // The file is written even when the value has not changed, because that renews its
        // modification time, from which a later start judges its age.
        if (files_usable_) {
            // A cache that cannot be written must not turn fresh data into a failure.
            try {
                api::write_cache_file(file, *value);
            } catch (const std::exception& error) {
                data_api_log().warning("Failed to write cache file {}: {}", file.string(), error.what());
            }
        }
        store(fetch.endpoint, value, now, generation, digest);
        return value;
    }

    // Reached only without a value, which means read_json_answer has run and filled in answer.
    data_api_log().error("Failed to fetch {}: {}", fetch.endpoint, answer.error);
    failures_.record(api::failure_of(answer));
    // Fallback copies are returned without being stored again, so they do not become fresh and the
    // next call asks the service once more.
    if (auto any = lookup(fetch.endpoint, now, false)) return any;
    if (files_usable_) {
        if (auto value = api::read_cache_file(file)) return value;
    }
    return empty_array();
}

std::optional<Json> DataClient::get_mission_chain_detail(std::string_view name) {
    api::HttpRequest request;
    request.url = base_url_ + "/missionchains/" + api::encode_path_segment(name);
    request.timeout = fetch_timeout_;
    api::JsonAnswer answer = api::read_json_answer(http_->send(request));
    // Recorded before either return, so last_failure() describes this call and not an earlier one.
    failures_.record(api::failure_of(answer));
    if (answer.value) return std::move(answer.value);
    if (!answer.status_failure())
        data_api_log().error("Failed to fetch mission chain '{}': {}", name, answer.error);
    return std::nullopt;
}

Json DataClient::search(std::string_view query) {
    api::HttpRequest request;
    request.url = base_url_ + "/search";
    request.query = {{"query", std::string(query)}, {"fuzzy", "true"}};
    request.timeout = search_timeout_;
    api::JsonAnswer answer = api::read_json_answer(http_->send(request));
    failures_.record(api::failure_of(answer));
    if (!answer.value) {
        data_api_log().error("Search failed for '{}': {}", query, answer.error);
        return Json::array();
    }
    // Valid JSON that is not an array gives an empty list too, but leaves last_failure() empty
    // because the request itself succeeded.
    return answer.value->is_array() ? std::move(*answer.value) : Json::array();
}

void DataClient::remove_file(const std::filesystem::path& path) {
    std::error_code error;
    // Removing a file that does not exist is no error, so dropping an endpoint that was never
    // written logs nothing.
    std::filesystem::remove(path, error);
    if (error) data_api_log().warning("Failed to delete cache file {}: {}", path.string(), error.message());
}

void DataClient::invalidate_cache(std::optional<std::string_view> endpoint) {
    if (endpoint) {
        {
            std::lock_guard lock(mutex_);
            // The key must be the exact endpoint text, argument included, such as "/usage/Alpha";
            // a bare "/usage/" removes no other entry.
            memory_.erase(std::string(*endpoint));
        }
        if (files_usable_) remove_file(file_of(*endpoint));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        memory_.clear();
    }
    if (!files_usable_) return;

#define VARDANT_DATA_FILE_NAME(getter, endpoint) api::cache_file_name(endpoint),
    static const std::vector<std::string> fixed = {VARDANT_DATA_GETTERS(VARDANT_DATA_FILE_NAME)};
#undef VARDANT_DATA_FILE_NAME
#define VARDANT_DATA_FILE_PREFIX(endpoint) api::cache_file_prefix(endpoint),
    static const std::vector<std::string> prefixes = {
        VARDANT_DATA_PARAMETERISED_PREFIXES(VARDANT_DATA_FILE_PREFIX)};
#undef VARDANT_DATA_FILE_PREFIX

    // Keeps foreign files in the folder: a name must equal a fixed one or start with a known
    // prefix and end in ".json". "usage_Alpha.json" passes through "usage_", while "notes.json"
    // and the ".tmp" files of writes under way do not.
    auto owned = [&](const std::string& name) {
        for (const auto& file : fixed) {
            if (name == file) return true;
        }
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) return false;
        for (const auto& prefix : prefixes) {
            // The length check keeps prefix and suffix from overlapping within a short name.
            if (name.size() >= prefix.size() + 5 && name.compare(0, prefix.size(), prefix) == 0) return true;
        }
        return false;
    };

    std::error_code error;
    // Paths are collected first and removed after the loop, since it is unspecified whether a
    // directory iterator notices changes made while it runs.
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(cache_dir_, error), end; !error && it != end;
         it.increment(error)) {
        // Separate from the loop's own error, so one entry whose type cannot be read is skipped
        // without ending the listing.
        std::error_code type_error;
        if (it->is_regular_file(type_error) && owned(it->path().filename().string()))
            doomed.push_back(it->path());
    }
    if (error)
        data_api_log().warning("Failed to list cache folder {}: {}", cache_dir_.string(), error.message());
    // Also runs after a listing that broke off, for the files found until then.
    for (const auto& path : doomed) remove_file(path);
}

}  // namespace vardant::api
