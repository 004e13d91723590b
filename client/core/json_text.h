#pragma once
// The text a person reads for one JSON value: table cells, wiki values. It is
// not JSON: a text shows without quotes, null shows as nothing, and a real
// keeps its fraction (1.0) so it never reads as a whole count.
#include <string>

#include "client/core/json.h"

namespace vardant {

// Text unchanged; integers in decimal; reals by format_shortest ("1.0",
// "1e-05", "1e+16"); booleans "True" / "False"; null the empty text; arrays
// and objects their one-line JSON text with non-ASCII kept as UTF-8.
std::string fancy_text(const Json& value);

}  // namespace vardant
