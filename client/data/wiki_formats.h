#pragma once
// The display texts of wiki values: table cells, detail views and the item
// detail card. Every formatter maps a raw record value to text, "-" standing
// for nothing, and never fails on an unexpected kind of value. No locale.
#include <functional>
#include <string>

#include "client/core/json.h"

namespace vardant::data {

using CellFormat = std::function<std::string(const Json&)>;

// Text unchanged, integers in digits, reals in shortest round-trip form with
// a point ("50.0"); the table's own rule (fancy_text).
std::string plain_text(const Json& value);

// "-" for null; a number with exactly `decimals` places, correctly rounded
// with exact ties to even; any other value its plain text.
std::string fv(const Json& value, int decimals);

CellFormat fmt(int decimals);
// "-" for null, else the plain text (decimals kept: 50.0 stays "50.0").
std::string fmt_int(const Json& value);
// "-" for null, "", 0, false or an empty list or map; else the plain text.
std::string fmt_str(const Json& value);
// "Yes" for true or a number equal to 1, "No" for false or one equal to 0,
// "-" otherwise (the text "1" included).
std::string fmt_bool(const Json& value);
// Fixed decimals with trailing zeros and then a trailing point dropped; a
// value equal to 0 gives "0".
CellFormat fmt_trim(int max_decimals);

std::string fmt_cooldown(const Json& value);    // plain text + "s"
std::string fmt_exportable(const Json& value);  // "Lvl N" above 0, else "No"
std::string fmt_nutrio(const Json& value);      // value / 100, 2 places, " PED"
std::string fmt_percent(const Json& value);     // value × 100, 0 places, "%"
std::string fmt_zoom(const Json& value);        // 1 place + "x"
std::string fmt_skill_pct(const Json& value);   // plain text + "%"

}  // namespace vardant::data
