#pragma once
// Text helpers of the screen reader: code points and Unicode
// lower-casing (simple case mapping), so that name comparisons count
// characters, not bytes.
#include <string>
#include <string_view>

namespace vardant::ocr {

// Code points of UTF-8 text; an invalid byte becomes U+FFFD.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);
// Each code point mapped to its simple lower-case form.
std::u32string lower_code_points(std::string_view utf8);
std::string lower_utf8(std::string_view utf8);

}  // namespace vardant::ocr
