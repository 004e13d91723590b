/*
 * Turns raw orders and slim catalogue items into the values, states, texts and sort keys shown for
 * them. The value and price rules read an item's traits once into a small struct and share it, so
 * value, unit price and total rest on the same facts. Enrichment copies an order, looks up its
 * item and appends the results under "_" keys; sort keys are then read from that copy, so
 * enrichment has to come first. Missing or unreadable input mostly ends as an empty optional, a
 * JSON null or a fallback text.
 */
#include "client/exchange/order_utils.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/core/iso_time.h"
#include "client/exchange/constants.h"

namespace vardant::exchange::order_utils {
namespace {

using constants::MIN_UNDERCUT;
using constants::UNDERCUT_PERCENT;

constexpr double kSecondsPerDay = 86400;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Gives a shared null for a missing key, so lookups can be chained, as in "details" and then
// "CurrentTT", without a test at each step. The reference may lead into `object`, which must
// outlive it.
const Json& member(const Json& object, std::string_view key) {
    static const Json kNull;
    const Json* found = find_member(object, key);
    return found ? *found : kNull;
}

// The view points into the item's own string, so it holds only while the item lives unchanged. A
// missing or non-text type gives an empty view.
std::string_view type_of(const Json& slim) {
    const Json& type = member(slim, "t");
    return type.is_string() ? std::string_view(type.get_ref<const std::string&>()) : std::string_view();
}

// The details' CurrentTT when it reads as a number other than NaN.
std::optional<double> current_tt(const Json& order) {
    const auto value = number_from(member(member(order, "details"), "CurrentTT"));
    if (!value || std::isnan(*value)) return std::nullopt;
    return value;
}

// An absent, null or zero quantity counts as one unit.
double quantity_of(const Json& order) {
    const Json& quantity = member(order, "quantity");
    const double value = quantity.is_number() ? quantity.get<double>() : 0;
    return value == 0 ? 1 : value;
}

// What the price rules read of a slim item, read once for all of them.
struct ItemFacts {
    const Json& slim;
    bool blueprint_non_l;
    bool stackable;
    bool absolute;
    bool plating;
    std::optional<double> max_tt;

    explicit ItemFacts(const Json& item)
        : slim(item),
          blueprint_non_l(is_blueprint_non_l(item)),
          stackable(is_stackable(item)),
          absolute(is_absolute_markup(item)),
          plating(type_of(item) == "ArmorPlating"),
          max_tt(get_max_tt(item)) {}
};

bool is_plate_set(const ItemFacts& item, const Json& order) {
    return order.is_object() && item.plating && quantity_of(order) == PLATE_SET_SIZE;
}

// CurrentTT wins here for stackable items too, and no plate set factor applies; unit_tt differs in
// both points.
std::optional<double> order_value(const ItemFacts& item, const Json& order) {
    if (const auto tt = current_tt(order)) return tt;
    if (item.blueprint_non_l) return get_unit_tt(item.slim, member(order, "details"));
    return item.max_tt;
}

// The TT that a markup is applied to. Outside blueprint_non_l items a max TT must be known, even
// when CurrentTT then replaces it. Stackable items ignore CurrentTT. A full plate set is one unit:
// at a TT of 10 per plate, 7 plates give 70.
std::optional<double> unit_tt(const ItemFacts& item, const Json& order) {
    if (item.blueprint_non_l) return get_unit_tt(item.slim, member(order, "details"));
    auto tt = item.max_tt;
    if (!tt) return std::nullopt;
    if (!item.stackable) {
        if (const auto current = current_tt(order)) tt = current;
    }
    if (is_plate_set(item, order)) *tt *= PLATE_SET_SIZE;
    return tt;
}

// With a TT of 20 and a markup of 150, an absolute markup gives 170 and a percent one 20 * 1.5 =
// 30. A blueprint_non_l item without a positive TT costs the markup alone, where other items
// without a TT get no price.
std::optional<double> unit_price(const ItemFacts& item, std::optional<double> markup, const Json& order) {
    if (!markup || !item.slim.is_object()) return std::nullopt;
    const auto tt = unit_tt(item, order);
    if (item.blueprint_non_l) return tt && *tt > 0 ? *tt + *markup : *markup;
    if (!tt) return std::nullopt;
    if (item.absolute) return *tt + *markup;
    return *tt * (*markup / 100);
}

// Seconds from `time` to `now`; nothing for what is no readable ISO time.
std::optional<double> seconds_since(const Json& time, TimePoint now) {
    if (!time.is_string()) return std::nullopt;
    const auto read = parse_iso_time(time.get_ref<const std::string&>());
    if (!read) return std::nullopt;
    // Negative for a time after `now`, which format_age shows as "now".
    return std::chrono::duration<double>(now - to_utc(*read, NaiveTime::utc)).count();
}

// R(x) of the undercut rule: to the nearest whole number, a half to the even one.
double undercut_step(double base) {
    // Scaling by 100 around the rounding keeps the step in whole hundredths: 12.5 hundredths
    // become 12, that is 0.12. The minimum is applied last, so rounding cannot take the step below
    // it.
    return std::max(MIN_UNDERCUT, std::nearbyint(UNDERCUT_PERCENT * base * 100) / 100);
}

std::string whole_text(double value, const char* unit) {
    return std::to_string(static_cast<int64_t>(value)) + unit;
}

Json optional_json(std::optional<double> value) { return value ? Json(*value) : Json(nullptr); }

std::string item_name(const Json* slim, int64_t item_id) {
    const Json* name = slim ? find_member(*slim, "n") : nullptr;
    if (!name) return "Item #" + std::to_string(item_id);
    std::string text = text_member(*slim, "n");
    if (type_of(*slim) == "ArmorSet") text += "  [Set]";
    return text;
}

// The display keys enrich_order appends.
constexpr std::size_t kDisplayKeys = 10;

// A copy of the order's members with room for the display keys, so that
// appending them moves none of the copied values again; whether any copied
// key is already a display key ("_" first) and so has to be looked up.
struct Enriched {
    // Stays an empty object when the order is not one, so the display keys can still be added.
    Json value = Json::object();
    bool holds_display_keys = false;

