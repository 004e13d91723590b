#include "client/core/inventory_utils.h"

#include "client/core/numbers.h"
#include "client/core/unicode_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vardant::inventory_utils {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::optional<double> number(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<double> number_of(const Json& object, std::string_view key) {
    const Json* found = find_member(object, key);
    return found ? number(*found) : std::nullopt;
}

std::string_view type_of(const Json& slim) { return string_member_view(slim, "t"); }

bool has_condition(const Json& slim) {
    const std::string_view type = type_of(slim);
    if (type == "Blueprint") return !is_limited(string_member_view(slim, "n"));
    return contains(CONDITION_TYPES, type);
}

std::optional<double> quality_rating(const Json& details) {
    const Json* found = find_member(details, "QualityRating");
    return found ? number_from(*found) : std::nullopt;
}

// The TT of one unit of a non-limited blueprint: its quality rating / 100.
std::optional<double> blueprint_tt(const Json& details) {
    const double rating = quality_rating(details).value_or(0);
    if (rating > 0) return rating / 100;
    return std::nullopt;
}

// Decimals between 2 and 4, or none for the scientific form.
std::optional<int> decimals_for(double value, bool precise) {
    const double magnitude = std::fabs(value);
    if (magnitude > 0 && magnitude < 0.01) {
        int decimals = 2;
        while (decimals < 4 && magnitude * std::pow(10.0, decimals) < 1) ++decimals;
        if (decimals == 4 && magnitude * 10000 < 1) return std::nullopt;
        return decimals;
    }
    if (!precise) return 2;
    if (std::fabs(value - round_to(value, 2)) < 1e-9) return 2;
    if (std::fabs(value - round_to(value, 3)) < 1e-9) return 3;
    return 4;
}

// Two decimals of mantissa, "e", the exponent's sign and at least two digits.
std::string scientific(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 2);
    return std::string(buffer, result.ptr);
}

std::string write_number(double value, bool precise) {
    const auto decimals = decimals_for(value, precise);
    if (!decimals) return scientific(value);
    return format_grouped(value, *decimals);
}

Json optional_json(std::optional<double> value) { return value ? Json(*value) : Json(nullptr); }

int64_t item_id_of(const Json& item) {
    const auto id = number_of(item, "item_id");
    if (!id || !std::isfinite(*id)) return 0;
    return static_cast<int64_t>(*id);
}

}  // namespace

std::optional<double> number_from(const Json& value) {
    if (!value.is_string()) return number(value);
    std::string_view text = trim_white_space(value.get_ref<const std::string&>());
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return parse_double(text);
}

bool is_limited(std::string_view name) {
    std::size_t line_start = 0;
    while (line_start <= name.size()) {
        std::size_t line_end = name.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = name.size();
        const std::string_view line = name.substr(line_start, line_end - line_start);
        const auto open = line.find('(');
        if (open != std::string_view::npos) {
            const auto l = line.find('L', open + 1);
            if (l != std::string_view::npos && line.find(')', l + 1) != std::string_view::npos) return true;
        }
        line_start = line_end + 1;
    }
    return false;
}

bool is_blueprint(const Json& slim) { return type_of(slim) == "Blueprint"; }

bool is_blueprint_non_l(const Json& slim) {
    return is_blueprint(slim) && !is_limited(string_member_view(slim, "n"));
}

bool is_pet(const Json& slim) { return type_of(slim) == "Pet"; }

bool is_stackable(const Json& slim) {
    const std::string_view type = type_of(slim);
    if (contains(STACKABLE_TYPES, type)) return true;
    return type == "Blueprint" && is_limited(string_member_view(slim, "n"));
}

bool is_percent_markup(const Json& slim) {
    if (!slim.is_object()) return false;
    if (is_stackable(slim)) return !contains(ABSOLUTE_MARKUP_MATERIAL_TYPES, string_member_view(slim, "st"));
    return has_condition(slim) && is_limited(string_member_view(slim, "n"));
}

bool is_absolute_markup(const Json& slim) { return !is_percent_markup(slim); }

std::optional<double> get_max_tt(const Json& slim) {
    if (!slim.is_object()) return std::nullopt;
    const std::string_view type = type_of(slim);
    if (type == "Blueprint" && is_limited(string_member_view(slim, "n"))) return 0.01;
    if (const auto v = number_of(slim, "v")) return v;
    if (type == "Pet") {
        if (const auto nutrio = number_of(slim, "nutrio")) return *nutrio / 100;
        return PET_DEFAULT_MAX_TT;
    }
    return std::nullopt;
}

