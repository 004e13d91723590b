#pragma once
// The two stored markup sets that the wiki's calculators and the item detail
// card share, each a JSON file in the package's data folder and, for a
// signed-in user, an account preference:
//  - the tier store: {"_source"?: "market"|"inventory", FAMILY: {"TIER":
//    [markup per row, 100 in the gaps]}};
//  - the blueprint store: {material name: markup}, markups of 100 left out.
// A calculator saves only the entries it changed, applied to a fresh copy of
// the file (and of the account value), so calculators open at the same time
// never undo each other's changes. Files are written indented UTF-8 and read
// escaped or not.
//
// Threads: every function may run on any thread. The ones that take a client
// block on the web service and belong on a worker thread while signed in;
// each read–change–write of a store runs under that store's process-wide lock.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/core/json.h"
#include "client/data/wiki_tiers.h"

namespace vardant::api {
class VardantClient;
}

namespace vardant::data {

inline constexpr std::string_view PREF_KEY = "wiki.tierMarkups";
inline constexpr std::string_view BP_PREF_KEY = "wiki.bpMarkups";
// <package>/data/tier_markups.json and <package>/data/bp_markups.json.
std::filesystem::path LOCAL_MARKUPS_PATH();
std::filesystem::path LOCAL_BP_MARKUPS_PATH();

// A JSON file's value; nothing when it is missing, unreadable or not JSON.
std::optional<Json> read_json_file(const std::filesystem::path& path);
// Indented UTF-8, written atomically after creating the folders; false on failure.
bool write_store_file(const std::filesystem::path& path, const Json& value);

// ---- tier store

struct TierStoreState {
    MarkupSource source = MarkupSource::custom;
    CustomMarkups markups;
};

// The load rule over a stored document: `_source` when valid, and the
// family's tier lists whose every entry is a number (or numeric text).
TierStoreState parse_tier_store(const Json& document, std::string_view family);

// The stored document: signed in, the account's value when the account holds
// the key (that value wins as a whole, even an empty one); else the file.
// Null when there is nothing.
Json read_tier_store(api::VardantClient* client);

// The entries one calculator changed since it was built.
struct TierStoreChanges {
    std::string family;
    std::map<std::pair<int, int>, double> cells;  // (tier, row) → markup
    MarkupSource source = MarkupSource::custom;
};

// `document` (anything but an object counts as empty) with the family parsed
// by the load rule, the changed cells set, the lists rebuilt with the integer
// 100 in the gaps, and `_source` set, or removed for custom. New members go
// to the end; existing ones keep their place.
Json apply_tier_changes(const Json& document, const TierStoreChanges& changes);

// Read–change–write of the file; the document written, nothing on failure.
std::optional<Json> save_tier_store_file(const TierStoreChanges& changes);
// The same on the account's value ({} when it has none); skipped (false) when
// the account cannot be read, so a failed read never replaces other families.
bool save_tier_store_account(api::VardantClient& client, const TierStoreChanges& changes);
// A calculator's save: the file at once on the calling thread, and, signed
// in, the account on a daemon thread "tier-mu-save" of its own.
void save_tier_store(const std::shared_ptr<api::VardantClient>& client, TierStoreChanges changes);

// The tier calculators' market and inventory sources, read on the calling
// thread (a worker's): nothing on failure or an empty answer; the inventory
// only while signed in.
std::optional<MarkupSources> fetch_market_sources(api::VardantClient& client);
std::optional<MarkupSources> fetch_inventory_sources(api::VardantClient& client);

// ---- blueprint store

using BlueprintMarkups = std::map<std::string, double, std::less<>>;

// The load rule: a non-empty object's entries whose value is a number.
BlueprintMarkups parse_bp_store(const Json& candidate);

// Signed in, the account's value when its key holds a non-null one; else the file.
BlueprintMarkups load_bp_store(api::VardantClient* client);

// Material name → new markup; exactly 100 removes the name.
using BlueprintChanges = std::map<std::string, double, std::less<>>;

BlueprintMarkups apply_bp_changes(BlueprintMarkups base, const BlueprintChanges& changes);
Json bp_store_document(const BlueprintMarkups& markups);

// The base is the account's value when signed in and its key holds one, else
// the file; the result goes to the file and, signed in, to the account.
// Returns the markups saved.
BlueprintMarkups save_bp_store(api::VardantClient* client, const BlueprintChanges& changes);

// The same changes applied to each copy on its own: the file's read–change–
// write (the markups written), and the account's, skipped (false) when the
// account cannot be read, so a failed read never replaces other names.
BlueprintMarkups save_bp_store_file(const BlueprintChanges& changes);
bool save_bp_store_account(api::VardantClient& client, const BlueprintChanges& changes);
// Both: the file at once on the calling thread, and, signed in, the account
// on a daemon thread "bp-mu-save" of its own.
void save_bp_store_copies(const std::shared_ptr<api::VardantClient>& client, BlueprintChanges changes);

}  // namespace vardant::data
