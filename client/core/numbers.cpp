/*
 * Converts numbers to text and back, for reals through std::to_chars and std::from_chars, which
 * ignore the locale. The shortest form is first written in scientific notation; its exponent then
 * decides whether the digits are rearranged into positional notation or returned as they are.
 * Fixed notation serves both grouping, which inserts commas into the finished text, and rounding,
 * which parses that text back. A failed parse gives an empty optional instead of an exception.
 */
#include "client/core/numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vardant {

namespace {

// Positional notation is used while the decimal exponent stays in this range;
// beyond it the digits would carry long runs of zeros.
constexpr int kMinPositionalExponent = -4;
constexpr int kMaxPositionalExponent = 15;

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

int decimal_exponent(std::string_view scientific) {
    auto text = scientific.substr(scientific.find('e') + 1);
    // std::from_chars accepts a leading minus but no plus, so "+05" must become "05" first.
    if (text.front() == '+') text.remove_prefix(1);
    return static_cast<int>(parse_int(text).value_or(0));
}

// Spreads the shortest digits of `scientific` ("-d.ddde±XX") into positional
// notation, keeping ".0" on whole values so a real never reads as an integer.
// Works in a stack buffer: this runs for every real written to a file.
std::string to_positional(std::string_view scientific, int exponent) {
    // The longest case fits: a sign, the five characters of "0.000" and 17 digits make 23.
    char out[48];
    char* end = out;
    if (scientific.front() == '-') {
        *end++ = '-';
        scientific.remove_prefix(1);
    }
    char digits[24];
    size_t count = 0;
    for (char c : scientific.substr(0, scientific.find('e'))) {
        if (c != '.') digits[count++] = c;
    }
    const auto put = [&end](const char* from, size_t n) { end = std::copy(from, from + n, end); };
    if (exponent < 0) {
        // Takes the point and the zeros from one literal: 1.5e-04 has exponent -4, so five
        // characters, "0.000", precede "15" and give "0.00015".
        put("0.000", static_cast<size_t>(1 - exponent));  // exponent >= kMinPositionalExponent
        put(digits, count);
    } else if (const auto whole = static_cast<size_t>(exponent) + 1; count <= whole) {
        put(digits, count);
        // Zeros fill the places the digits don't reach: 1.2e+03 has digits "12" and four whole
        // places, which gives "1200.0".
        end = std::fill_n(end, whole - count, '0');
        put(".0", 2);
    } else {
        put(digits, whole);
        *end++ = '.';
        put(digits + whole, count - whole);
    }
    return std::string(out, end);
}

}  // namespace

std::string format_shortest(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    const int exponent = decimal_exponent(scientific);
    if (exponent < kMinPositionalExponent || exponent > kMaxPositionalExponent)
        return std::string(scientific);
    return to_positional(scientific, exponent);
}

namespace {

std::string with_thousands(std::string digits) {
    const std::size_t start = !digits.empty() && digits.front() == '-' ? 1 : 0;
    std::size_t end = digits.find('.');
    if (end == std::string::npos) end = digits.size();
    // Without this test "Infinity" and "NaN" would be handled as digits, and the former would get
    // commas.
    if (end > start && !std::isdigit(static_cast<unsigned char>(digits[start]))) return digits;
    // Works from the point leftwards, so an insertion never shifts a position still to be visited:
    // "1234567" becomes "1234,567", then "1,234,567". Counting from `start` keeps "-123" from
    // turning into "-,123".
    for (std::size_t at = end; at > start + 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

}  // namespace

std::string format_grouped(int64_t value) { return with_thousands(std::to_string(value)); }

std::string format_grouped(double value, int decimals) {
    return with_thousands(format_fixed(value, decimals));
}

std::string format_fixed(double value, int decimals) {
    if (decimals < 0) throw std::invalid_argument("format_fixed: negative number of decimals");
    if (!std::isfinite(value)) return non_finite_text(value);
    // The largest double has 309 whole digits; the rest is sign, point and places.
    std::string buffer(static_cast<size_t>(decimals) + 320, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    buffer.resize(static_cast<size_t>(result.ptr - buffer.data()));
    return buffer;
}

double round_to(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // Rounds the stored binary value, not the decimal one in the source: 2.675 lies slightly below
    // its literal, so two places give 2.67.
    return parse_double(format_fixed(value, decimals)).value_or(value);
}

std::optional<double> parse_double(std::string_view text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requires the number to end where the text ends, so "12x" fails although from_chars reads the
    // 12; empty and out-of-range text fails through `ec`.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> parse_int(std::string_view text) {
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace vardant
