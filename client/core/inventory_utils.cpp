/*
 * Values inventory rows and writes the amounts as text. A slim item is first reduced to a few
 * facts about its kind, which decide where its TT comes from and whether a markup multiplies or is
 * added. The enriching function looks up the slim item and the user's markup by item id, then
 * picks the row's total from the user's markup, the market's, or the plain TT, in that order.
 * Absent values travel as empty optionals through every step and end as null in the record.
 */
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

// Text is refused here, unlike in number_from: a "v" sent as "45" counts as absent, while a
// quality rating sent as "45" is read.
std::optional<double> number(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<double> number_of(const Json& object, std::string_view key) {
    const Json* found = find_member(object, key);
    return found ? number(*found) : std::nullopt;
}

std::string_view type_of(const Json& slim) { return string_member_view(slim, "t"); }

// What the value rules ask of a slim item, read once: valuing a row asks most
// of them several times.
struct SlimKind {
    // A view into the slim item's own text, so the item must outlive this struct.
    std::string_view type;
    bool limited = false;  // of the name
    bool blueprint_non_l = false;
    bool stackable = false;
    bool percent_markup = false;

    explicit SlimKind(const Json& slim) : type(type_of(slim)) {
        // Anything but an object keeps the defaults, so a null item is neither stackable nor
        // percent-priced and its markup counts as absolute.
        if (!slim.is_object()) return;
        limited = is_limited(string_member_view(slim, "n"));
        const bool blueprint = type == "Blueprint";
        blueprint_non_l = blueprint && !limited;
        // Blueprints split on the limited mark: limited ones stack, the others are single pieces
        // with a condition of their own.
        stackable = contains(STACKABLE_TYPES, type) || (blueprint && limited);
        const bool has_condition = blueprint ? !limited : contains(CONDITION_TYPES, type);
        // Stackables take a percentage unless their sub-type is listed, so a Material of sub-type
        // "Deed" is absolute. Other items take one only when they have a condition and are
        // limited: a Weapon named "X (L)" is percent, a Weapon named "X" absolute.
        percent_markup = stackable ? !contains(ABSOLUTE_MARKUP_MATERIAL_TYPES, string_member_view(slim, "st"))
                                   : has_condition && limited;
    }
};

std::optional<double> quality_rating(const Json& details) {
    const Json* found = find_member(details, "QualityRating");
    return found ? number_from(*found) : std::nullopt;
}

// The TT of one unit of a non-limited blueprint: its quality rating / 100.
std::optional<double> blueprint_tt(const Json& details) {
    // A missing, unreadable, zero or negative rating gives no TT at all; a rating of 45 gives
    // 0.45.
    const double rating = quality_rating(details).value_or(0);
    if (rating > 0) return rating / 100;
    return std::nullopt;
}

// Maximum TT value in PED.
std::optional<double> max_tt_of(const Json& slim, const SlimKind& kind) {
    if (!slim.is_object()) return std::nullopt;
    // Tested before "v", so a limited blueprint is worth 0.01 whatever its entry says.
    if (kind.type == "Blueprint" && kind.limited) return 0.01;
    if (const auto v = number_of(slim, "v")) return v;
    if (kind.type == "Pet") {
        // For a pet without "v", a nutrio of 2500 gives a maximum TT of 25.
        if (const auto nutrio = number_of(slim, "nutrio")) return *nutrio / 100;
        return PET_DEFAULT_MAX_TT;
    }
    return std::nullopt;
}

std::optional<double> unit_price(const Json& slim, const SlimKind& kind, std::optional<double> markup,
                                 std::optional<double> current_tt) {
    if (!markup || !slim.is_object()) return std::nullopt;
    // A non-limited blueprint needs no TT to have a price: with a TT of 0.45 and a markup of 3 it
    // costs 3.45, without one just 3.
    if (kind.blueprint_non_l) {
        const double tt = current_tt.value_or(0);
        return tt > 0 ? tt + *markup : *markup;
    }
    std::optional<double> base = max_tt_of(slim, kind);
    if (!base) return std::nullopt;
    // The piece's present TT replaces the maximum, but only after the maximum was found: an item
    // without one has no price even when its current TT is known. Stackables ignore the current
    // TT, because the row's value covers the whole stack.
    if (!kind.stackable && current_tt) base = current_tt;
    if (!kind.percent_markup) return *base + *markup;
    // The percentage includes the TT itself: a base of 2 at 150 gives 3, whereas an absolute
    // markup of 150 would give 152.
    return *base * *markup / 100;
}

// Decimals between 2 and 4, or none for the scientific form.
std::optional<int> decimals_for(double value, bool precise) {
    const double magnitude = std::fabs(value);
    if (magnitude > 0 && magnitude < 0.01) {
        // Adds decimals until the first significant digit shows: 0.005 needs 3. At 0.00005 even
        // four would print only zeros, so the caller gets nothing and writes 5.00e-05.
        int decimals = 2;
        while (decimals < 4 && magnitude * std::pow(10.0, decimals) < 1) ++decimals;
        if (decimals == 4 && magnitude * 10000 < 1) return std::nullopt;
        return decimals;
    }
    if (!precise) return 2;
    // Precise values use the fewest decimals that lose nothing: 1.25 takes 2, 1.234 takes 3,
    // 1.23456 takes 4. The tolerance absorbs binary rounding, which an exact comparison would trip
    // over.
    if (std::fabs(value - round_to(value, 2)) < 1e-9) return 2;
    if (std::fabs(value - round_to(value, 3)) < 1e-9) return 3;
    return 4;
}

// Two decimals of mantissa, "e", the exponent's sign and at least two digits.
std::string scientific(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 2);
    // to_chars writes no terminating zero, so the length must come from the end pointer.
    return std::string(buffer, result.ptr);
}