std::optional<double> get_unit_tt(const Json& slim, const Json& details) {
    if (is_blueprint_non_l(slim)) return blueprint_tt(details);
    return get_max_tt(slim);
}

std::optional<double> compute_unit_price(const Json& slim, std::optional<double> markup,
                                         std::optional<double> current_tt) {
    if (!markup || !slim.is_object()) return std::nullopt;
    if (is_blueprint_non_l(slim)) {
        const double tt = current_tt.value_or(0);
        return tt > 0 ? tt + *markup : *markup;
    }
    std::optional<double> base = get_max_tt(slim);
    if (!base) return std::nullopt;
    if (!is_stackable(slim) && current_tt) base = current_tt;
    if (is_absolute_markup(slim)) return *base + *markup;
    return *base * *markup / 100;
}

std::string_view get_top_category(std::string_view item_type) {
    for (const auto& [type, category] : ITEM_TYPE_TOP_CATEGORY) {
        if (type == item_type) return category;
    }
    return "Other";
}

std::string format_ped(double value) {
    if (!std::isfinite(value)) return "N/A";
    return write_number(value, std::fabs(value) < 5);
}

std::string format_ped(const Json& value) {
    const auto v = number_from(value);
    return v ? format_ped(*v) : "N/A";
}

std::string format_markup(double value, bool absolute) {
    if (!std::isfinite(value)) return "N/A";
    if (absolute) return "+" + write_number(value, value < 5);
    if (value >= 10000000) return scientific(value) + "%";
    return write_number(value, value < 105) + "%";
}

std::string format_markup(const Json& value, bool absolute) {
    const auto v = number_from(value);
    return v ? format_markup(*v, absolute) : "N/A";
}

Json enrich_item(const Json& item, const SlimLookup& slim_lookup, const MarkupLookup& markup_lookup) {
    Json enriched = item.is_object() ? item : Json::object();
    const int64_t id = item_id_of(item);

    static const Json kNoSlim;
    const auto slim_found = slim_lookup.find(id);
    const Json& slim = slim_found != slim_lookup.end() ? slim_found->second : kNoSlim;
    const bool has_slim = slim.is_object();
    const auto markup_found = markup_lookup.find(id);
    const std::optional<double> markup =
        markup_found != markup_lookup.end() ? std::optional<double>(markup_found->second) : std::nullopt;

    const auto container = enriched.find("container");
    if (container == enriched.end() || container->is_null() || *container == "")
        enriched["container"] = "Carried";

    const std::string_view type = type_of(slim);
    const std::optional<double> max_tt = has_slim ? get_max_tt(slim) : std::nullopt;
    std::optional<double> market_price;
    if (has_slim) {
        const auto w = number_of(slim, "w");
        market_price = w && *w != 0 ? w : number_of(slim, "m");
    }
    const double quantity_value = number_of(item, "quantity").value_or(0);
    const double quantity = quantity_value == 0 ? 1 : quantity_value;
    const bool stackable = is_stackable(slim);
    const std::optional<double> value = number_of(item, "value");

    std::optional<double> tt_value = value;
    if (!tt_value && max_tt) tt_value = stackable ? *max_tt * quantity : *max_tt;

    std::optional<double> current_tt;
    if (has_slim && !stackable && value) current_tt = value;
    if (is_blueprint_non_l(slim)) current_tt = blueprint_tt(enriched.value("details", Json()));

    std::optional<double> total;
    std::string_view source = "default";
    if (markup && has_slim) {
        if (const auto price = compute_unit_price(slim, markup, current_tt)) {
            total = stackable ? *price * quantity : *price;
            source = "custom";
        }
    }
    if (!total && market_price && has_slim) {
        const auto price = compute_unit_price(slim, market_price, current_tt);
        if (price && *price > 0) {
            total = stackable ? *price * quantity : *price;
            source = "market";
        }
    }
    if (!total) total = tt_value;

    enriched["_slim"] = has_slim ? slim : Json(nullptr);
    enriched["_type"] = type.empty() ? Json(nullptr) : Json(std::string(type));
    enriched["_category"] = std::string(get_top_category(type));
    enriched["_max_tt"] = optional_json(max_tt);
    enriched["_markup"] = optional_json(markup);
    enriched["_market_price"] = optional_json(market_price);
    enriched["_tt_value"] = optional_json(tt_value);
    enriched["_total_value"] = optional_json(total);
    enriched["_value_source"] = std::string(source);
    enriched["_is_absolute"] = has_slim ? is_absolute_markup(slim) : true;
    return enriched;
}

}  // namespace vardant::inventory_utils