    Enriched(const Json& order, std::size_t display_keys) {
        if (!order.is_object()) return;
        const auto& source = order.get_ref<const Json::object_t&>();
        auto& members = value.get_ref<Json::object_t&>();
        members.reserve(source.size() + display_keys);
        for (const auto& member : source) {
            members.Container::emplace_back(member.first, member.second);
            holds_display_keys = holds_display_keys || member.first.str().starts_with('_');
        }
    }

    // As value[key] = item would, without the search when the key cannot be there yet.
    void set(const char* key, Json item) {
        // A blind append would leave two entries under one key if the order already carries it, so
        // the assignment is used then. The fast path needs each key to begin with "_" and to be
        // set only once.
        if (holds_display_keys) {
            value[key] = std::move(item);
            return;
        }
        value.get_ref<Json::object_t&>().Container::emplace_back(key, std::move(item));
    }
};

// Builds the enriched copy: item lookup first, then state and category, then value, price and
// total. An item missing from the lookup is treated as null, and its order still gets the category
// "Other", an absolute markup flag and a name made from the id.
Json enrich_order(const Json& order, const ItemLookup& lookup, TimePoint now, SlimMember slim_member) {
    static const Json kNoItem;
    const bool keeps_slim = slim_member == SlimMember::kept;
    Enriched enriched(order, kDisplayKeys - (keeps_slim ? 0 : 1));
    const int64_t item_id = whole_number(member(order, "item_id")).value_or(0);
    const auto found = lookup.find(item_id);
    const Json* slim_item = found == lookup.end() ? nullptr : found->second;
    const Json& slim = slim_item ? *slim_item : kNoItem;

    const ItemFacts item(slim);
    const Json& state = member(order, "state");
    const std::string_view category = slim_item ? get_top_category(type_of(slim)) : "Other";
    // Only "closed" is taken from the order's own state; otherwise the bump time decides.
    enriched.set("_state", state == "closed" ? "closed" : compute_state(member(order, "bumped_at"), now));
    if (keeps_slim) enriched.set("_slim", slim);
    enriched.set("_category", category);
    enriched.set("_category_order", get_category_order(category));
    enriched.set("_value", optional_json(order_value(item, order)));

    const Json& given_markup = member(order, "markup");
    const auto markup = number_from(given_markup);
    // Assigned in place because the copy already holds "markup"; set could append it a second
    // time.
    if (markup && !given_markup.is_number()) enriched.value["markup"] = *markup;
    const auto price = unit_price(item, markup, order);
    enriched.set("_unit_price", optional_json(price));
    std::optional<double> total = price;
    // Only stackable totals grow with the quantity: a unit price of 2 and a quantity of 50 give
    // 100. The unit price of a full plate set already covers its 7 pieces.
    if (total && item.stackable) *total *= quantity_of(order);
    enriched.set("_total", optional_json(total));
    enriched.set("_is_absolute", slim_item ? item.absolute : true);
    enriched.set("_item_name", item_name(slim_item, item_id));
    // A member of a local object is not moved on return by itself; without the move the whole
    // order would be copied.
    return std::move(enriched.value);
}

}  // namespace

// The range is checked before converting, because casting a real outside int64_t is undefined and
// a large unsigned value would turn negative. 5.0 gives 5, while 5.5, NaN and infinity give
// nothing. The bound is symmetric, so a real of exactly -2^63 is refused too.
std::optional<int64_t> whole_number(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return value.get<int64_t>();
    }
    if (!value.is_number_float()) return std::nullopt;
    const double real = value.get<double>();
    // 2^63 is the first real beyond the range.
    if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<int64_t>(real);
}

