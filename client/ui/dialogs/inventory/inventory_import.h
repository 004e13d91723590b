#pragma once
// The pure core of an inventory import: the pasted or loaded text (the account
// site's tab-separated export, or JSON) becomes import items. It recognises
// the form and its columns, follows container references to the storage and
// planet of each item, ties names to catalogue ids through the slim exchange
// items, merges rows of one item on one planet into stacks and compares the
// result with the current inventory for the preview.
//
// No Qt, no threads, no I/O; every function may run on any thread. Records
// are Json objects; an import item holds exactly the keys item_id, item_name,
// quantity, value, instance_key, details, container, container_path, in that
// order (the preview appends "_status" and, when changed, "_old_qty").
// Text must be valid UTF-8 (a text that is not is no table).
#include "client/core/inventory_utils.h"
#include "client/core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vardant::ui {

inline constexpr int64_t MAX_IMPORT_ITEMS = 30000;
inline constexpr int64_t MATERIAL_MIN = 1'000'000;
inline constexpr int64_t MATERIAL_MAX = 2'000'000;
inline constexpr int64_t BLUEPRINT_MIN = 6'000'000;
inline constexpr int64_t BLUEPRINT_MAX = 7'000'000;
inline constexpr int64_t CONSUMABLE_MIN = 10'000'000;
inline constexpr int64_t CONSUMABLE_MAX = 10'200'000;
// Pasted JSON nested deeper is refused: writing it back would recurse.
inline constexpr int MAX_IMPORT_JSON_DEPTH = 64;

struct ImportParse {
    Json resolved = Json::array();
    Json unresolved = Json::array();
    std::optional<std::string> error;
};

struct DiffCounts {
    int64_t added = 0;
    int64_t changed = 0;
    int64_t removed = 0;
    int64_t unchanged = 0;
    friend bool operator==(const DiffCounts&, const DiffCounts&) = default;
};

// The input rows of a pasted text, or the text the user is shown instead.
struct ImportInput {
    Json rows = Json::array();
    std::optional<std::string> error;
};

// Normalised catalogue name to item id.
using NameLookup = std::unordered_map<std::string, int64_t>;

// Raw rows {id, item_name, quantity, value, container, containerRefId} of a
// tab-separated table, or nullopt when the text is not one.
std::optional<Json> detect_and_parse_tsv(std::string_view text);

// The wizard's reading of a pasted text: trimmed, a table when it is one,
// else JSON (an array, or an object with an "items", "inventory", "Items" or
// "Inventory" array). Errors are the texts the wizard shows.
ImportInput read_import_input(std::string_view text);

// Resolved and unresolved import items of the raw rows (a Json array);
// `slim_items` is an array of slim catalogue items.
ImportParse process_items(const Json& raw_data, const Json& slim_items);
ImportParse process_items(const Json& raw_data, const NameLookup& name_lookup);

// Marks every import item with "_status" (and "_old_qty" when changed)
// against the current (enriched) inventory records.
DiffCounts compute_diff(Json& parsed, Json& unresolved, const std::vector<Json>& current_items);

std::string parse_tsv_field(std::string_view cell);
// Runs of white space made one space, ends trimmed, lower-cased.
std::string normalize_name(std::string_view name);
std::vector<std::string> generate_gender_aliases(std::string_view name);
NameLookup build_name_lookup(const Json& slim_items);
NameLookup build_name_lookup(const inventory_utils::SlimLookup& slim_lookup);
int64_t resolve_item_id(std::string_view name, const NameLookup& name_lookup);
bool import_name_has_tag(std::string_view name, std::string_view tag);
bool is_stackable_by_id(int64_t item_id, std::string_view item_name);
std::optional<std::string> extract_planet(const std::optional<std::string>& storage);

}  // namespace vardant::ui