std::string write_number(double value, bool precise) {
    const auto decimals = decimals_for(value, precise);
    if (!decimals) return scientific(value);
    return format_grouped(value, *decimals);
}

// The keys enrich_item appends.
constexpr std::size_t kComputedKeys = 10;

Json optional_json(std::optional<double> value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

int64_t item_id_of(const Json& item) {
    const auto id = number_of(item, "item_id");
    // The finite test must precede the cast, which is undefined for NaN and infinity. The cast
    // drops any fraction, so 12.9 becomes 12.
    if (!id || !std::isfinite(*id)) return 0;
    return static_cast<int64_t>(*id);
}

std::optional<double> number_from(const Json& value) {
    if (!value.is_string()) return number(value);
    std::string_view text = trim_white_space(value.get_ref<const std::string&>());
    // The plus stays when a minus follows, so "+-5" is not turned into "-5".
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
            // Taking the first L after the first parenthesis is enough, since later picks would
            // only leave less text in which to find the closing one. The L may stand among other
            // letters: "(ML)" counts too.
            const auto l = line.find('L', open + 1);
            if (l != std::string_view::npos && line.find(')', l + 1) != std::string_view::npos) return true;
        }
        line_start = line_end + 1;
    }
    return false;
}

bool is_blueprint(const Json& slim) { return type_of(slim) == "Blueprint"; }

bool is_blueprint_non_l(const Json& slim) { return SlimKind(slim).blueprint_non_l; }

bool is_pet(const Json& slim) { return type_of(slim) == "Pet"; }

bool is_stackable(const Json& slim) { return SlimKind(slim).stackable; }

bool is_percent_markup(const Json& slim) { return SlimKind(slim).percent_markup; }

bool is_absolute_markup(const Json& slim) { return !is_percent_markup(slim); }

std::optional<double> get_max_tt(const Json& slim) { return max_tt_of(slim, SlimKind(slim)); }

std::optional<double> get_unit_tt(const Json& slim, const Json& details) {
    const SlimKind kind(slim);
    // Returns even when there is no rating: a non-limited blueprint does not fall back to "v".
    if (kind.blueprint_non_l) return blueprint_tt(details);
    return max_tt_of(slim, kind);
}

std::optional<double> compute_unit_price(const Json& slim, std::optional<double> markup,
                                         std::optional<double> current_tt) {
    return unit_price(slim, SlimKind(slim), markup, current_tt);
}

std::string_view get_top_category(std::string_view item_type) {
    for (const auto& [type, category] : ITEM_TYPE_TOP_CATEGORY) {
        if (type == item_type) return category;
    }
    return "Other";
}

std::string format_ped(double value) {
    if (!std::isfinite(value)) return "N/A";
    // Amounts below 5 in size show up to four decimals, so 2.345 stays whole while 7.345 is cut to
    // two.
    return write_number(value, std::fabs(value) < 5);
}

std::string format_ped(const Json& value) {
    const auto v = number_from(value);
    return v ? format_ped(*v) : "N/A";
}

std::string format_markup(double value, bool absolute) {
    if (!std::isfinite(value)) return "N/A";
    if (absolute) return "+" + write_number(value, value < 5);
    // Ten million percent is written 1.00e+07%. Below 105 extra decimals are kept, because there
    // they are a large part of the margin over 100.
    if (value >= 10000000) return scientific(value) + "%";
    return write_number(value, value < 105) + "%";
}

std::string format_markup(const Json& value, bool absolute) {
    const auto v = number_from(value);
    return v ? format_markup(*v, absolute) : "N/A";
}

