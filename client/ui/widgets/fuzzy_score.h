#pragma once
// The name score of the location search and of the calculator's item search:
// how well one name matches what the user typed, 0 meaning no match. It
// ranks exact names, prefixes, word starts and substrings above loose
// in-order matches of longer queries. Not the title bar's `score_search`.
// Letter case is ignored per code point; positions and lengths count code
// points. Pure and safe on any thread.
#include <string_view>

namespace vardant::ui {

int fuzzy_score(std::string_view name, std::string_view query);

// The Unicode White_Space set (what splits words here).
bool is_white_space(char32_t c);
// `utf8` without white space of that set at either end.
std::string_view strip_white_space(std::string_view utf8);

}  // namespace vardant::ui
