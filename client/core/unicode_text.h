#pragma once
// Character-level views of UTF-8 text: lengths and cuts in code points (what a
// user counts as characters), and Unicode lower-casing for comparisons that
// ignore letter case in every script, not only in ASCII.
#include <cstddef>
#include <string>
#include <string_view>

namespace vardant {

// Code points; a stray continuation byte belongs to the character before it.
size_t count_code_points(std::string_view utf8);
// The first `count` code points (the whole text when it is shorter).
std::string_view first_code_points(std::string_view utf8, size_t count);
// Each code point mapped to its simple lower-case form; text that is not
// well-formed UTF-8 is decoded lossily first.
std::string lower_text(std::string_view utf8);
// The same lower-cased text as code points, for callers that count and index
// characters; replaces `out`, whose storage is reused.
void lower_code_points(std::string_view utf8, std::u32string& out);
// The simple lower-case form of one code point.
char32_t lower_code_point(char32_t c);
// Without ASCII white space (" \t\n\r\f\v") at both ends.
std::string_view trim_white_space(std::string_view text);
// The Unicode White_Space set (what splits words in names).
bool is_white_space(char32_t c);
// `utf8` without white space of that set at either end.
std::string_view strip_white_space(std::string_view utf8);

}  // namespace vardant
