#pragma once
// Locale-free number formatting and parsing. A Qt application sets the user's
// locale; a decimal comma must never reach a file, a log line or a request.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardant {

// Shortest round-trip digits: positional while the decimal exponent is within
// -4..15 (whole values keep ".0"), otherwise d[.ddd]e±XX.
std::string format_shortest(double value);

// Fixed notation with `decimals` places, correctly rounded (exact ties to even).
std::string format_fixed(double value, int decimals);

// Thousands separated by "," (the "{:,}" of the documents): "1,234,567",
// "-1,234.50". Non-finite values are written as format_fixed writes them.
std::string format_grouped(int64_t value);
std::string format_grouped(double value, int decimals);

// format_fixed parsed back: the "rounded" value of the documents' examples.
double round_to(double value, int decimals);

// The whole text must be the number; no blanks, no locale.
std::optional<double> parse_double(std::string_view text);
std::optional<int64_t> parse_int(std::string_view text);

}  // namespace vardant