Json enrich_item(Json&& item, const SlimLookup& slim_lookup, const MarkupLookup& markup_lookup,
                 SlimMember slim_member) {
    // Everything needed from the row is read before it is moved into the record further down; a
    // read of the item after that would find it emptied.
    const int64_t id = item_id_of(item);

    // Static, so references to it stay valid; it stands for a missing slim item and for missing
    // details alike.
    static const Json kNull;
    const auto slim_found = slim_lookup.find(id);
    const Json& slim = slim_found != slim_lookup.end() ? slim_found->second : kNull;
    const bool has_slim = slim.is_object();
    std::optional<double> markup;
    if (const auto found = markup_lookup.find(id); found != markup_lookup.end()) markup = found->second;

    const SlimKind kind(slim);
    const std::string_view type = kind.type;
    const std::optional<double> max_tt = has_slim ? max_tt_of(slim, kind) : std::nullopt;
    std::optional<double> market_price;
    if (has_slim) {
        const auto w = number_of(slim, "w");
        // A "w" of zero counts as absent and gives way to "m". The result is a markup like the
        // user's, not a PED price, and goes through the same pricing.
        market_price = w && *w != 0 ? w : number_of(slim, "m");
    }
    const double quantity_value = number_of(item, "quantity").value_or(0);
    // A missing or zero quantity counts as one piece, so the totals do not vanish.
    const double quantity = quantity_value == 0 ? 1 : quantity_value;
    const bool stackable = kind.stackable;
    const std::optional<double> value = number_of(item, "value");

    std::optional<double> tt_value = value;
    // The row's own value already covers the whole row; only this estimate is multiplied. A stack
    // of 250 with a maximum TT of 0.01 gives 2.5.
    if (!tt_value && max_tt) tt_value = stackable ? *max_tt * quantity : *max_tt;

    std::optional<double> current_tt;
    if (has_slim && !stackable && value) current_tt = value;
    if (kind.blueprint_non_l) {
        const Json* details = find_member(item, "details");
        // Overwrites the row's value even with nothing, so a non-limited blueprint is priced by
        // its rating alone.
        current_tt = blueprint_tt(details ? *details : kNull);
    }

    std::optional<double> total;
    std::string_view source = "default";
    if (markup && has_slim) {
        // A custom price is accepted even at zero or below, while a market price must be positive
        // to count.
        if (const auto price = unit_price(slim, kind, markup, current_tt)) {
            total = stackable ? *price * quantity : *price;
            source = "custom";
        }
    }
    if (!total && market_price && has_slim) {
        const auto price = unit_price(slim, kind, market_price, current_tt);
        if (price && *price > 0) {
            total = stackable ? *price * quantity : *price;
            source = "market";
        }
    }
    // The source stays "default" here, and the total may still be empty when no TT is known.
    if (!total) total = tt_value;

    // The record is the row itself, its members taken over, with room made
    // once for the computed keys: growing it key by key moved every member
    // twice, and copying the row's members cost more than the valuing itself.
    const bool adds_container = !item.is_object() || find_member(item, "container") == nullptr;
    Json enriched = item.is_object() ? std::move(item) : Json(Json::value_t::object);
    Json::object_t& members = enriched.get_ref<Json::object_t&>();
    // A row of 6 members without a container, with the slim copy kept, reserves 6 + 10 + 1 = 17.
    members.reserve(members.size() + kComputedKeys - (slim_member == SlimMember::kept ? 0 : 1) +
                    (adds_container ? 1 : 0));
    const bool has_computed_key = std::any_of(members.begin(), members.end(), [](const auto& member) {
        return member.first.str().starts_with('_');
    });
    // A computed key the row already holds is overwritten where it stands.
    const auto put = [&](const char* key, Json computed) {
        // Appending does not look for an equal key, so it is allowed only when no member starts
        // with an underscore; otherwise a row enriched before would hold its computed keys twice.
        if (has_computed_key)
            enriched[key] = std::move(computed);
        else
            members.emplace_back(key, std::move(computed));
    };

    const auto container = enriched.find("container");
    // Missing, null and empty text all become "Carried"; any other value stays as it came.
    if (container == enriched.end() || container->is_null() ||
        (container->is_string() && container->get_ref<const std::string&>().empty()))
        enriched["container"] = "Carried";

    if (slim_member == SlimMember::kept) put("_slim", has_slim ? slim : Json(nullptr));
    put("_type", type.empty() ? Json(nullptr) : Json(std::string(type)));
    put("_category", std::string(get_top_category(type)));
    put("_max_tt", optional_json(max_tt));
    put("_markup", optional_json(markup));
    put("_market_price", optional_json(market_price));
    put("_tt_value", optional_json(tt_value));
    put("_total_value", optional_json(total));
    put("_value_source", std::string(source));
    put("_is_absolute", !kind.percent_markup);
    return enriched;
}

Json enrich_item(const Json& item, const SlimLookup& slim_lookup, const MarkupLookup& markup_lookup,
                 SlimMember slim_member) {
    // The explicit copy is an rvalue, so this picks the overload that consumes its row, and the
    // caller's row stays intact.
    return enrich_item(Json(item), slim_lookup, markup_lookup, slim_member);
}

}  // namespace vardant::inventory_utils