std::string item_display_name(const Json& slim, std::optional<int64_t> item_id) {
    std::string name = string_member(slim, "n");
    if (!name.empty()) return name;
    if (const auto own_id = whole_number(member(slim, "i"))) item_id = own_id;
    return item_id ? "Unknown item #" + std::to_string(*item_id) : std::string();
}

std::string item_heading(const Json& slim, std::optional<int64_t> item_id) {
    std::string heading = item_display_name(slim, item_id);
    const std::string type = string_member(slim, "t");
    if (!type.empty()) heading += " (" + type + ")";
    return heading;
}

ItemLookup make_item_lookup(const Json& items) {
    ItemLookup lookup;
    if (!items.is_array()) return lookup;
    lookup.reserve(items.size());
    for (const Json& item : items) {
        // A later item with the same id replaces the earlier one.
        if (const auto id = whole_number(member(item, "i"))) lookup[*id] = &item;
    }
    return lookup;
}

// Each limit belongs to the older state: an age of exactly STALE_DAYS is no longer "active". The
// tests rely on the three limits rising in order.
std::string_view compute_state(const Json& bumped_at, TimePoint now) {
    const auto seconds = seconds_since(bumped_at, now);
    if (!seconds) return "terminated";
    const double days = *seconds / kSecondsPerDay;
    if (days < constants::STALE_DAYS) return "active";
    if (days < constants::EXPIRED_DAYS) return "stale";
    if (days < constants::TERMINATED_DAYS) return "expired";
    return "terminated";
}

// Only a null or missing "bumped_at" gives way to "updated"; an unreadable text is returned as it
// is. The reference leads into the order, or to the shared null when both are missing.
const Json& order_age_time(const Json& order) {
    const Json& bumped = member(order, "bumped_at");
    return bumped.is_null() ? member(order, "updated") : bumped;
}

double time_sort_key(const Json& value) {
    if (!value.is_string()) return 0.0;
    const auto parsed = parse_iso_time(value.get_ref<const std::string&>());
    if (!parsed) return 0.0;
    return std::chrono::duration<double>(to_utc(*parsed, NaiveTime::local).time_since_epoch()).count();
}

// Needs an order from enrich_order: a raw one without "_state" and "_category_order" would get
// state 5, the end of the list that a failed find gives, and category 99.
OrderKeys order_keys(const Json& enriched_order) {
    OrderKeys keys;
    const std::string_view type = string_member_view(enriched_order, "type");
    if (type == "SELL") keys.side = OrderKeys::Side::sell;
    if (type == "BUY") keys.side = OrderKeys::Side::buy;
    const std::string_view state = string_member_view(enriched_order, "_state");
    keys.state = static_cast<uint8_t>(std::find(ORDER_STATES.begin(), ORDER_STATES.end(), state) -
                                      ORDER_STATES.begin());
    keys.category = whole_number(member(enriched_order, "_category_order")).value_or(99);
    keys.age = time_sort_key(order_age_time(enriched_order));
    return keys;
}

KeyedOrders keyed_orders(Json enriched) {
    KeyedOrders keyed;
    if (!enriched.is_array()) return keyed;
    keyed.keys.reserve(enriched.size());
    keyed.orders.reserve(enriched.size());
    for (Json& order : enriched) {
        keyed.keys.push_back(order_keys(order));
        keyed.orders.push_back(order);
        // Setting the order to null frees its memory while the rest is still being copied, so the
        // list is not held twice. Its key and its copy must be taken before this.
        order = nullptr;
    }
    keyed.orders.shrink_to_fit();
    return keyed;
}

// Units are tried from the smallest up and cut, not rounded: 90 minutes are 1.5 hours and read
// "1h", and 65 days read "2mo", at 30 days to a month.
std::string format_age(const Json& iso_time, TimePoint now) {
    const auto seconds = seconds_since(iso_time, now);
    if (!seconds) return "";
    if (*seconds < 0) return "now";
    const double minutes = *seconds / 60;
    if (minutes < 60) return whole_text(minutes, "m");
    const double hours = minutes / 60;
    if (hours < 24) return whole_text(hours, "h");
    const double days = hours / 24;
    if (days < 30) return whole_text(days, "d");
    if (days / 30 < 12) return whole_text(days / 30, "mo");
    return whole_text(days / 365, "y");
}

// A percent markup of 100 is the bare TT, so only the part above it is the base: 150 gives a base
// of 50. At 100 or below the base is 0 and the minimum step applies.
double get_percent_undercut(double markup) { return undercut_step(std::max(0.0, markup - 100)); }

double get_absolute_undercut(double markup) { return undercut_step(markup); }

