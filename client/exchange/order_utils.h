#pragma once
// The exchange's pure order rules: item tests for the order forms, an order's
// TT value and unit price, the undercut step, state and age texts, category
// order, and the enrichment that adds display keys ("_state", "_slim", ...)
// to orders as the service sends them. Exchange code takes every item rule
// from here; the value rules shared with the inventory are re-exported under
// their own names. Nothing here holds state: any thread may call.
//
// "Now" is always an argument (the caller's Clock). Times without an offset
// count as UTC. A slim item or an order may be null; no rule throws.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/inventory_utils.h"
#include "client/core/json.h"
#include "client/core/json_records.h"

namespace vardant::exchange::order_utils {

using inventory_utils::ABSOLUTE_MARKUP_MATERIAL_TYPES;
using inventory_utils::ALL_CATEGORIES;
using inventory_utils::CONDITION_TYPES;
using inventory_utils::ITEM_TYPE_TOP_CATEGORY;
using inventory_utils::PET_DEFAULT_MAX_TT;
using inventory_utils::PLANETS;
using inventory_utils::STACKABLE_TYPES;

using inventory_utils::compute_unit_price;
using inventory_utils::format_markup;
using inventory_utils::format_ped;
using inventory_utils::get_max_tt;
using inventory_utils::get_top_category;
using inventory_utils::get_unit_tt;
using inventory_utils::is_absolute_markup;
using inventory_utils::is_blueprint;
using inventory_utils::is_blueprint_non_l;
using inventory_utils::is_limited;
using inventory_utils::is_percent_markup;
using inventory_utils::is_pet;
using inventory_utils::is_stackable;
using inventory_utils::number_from;

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr std::array<std::string_view, 6> TIERABLE_TYPES = {"Armor",    "Finder",    "Weapon",
                                                                   "ArmorSet", "Excavator", "MedicalTool"};
inline constexpr std::array<std::string_view, 3> GENDERED_TYPES = {"Armor", "ArmorSet", "Clothing"};
// An ArmorPlating order of exactly this many pieces is a full set.
inline constexpr int PLATE_SET_SIZE = 7;
// Display order; "Other" comes after all of them.
inline constexpr std::array<std::string_view, 13> CATEGORY_ORDER = {
    "Weapons",     "Armor",    "Tools", "Enhancers",      "Clothes",     "Blueprints", "Materials",
    "Consumables", "Vehicles", "Pets",  "Skill Implants", "Furnishings", "Strongboxes"};

// Slim items by their "i". The pointers lead into the list the lookup was
// made from, which must outlive it unchanged; an item whose "i" is not a
// whole number is left out.
using ItemLookup = std::unordered_map<int64_t, const Json*>;
ItemLookup make_item_lookup(const Json& items);

// A JSON integer, or a real with no fraction within the range of int64_t.
std::optional<int64_t> whole_number(const Json& value);

// What the views call a slim item (or null): its "n"; "Unknown item #" and
// its id ("i", else `item_id`) when it has no name; empty when it has
// neither, for an entry that is not to be shown at all.
std::string item_display_name(const Json& slim, std::optional<int64_t> item_id = std::nullopt);
// The display name followed by the type in parentheses when there is one.
std::string item_heading(const Json& slim, std::optional<int64_t> item_id = std::nullopt);

// "active", "stale", "expired" or "terminated" by the age of `bumped_at`; a
// value that is no readable ISO time counts as never bumped ("terminated").
std::string_view compute_state(const Json& bumped_at, TimePoint now);
// "0m", "5h", "3d", "2mo", "1y"; "now" for a future time, "" for no time.
std::string format_age(const Json& iso_time, TimePoint now);

// The step of one undercut or outbid at `markup`, at least MIN_UNDERCUT.
double get_percent_undercut(double markup);
double get_absolute_undercut(double markup);

// The position in CATEGORY_ORDER; 13 for any other text.
int get_category_order(std::string_view category);

bool is_item_tierable(const Json& slim);
bool is_gendered(const Json& slim);
// Whether a current TT applies to the item's orders.
bool item_has_condition(const Json& slim);

// The TT of one unit as shown for an order: the details' CurrentTT, else the
// unit TT of the value rules.
std::optional<double> get_order_value(const Json& slim, const Json& order);
// The TT of the order's whole stack.
std::optional<double> get_order_stack_value(const Json& slim, const Json& order);
// The TT that compute_order_unit_price prices, before the markup.
std::optional<double> order_unit_tt(const Json& slim, const Json& order);
// The price of one unit in PED; a percent markup gives TT x (markup / 100).
std::optional<double> compute_order_unit_price(const Json& slim, std::optional<double> markup,
                                               const Json& order);

// format_ped's text and " PED"; "N/A" for what is no finite number.
std::string format_ped_value(const Json& value);
// Decimals to show a small amount with: 2 to 4, or -1 for the scientific form.
int smart_decimals(double value);

// The time an order's age counts from: its "bumped_at", else its "updated"
// when that is null.
const Json& order_age_time(const Json& order);

// A time's sort key: seconds since the epoch, a time without a zone read as
// local time (as the views have always sorted); 0.0 when absent or unreadable.
double time_sort_key(const Json& value);

// The states of an order, in the order the views rank them.
inline constexpr std::array<std::string_view, 5> ORDER_STATES = {"active", "stale", "expired", "terminated",
                                                                 "closed"};
static_assert(ORDER_STATES.back() == "closed", "OrderKeys::closed reads the last state");

// What a list of enriched orders is counted and ordered by, read once per
// order where the list is made (a worker): a view of a hundred thousand
// orders then reads none of them to count or order its rows.
struct OrderKeys {
    enum class Side : uint8_t { other, sell, buy };
    Side side = Side::other;  // "type": "SELL", "BUY", anything else
    uint8_t state = 0;        // _state's place in ORDER_STATES; their count for any other
    int64_t category = 99;    // _category_order; 99 without one
    double age = 0.0;         // time_sort_key of order_age_time
    bool closed() const { return state == ORDER_STATES.size() - 1; }
};
OrderKeys order_keys(const Json& enriched_order);

// Enriched orders and their keys, index for index: what the store holds and
// its views list. The orders are kept compactly: a user's list may hold a
// hundred thousand of them for as long as the program runs.
struct KeyedOrders {
    JsonRecords orders;
    std::vector<OrderKeys> keys;
};
// `enriched` (no list: none) with each order's keys; each order is let go
// once it is kept.
KeyedOrders keyed_orders(Json enriched);

// Copies of the orders with the display keys appended (see the .cpp), in
// the same order; a markup text that reads as a number becomes that number.
// _slim, the copy of the order's catalogue entry, only when kept (see
// inventory_utils::SlimMember).
using inventory_utils::SlimMember;
Json enrich_orders(const Json& orders, const ItemLookup& lookup, TimePoint now,
                   SlimMember slim_member = SlimMember::kept);
// The same, letting each given order go once its copy is made.
Json enrich_orders(Json&& orders, const ItemLookup& lookup, TimePoint now,
                   SlimMember slim_member = SlimMember::kept);
// Appends `order` enriched, and its keys.
void add_enriched_order(KeyedOrders& keyed, const Json& order, const ItemLookup& lookup, TimePoint now,
                        SlimMember slim_member = SlimMember::kept);
// Enriched orders enriched again (a new catalogue): each as the service sent
// it, without the display keys ("_" first), then as add_enriched_order does.
KeyedOrders enrich_again(const JsonRecords& enriched, const ItemLookup& lookup, TimePoint now,
                         SlimMember slim_member = SlimMember::kept);

}  // namespace vardant::exchange::order_utils
