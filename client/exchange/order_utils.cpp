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

const Json& member(const Json& object, const char* key) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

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

bool is_plate_set(const Json& slim, const Json& order) {
    return order.is_object() && type_of(slim) == "ArmorPlating" && quantity_of(order) == PLATE_SET_SIZE;
}

// Seconds from `time` to `now`; nothing for what is no readable ISO time.
std::optional<double> seconds_since(const Json& time, TimePoint now) {
    if (!time.is_string()) return std::nullopt;
    const auto read = parse_iso_time(time.get_ref<const std::string&>());
    if (!read) return std::nullopt;
    return std::chrono::duration<double>(now - to_utc(*read, NaiveTime::utc)).count();
}

// R(x) of the undercut rule: to the nearest whole number, a half to the even one.
double undercut_step(double base) {
    return std::max(MIN_UNDERCUT, std::nearbyint(UNDERCUT_PERCENT * base * 100) / 100);
}

std::string whole_text(double value, const char* unit) {
    return std::to_string(static_cast<int64_t>(value)) + unit;
}

Json optional_json(std::optional<double> value) { return value ? Json(*value) : Json(nullptr); }

std::string item_name(const Json* slim, int64_t item_id) {
    const std::string fallback = "Item #" + std::to_string(item_id);
    if (!slim) return fallback;
    const auto name = slim->find("n");
    std::string text = name == slim->end() ? fallback : text_member(*slim, "n");
    if (type_of(*slim) == "ArmorSet") text += "  [Set]";
    return text;
}

Json enrich_order(const Json& order, const ItemLookup& lookup, TimePoint now) {
    static const Json kNoItem;
    Json enriched = order.is_object() ? order : Json::object();
    const int64_t item_id = whole_number(member(order, "item_id")).value_or(0);
    const auto found = lookup.find(item_id);
    const Json* slim_item = found == lookup.end() ? nullptr : found->second;
    const Json& slim = slim_item ? *slim_item : kNoItem;

    const Json& state = member(order, "state");
    const std::string_view category = slim_item ? get_top_category(type_of(slim)) : "Other";
    enriched["_state"] = state == "closed" ? "closed" : compute_state(member(order, "bumped_at"), now);
    enriched["_slim"] = slim;
    enriched["_category"] = category;
    enriched["_category_order"] = get_category_order(category);
    enriched["_value"] = optional_json(get_order_value(slim, order));

    const auto markup = number_from(member(order, "markup"));
    if (markup && !enriched["markup"].is_number()) enriched["markup"] = *markup;
    const auto unit_price = compute_order_unit_price(slim, markup, order);
    enriched["_unit_price"] = optional_json(unit_price);
    std::optional<double> total = unit_price;
    if (total && is_stackable(slim)) *total *= quantity_of(order);
    enriched["_total"] = optional_json(total);
    enriched["_is_absolute"] = slim_item ? is_absolute_markup(slim) : true;
    enriched["_item_name"] = item_name(slim_item, item_id);
    return enriched;
}

}  // namespace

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
        if (const auto id = whole_number(member(item, "i"))) lookup[*id] = &item;
    }
    return lookup;
}

std::string_view compute_state(const Json& bumped_at, TimePoint now) {
    const auto seconds = seconds_since(bumped_at, now);
    if (!seconds) return "terminated";
    const double days = *seconds / kSecondsPerDay;
    if (days < constants::STALE_DAYS) return "active";
    if (days < constants::EXPIRED_DAYS) return "stale";
    if (days < constants::TERMINATED_DAYS) return "expired";
    return "terminated";
}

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

double get_percent_undercut(double markup) { return undercut_step(std::max(0.0, markup - 100)); }

double get_absolute_undercut(double markup) { return undercut_step(markup); }

int get_category_order(std::string_view category) {
    const auto found = std::find(CATEGORY_ORDER.begin(), CATEGORY_ORDER.end(), category);
    return static_cast<int>(found - CATEGORY_ORDER.begin());
}

bool is_item_tierable(const Json& slim) { return contains(TIERABLE_TYPES, type_of(slim)); }

bool is_gendered(const Json& slim) { return contains(GENDERED_TYPES, type_of(slim)); }

bool item_has_condition(const Json& slim) {
    if (!slim.is_object()) return false;
    if (is_blueprint(slim)) return !is_limited(text_member(slim, "n"));
    return contains(CONDITION_TYPES, type_of(slim));
}

std::optional<double> get_order_value(const Json& slim, const Json& order) {
    if (const auto tt = current_tt(order)) return tt;
    return get_unit_tt(slim, member(order, "details"));
}

std::optional<double> get_order_stack_value(const Json& slim, const Json& order) {
    const double quantity = order.is_object() ? quantity_of(order) : 1;
    if (is_stackable(slim)) {
        const auto max_tt = get_max_tt(slim);
        return max_tt ? std::optional<double>(*max_tt * quantity) : std::nullopt;
    }
    auto value = get_order_value(slim, order);
    if (value && is_plate_set(slim, order)) *value *= PLATE_SET_SIZE;
    return value;
}

std::optional<double> order_unit_tt(const Json& slim, const Json& order) {
    if (is_blueprint_non_l(slim)) return get_unit_tt(slim, member(order, "details"));
    auto tt = get_max_tt(slim);
    if (!tt) return std::nullopt;
    if (!is_stackable(slim)) {
        if (const auto current = current_tt(order)) tt = current;
    }
    if (is_plate_set(slim, order)) *tt *= PLATE_SET_SIZE;
    return tt;
}

std::optional<double> compute_order_unit_price(const Json& slim, std::optional<double> markup,
                                               const Json& order) {
    if (!markup || !slim.is_object()) return std::nullopt;
    const auto tt = order_unit_tt(slim, order);
    if (is_blueprint_non_l(slim)) return tt && *tt > 0 ? *tt + *markup : *markup;
    if (!tt) return std::nullopt;
    if (is_absolute_markup(slim)) return *tt + *markup;
    return *tt * (*markup / 100);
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

Json enrich_orders(const Json& orders, const ItemLookup& lookup, TimePoint now) {
    Json enriched = Json::array();
    if (!orders.is_array()) return enriched;
    for (const Json& order : orders) enriched.push_back(enrich_order(order, lookup, now));
    return enriched;
}

}  // namespace vardant::exchange::order_utils