int get_category_order(std::string_view category) {
    const auto found = std::find(CATEGORY_ORDER.begin(), CATEGORY_ORDER.end(), category);
    return static_cast<int>(found - CATEGORY_ORDER.begin());
}

bool is_item_tierable(const Json& slim) { return contains(TIERABLE_TYPES, type_of(slim)); }

bool is_gendered(const Json& slim) { return contains(GENDERED_TYPES, type_of(slim)); }

// Blueprints are decided by their name and never reach the type list.
bool item_has_condition(const Json& slim) {
    if (!slim.is_object()) return false;
    if (is_blueprint(slim)) return !is_limited(text_member(slim, "n"));
    return contains(CONDITION_TYPES, type_of(slim));
}

std::optional<double> get_order_value(const Json& slim, const Json& order) {
    return order_value(ItemFacts(slim), order);
}

// A stackable item gives max TT times quantity, whatever CurrentTT says: 0.5 and 200 give 100. For
// others the quantity matters only when it makes a full plate set: a CurrentTT of 4 then gives 28.
std::optional<double> get_order_stack_value(const Json& slim, const Json& order) {
    const ItemFacts item(slim);
    const double quantity = order.is_object() ? quantity_of(order) : 1;
    if (item.stackable) return item.max_tt ? std::optional<double>(*item.max_tt * quantity) : std::nullopt;
    auto value = order_value(item, order);
    if (value && is_plate_set(item, order)) *value *= PLATE_SET_SIZE;
    return value;
}

std::optional<double> order_unit_tt(const Json& slim, const Json& order) {
    return unit_tt(ItemFacts(slim), order);
}

std::optional<double> compute_order_unit_price(const Json& slim, std::optional<double> markup,
                                               const Json& order) {
    // Without a markup no fact of the item is needed.
    if (!markup || !slim.is_object()) return std::nullopt;
    return unit_price(ItemFacts(slim), markup, order);
}

std::string format_ped_value(const Json& value) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) return "N/A";
    return format_ped(value.get<double>()) + " PED";
}

int smart_decimals(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude > 0 && magnitude < 0.01)) return 2;
    int decimals = 2;
    while (decimals < 4 && magnitude * std::pow(10.0, decimals) < 1) ++decimals;
    if (decimals == 4 && magnitude * 10000 < 1) return -1;
    return decimals;
}

Json enrich_orders(const Json& orders, const ItemLookup& lookup, TimePoint now, SlimMember slim_member) {
    Json enriched = Json::array();
    if (!orders.is_array()) return enriched;
    enriched.get_ref<Json::array_t&>().reserve(orders.size());
    for (const Json& order : orders) enriched.push_back(enrich_order(order, lookup, now, slim_member));
    return enriched;
}

// Leaves the caller's array at its length with each element null. Input that is not an array is
// left untouched and gives an empty list.
Json enrich_orders(Json&& orders, const ItemLookup& lookup, TimePoint now, SlimMember slim_member) {
    Json enriched = Json::array();
    if (!orders.is_array()) return enriched;
    enriched.get_ref<Json::array_t&>().reserve(orders.size());
    for (Json& order : orders) {
        enriched.push_back(enrich_order(order, lookup, now, slim_member));
        // Let go at once: the list is not held twice over.
        order = nullptr;
    }
    return enriched;
}

namespace {

// An enriched order as the service sent it: its members but the display
// keys, in their order.
Json without_enrichment(JsonRecords::Value order) {
    // Each "_" key is dropped, whoever set it, which lets enrich_order append the new display keys
    // without searching. A markup that was turned from text into a number stays a number.
    Json own = Json::object();
    auto& members = own.get_ref<Json::object_t&>();
    members.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string_view key = order.key_at(i);
        if (!key.starts_with('_')) members.emplace(key, order.value_at(i).to_json());
    }
    return own;
}

}  // namespace

void add_enriched_order(KeyedOrders& keyed, const Json& order, const ItemLookup& lookup, TimePoint now,
                        SlimMember slim_member) {
    const Json enriched = enrich_order(order, lookup, now, slim_member);
    // The keys are read from the enriched copy, since `order` need not hold the display keys. Both
    // lists grow by one here, which keeps them matched index for index.
    keyed.keys.push_back(order_keys(enriched));
    keyed.orders.push_back(enriched);
}

KeyedOrders enrich_again(const JsonRecords& enriched, const ItemLookup& lookup, TimePoint now,
                         SlimMember slim_member) {
    KeyedOrders keyed;
    keyed.keys.reserve(enriched.size());
    keyed.orders.reserve(enriched.size());
    for (std::size_t i = 0; i < enriched.size(); ++i)
        add_enriched_order(keyed, without_enrichment(enriched[i]), lookup, now, slim_member);
    keyed.orders.shrink_to_fit();
    return keyed;
}

}  // namespace vardant::exchange::order_utils
