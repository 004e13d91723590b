#pragma once
// The one fuzzy name score of every search in the client (title bar, in-game
// search bar, the loadout editor's suggestions). It reproduces the ranking of
// the web service's own site search, so results keep the site's order.
//
// Higher is better; 0 or less means no match (a very long name that starts
// with the query can go below 0). Both texts are compared after Unicode
// lower-casing; lengths and positions count code points, and white space is
// Unicode's White_Space set. Pure functions, safe from any thread.
#include <string>
#include <string_view>
#include <vector>

class QString;

namespace vardant::ui {

// The loadout editor's suggestion field shows at most this many names.
inline constexpr int MAX_SUGGESTIONS = 15;

int score_search(std::string_view name, std::string_view query);
int score_search(const QString& name, const QString& query);

// The word-level parts of the score, on lower-cased text.
int _score_word_pair(std::u32string_view name_word, std::u32string_view query_word);
int _score_multi_word(std::u32string_view lower_name, const std::vector<std::u32string_view>& query_words);

}  // namespace vardant::ui
