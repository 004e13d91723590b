/*
 * Turns raw record values into display text. fv, fmt_trim and scaled_fixed take the same path:
 * null becomes "-", a value that reads as a number is rendered with fixed decimals, and anything
 * else falls back to plain_text. The unit formatters at the end only supply a scale, a precision
 * and a suffix to scaled_fixed. No state is shared, so the formatters can be called in any order.
 */
#include "client/data/wiki_formats.h"

#include <nlohmann/json.hpp>

#include "client/core/json_text.h"
#include "client/core/numbers.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

namespace {

const std::string kNothing = "-";

// A formatter of a scaled number; other values keep their plain text.
std::string scaled_fixed(const Json& value, double (*scale)(double), int decimals, const char* suffix) {
    if (value.is_null()) return kNothing;
    const auto number = number_value(value);
    // The suffix is left off here, so a text in a percent column shows as it stands, without "%".
    if (!number) return plain_text(value);
    return format_fixed(scale(*number), decimals) + suffix;
}

}  // namespace

std::string plain_text(const Json& value) { return fancy_text(value); }

std::string fv(const Json& value, int decimals) {
    if (value.is_null()) return kNothing;
    const auto number = number_value(value);
    if (!number) return plain_text(value);
    return format_fixed(*number, decimals);
}

CellFormat fmt(int decimals) {
    // The precision is captured by value, so the returned formatter stays valid after this call
    // ends.
    return [decimals](const Json& value) { return fv(value, decimals); };
}

std::string fmt_int(const Json& value) { return value.is_null() ? kNothing : plain_text(value); }

std::string fmt_str(const Json& value) { return is_falsy(value) ? kNothing : plain_text(value); }

std::string fmt_bool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? "Yes" : "No";
    if (const auto number = number_value(value)) {
        if (*number == 1.0) return "Yes";
        if (*number == 0.0) return "No";
    }
    return kNothing;
}

CellFormat fmt_trim(int max_decimals) {
    return [max_decimals](const Json& value) -> std::string {
        if (value.is_null()) return kNothing;
        const auto number = number_value(value);
        if (!number) return plain_text(value);
        if (*number == 0.0) return "0";
        std::string text = format_fixed(*number, max_decimals);
        // Without a point the zeros are significant: with max_decimals 0, 100 gives "100", which
        // the trimming below would cut to "1".
        if (text.find('.') == std::string::npos) return text;
        // With two decimals, "2.50" becomes "2.5", while "3.00" becomes "3." and loses its point
        // on the next line.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        if (text.empty() || text == "-") return "0";
        return text;
    };
}

std::string fmt_cooldown(const Json& value) { return value.is_null() ? kNothing : plain_text(value) + "s"; }

std::string fmt_exportable(const Json& value) {
    const auto number = number_value(value);
    // The negated comparison also sends a NaN to "No", which a plain <= 0 test would let through.
    if (!number || !(*number > 0)) return "No";
    return "Lvl " + plain_text(value);
}

std::string fmt_nutrio(const Json& value) {
    // 250 is shown as "2.50 PED".
    return scaled_fixed(
        value, [](double v) { return v / 100.0; }, 2, " PED");
}

std::string fmt_percent(const Json& value) {
    return scaled_fixed(
        value, [](double v) { return v * 100.0; }, 0, "%");
}

std::string fmt_zoom(const Json& value) {
    return scaled_fixed(
        value, [](double v) { return v; }, 1, "x");
}

std::string fmt_skill_pct(const Json& value) { return value.is_null() ? kNothing : plain_text(value) + "%"; }

}  // namespace vardant::data
