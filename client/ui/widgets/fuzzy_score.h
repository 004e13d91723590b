#pragma once
// The name score of the location search and of the calculator's item search:
// how well one name matches what the user typed, 0 meaning no match. It
// ranks exact names, prefixes, word starts and substrings above loose
// in-order matches of longer queries. Not the title bar's `score_search`.
// Letter case is ignored per code point; positions and lengths count code
// points. Pure and safe on any thread.
#include <string_view>

#include "client/core/unicode_text.h"

namespace vardant::ui {

int fuzzy_score(std::string_view name, std::string_view query);

}  // namespace vardant::ui
