/*
 * Reads, merges and writes the tier and blueprint markups, in local JSON files and in account
 * preferences. A save parses the stored document, applies the caller's changes to it and writes
 * the whole document back, so the read and the write must sit under one lock. Loading prefers the
 * account's value and falls back to the file. The save functions that start a thread finish the
 * file first and leave the account to the worker. Two further functions turn web answers into the
 * market and inventory sources.
 */
#include "client/data/markup_stores.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "client/api/vardant_client.h"
#include "client/core/app_paths.h"
#include "client/core/numbers.h"
#include "client/core/thread.h"
#include "client/data/wiki_record.h"
#include "client/platform/file_system.h"

namespace vardant::data {

namespace {

// One lock per store file (and one per account value) for the whole process.
std::mutex& tier_file_lock() {
    static std::mutex lock;
    return lock;
}
// Held across the web calls of save_tier_store_account. Being separate from the file lock, it does
// not make a file save wait for the network.
std::mutex& tier_account_lock() {
    static std::mutex lock;
    return lock;
}
std::mutex& bp_store_lock() {
    static std::mutex lock;
    return lock;
}
std::mutex& bp_account_lock() {
    static std::mutex lock;
    return lock;
}

// Tier number → row → stored number, kinds kept (an integer 100 gap stays one).
using StoredFamily = std::map<int, std::map<int, Json>>;

// Numeric text such as "105.5" becomes the real 105.5, while a number is returned as it is. An
// empty result makes parse_family drop the whole list.
std::optional<Json> stored_number(const Json& entry) {
    if (entry.is_number()) return entry;
    if (entry.is_string()) {
        if (const auto value = parse_double(entry.get_ref<const std::string&>())) return Json(*value);
    }
    return std::nullopt;
}

// Nine digits at most keep the value within a 32-bit int (999999999 is below 2147483647), and the
// digit check rules out signs and spaces before parse_int's result is dereferenced.
std::optional<int> tier_key(const std::string& key) {
    if (key.empty() || key.size() > 9) return std::nullopt;
    if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<int>(*parse_int(key));
}

// A list's index is its row number, so one bad entry rejects the whole tier instead of shifting or
// guessing rows: [110, "105.5"] is kept, [110, null] is not. Other tiers of the family are
// unaffected.
StoredFamily parse_family(const Json& document, std::string_view family) {
    StoredFamily parsed;
    if (!document.is_object()) return parsed;
    const auto found = document.find(std::string(family));
    if (found == document.end() || !found->is_object()) return parsed;
    for (const auto& [key, list] : found->items()) {
        if (key.starts_with("_")) continue;
        const auto tier = tier_key(key);
        if (!tier || !list.is_array()) continue;
        std::map<int, Json> rows;
        bool valid = true;
        for (size_t index = 0; index < list.size() && valid; ++index) {
            const auto number = stored_number(list[index]);
            if (number) rows[static_cast<int>(index)] = *number;
            valid = number.has_value();
        }
        if (valid) parsed[*tier] = std::move(rows);
    }
    return parsed;
}

Json family_document(const StoredFamily& family) {
    Json object = Json::object();
    for (const auto& [tier, rows] : family) {
        // An empty map has no last element, so rbegin() below needs this check; a tier without
        // rows is left out of the document.
        if (rows.empty()) continue;
        Json list = Json::array();
        const int highest = rows.rbegin()->first;
        // Fills every position up to the highest row, since a list cannot skip one: rows 0 → 120
        // and 3 → 105 become [120, 100, 100, 105].
        for (int row = 0; row <= highest; ++row) {
            const auto found = rows.find(row);
            list.push_back(found != rows.end() ? found->second : Json(100));
        }
        object[std::to_string(tier)] = std::move(list);
    }
    return object;
}

// The account's preferences; nothing when signed out or on failure.
std::optional<Json> account_preferences(api::VardantClient* client) {
    if (!client || !client->is_authenticated()) return std::nullopt;
    std::optional<Json> preferences = client->get_preferences();
    if (!preferences || !preferences->is_object()) return std::nullopt;
    return preferences;
}

// The pointer leads into the object passed in, so it must not be used after that object is changed
// or destroyed.
const Json* member(const Json& object, std::string_view key) {
    const auto found = object.find(std::string(key));
    return found != object.end() ? &*found : nullptr;
}

}  // namespace

std::filesystem::path LOCAL_MARKUPS_PATH() {
    return AppPaths::get().package_dir / "data" / "tier_markups.json";
}

std::filesystem::path LOCAL_BP_MARKUPS_PATH() {
    return AppPaths::get().package_dir / "data" / "bp_markups.json";
}

std::optional<Json> read_json_file(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports a failed lookup as "not a regular file" instead of throwing
    // outside the try block.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    try {
        Json value = Json::parse(platform::read_file_bytes(path));
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool write_store_file(const std::filesystem::path& path, const Json& value) {
    try {
        std::filesystem::create_directories(path.parent_path());
        platform::write_file_atomically(path, write_json(value, JsonStyle{2, ",", ": ", false}));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// An unknown source name falls back to custom. The source is read apart from the family, so it is
// kept even when the document has no lists for this family.
TierStoreState parse_tier_store(const Json& document, std::string_view family) {
    TierStoreState state;
    if (!document.is_object() || document.empty()) return state;
    if (const Json* source = member(document, "_source"); source && source->is_string()) {
        state.source = source_from_name(source->get_ref<const std::string&>()).value_or(MarkupSource::custom);
    }
    for (const auto& [tier, rows] : parse_family(document, family)) {
        TierMarkups markups;
        for (const auto& [row, value] : rows) markups[row] = value.get<double>();
        state.markups[tier] = std::move(markups);
    }
    return state;
}

Json read_tier_store(api::VardantClient* client) {
    if (const auto preferences = account_preferences(client)) {
        // The value is copied out because the pointer refers to preferences, which end with this
        // block.
        if (const Json* stored = member(*preferences, PREF_KEY)) return *stored;
    }
    return read_json_file(LOCAL_MARKUPS_PATH()).value_or(Json());
}

// Rebuilds just the changed family; the others stay as they were. With [110] stored for tier 2 and
// row 2 changed to 130, the list becomes [110, 100, 130]. Only lists that parse_family accepts
// survive the rebuild.
Json apply_tier_changes(const Json& document, const TierStoreChanges& changes) {
    Json result = document.is_object() ? document : Json::object();
    StoredFamily family = parse_family(result, changes.family);
    for (const auto& [cell, markup] : changes.cells) family[cell.first][cell.second] = Json(markup);
    result[changes.family] = family_document(family);
    if (changes.source == MarkupSource::custom) {
        result.erase("_source");
    } else {
        result["_source"] = std::string(source_name(changes.source));
    }
    return result;
}

// The lock spans the read and the write: otherwise two saves could start from the same document
// and the later write would drop the earlier one's cells.
std::optional<Json> save_tier_store_file(const TierStoreChanges& changes) {
    std::lock_guard lock(tier_file_lock());
    const std::filesystem::path path = LOCAL_MARKUPS_PATH();
    Json document = apply_tier_changes(read_json_file(path).value_or(Json()), changes);
    if (!write_store_file(path, document)) return std::nullopt;
    return document;
}

bool save_tier_store_account(api::VardantClient& client, const TierStoreChanges& changes) {
    std::lock_guard lock(tier_account_lock());
    const auto preferences = account_preferences(&client);
    // save_preference is given the complete value for the key, so going on without knowing the
    // current one would lose the other families.
    if (!preferences) return false;
    const Json* stored = member(*preferences, PREF_KEY);
    const Json base = stored && stored->is_object() ? *stored : Json::object();
    return client.save_preference(PREF_KEY, apply_tier_changes(base, changes));
}

// The file save must come before the lambda, which moves the changes away. The worker holds its
// own share of the client, so the caller may let go of it at once.
void save_tier_store(const std::shared_ptr<api::VardantClient>& client, TierStoreChanges changes) {
    save_tier_store_file(changes);
    if (!client || !client->is_authenticated()) return;
    start_thread(
        "tier-mu-save", [client, changes = std::move(changes)] { save_tier_store_account(*client, changes); },
        true);
}

std::optional<MarkupSources> fetch_market_sources(api::VardantClient& client) {
    const Json items = client.get_exchange_items();
    if (!items.is_array() || items.empty()) return std::nullopt;
    MarkupSources fetched;
    read_market_items(items, fetched);
    return fetched;
}

std::optional<MarkupSources> fetch_inventory_sources(api::VardantClient& client) {
    if (!client.is_authenticated()) return std::nullopt;
    const std::optional<Json> entries = client.get_inventory_markups();
    if (!entries || !entries->is_array() || entries->empty()) return std::nullopt;
    MarkupSources fetched;
    read_inventory_markups(*entries, fetched);
    return fetched;
}

// Stricter than the tier store: numeric text is skipped here, and one bad entry costs just itself,
// because entries are found by name and not by position.
BlueprintMarkups parse_bp_store(const Json& candidate) {
    BlueprintMarkups markups;
    if (!candidate.is_object()) return markups;
    for (const auto& [name, value] : candidate.items()) {
        if (value.is_number()) markups[name] = value.get<double>();
    }
    return markups;
}

namespace {

// The account's stored value when signed in and its key holds a non-null one.
std::optional<Json> account_bp_value(api::VardantClient* client) {
    const auto preferences = account_preferences(client);
    if (!preferences) return std::nullopt;
    const Json* stored = member(*preferences, BP_PREF_KEY);
    if (!stored || stored->is_null()) return std::nullopt;
    return *stored;
}

}  // namespace

BlueprintMarkups load_bp_store(api::VardantClient* client) {
    if (const auto stored = account_bp_value(client)) return parse_bp_store(*stored);
    return parse_bp_store(read_json_file(LOCAL_BP_MARKUPS_PATH()).value_or(Json()));
}

// Takes the base by value and works on that copy. With {A: 120, B: 105} and the changes A → 100, C
// → 130, the result is {B: 105, C: 130}.
BlueprintMarkups apply_bp_changes(BlueprintMarkups base, const BlueprintChanges& changes) {
    for (const auto& [name, markup] : changes) {
        if (markup == 100.0) {
            base.erase(name);
        } else {
            base[name] = markup;
        }
    }
    return base;
}

Json bp_store_document(const BlueprintMarkups& markups) {
    Json document = Json::object();
    for (const auto& [name, markup] : markups) {
        // apply_bp_changes removes only names that were changed to 100; a 100 already in the
        // stored base is filtered out here.
        if (markup != 100.0) document[name] = markup;
    }
    return document;
}

// One base serves both copies: when the account has a value, the file is overwritten with that
// value plus the changes. save_bp_store_copies instead merges into each copy separately.
BlueprintMarkups save_bp_store(api::VardantClient* client, const BlueprintChanges& changes) {
    std::lock_guard lock(bp_store_lock());
    const bool signed_in = client && client->is_authenticated();
    std::optional<Json> base = signed_in ? account_bp_value(client) : std::nullopt;
    if (!base) base = read_json_file(LOCAL_BP_MARKUPS_PATH());
    const BlueprintMarkups saved = apply_bp_changes(parse_bp_store(base.value_or(Json())), changes);
    const Json document = bp_store_document(saved);
    write_store_file(LOCAL_BP_MARKUPS_PATH(), document);
    if (signed_in) client->save_preference(BP_PREF_KEY, document);
    return saved;
}

BlueprintMarkups save_bp_store_file(const BlueprintChanges& changes) {
    std::lock_guard lock(bp_store_lock());
    const BlueprintMarkups saved =
        apply_bp_changes(parse_bp_store(read_json_file(LOCAL_BP_MARKUPS_PATH()).value_or(Json())), changes);
    write_store_file(LOCAL_BP_MARKUPS_PATH(), bp_store_document(saved));
    return saved;
}

// A missing or null value counts as an empty base, whereas unreadable preferences end the save
// before anything is written.
bool save_bp_store_account(api::VardantClient& client, const BlueprintChanges& changes) {
    std::lock_guard lock(bp_account_lock());
    const auto preferences = account_preferences(&client);
    if (!preferences) return false;
    const Json* stored = member(*preferences, BP_PREF_KEY);
    const BlueprintMarkups base = stored ? parse_bp_store(*stored) : BlueprintMarkups{};
    return client.save_preference(BP_PREF_KEY, bp_store_document(apply_bp_changes(base, changes)));
}

// As with the tier store, the file is saved first because the lambda then takes the changes over.
void save_bp_store_copies(const std::shared_ptr<api::VardantClient>& client, BlueprintChanges changes) {
    save_bp_store_file(changes);
    if (!client || !client->is_authenticated()) return;
    start_thread(
        "bp-mu-save", [client, changes = std::move(changes)] { save_bp_store_account(*client, changes); },
        true);
}

}  // namespace vardant::data
