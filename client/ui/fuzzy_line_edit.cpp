/*
 * Scores names against a query and ranks records by the result. score_search lowers both texts
 * into per-thread buffers; score_lowered then tries ever looser matches, from equality through
 * prefix, word start, substring and separate words to scattered characters, and returns at the
 * first that fits. search_rank reads the texts score_search left in the buffers, so no other
 * scoring may come between the two on that thread. rank_by_name sorts its records by these ranks.
 */
#include "client/ui/fuzzy_line_edit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QChar>
#include <QString>

#include "client/core/unicode_text.h"

namespace vardant::ui {

namespace {

using Text = std::u32string_view;

bool is_space(char32_t c) { return QChar::isSpace(c); }

// The pieces of `text` between runs of separators, empty pieces dropped, into
// `words` (replaced).
template <typename IsSeparator>
void split(Text text, IsSeparator is_separator, std::vector<Text>& words) {
    words.clear();
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The index runs one past the end, which acts as a closing separator, so the last piece is
        // stored too.
        if (i < text.size() && !is_separator(text[i])) continue;
        if (i > start) words.push_back(text.substr(start, i - start));
        start = i + 1;
    }
}

// Lists are ranked by scoring every name against one query, so the query's
// lowered form and words are kept per thread, and so is the storage of the
// name's lowered form and words: a ranking then allocates nothing per name.
struct Scratch {
    std::string query;
    std::u32string lowered_query;
    // This view and query_words point into lowered_query, so they must be rebuilt whenever that
    // string changes.
    Text trimmed_query;
    std::vector<Text> query_words;
    std::u32string name;
    std::vector<Text> name_words;
    std::vector<bool> used;
};

Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

Text trim(Text text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && is_space(text[first])) ++first;
    while (last > first && is_space(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// True when every character of `query` appears in `text` in order, each at
// its first possible place after the previous one.
bool is_subsequence(Text query, Text text) {
    size_t k = 0;
    for (size_t i = 0; i < text.size() && k < query.size(); ++i) {
        if (text[i] == query[k]) ++k;
    }
    return k == query.size();
}

int signed_size(Text text) { return static_cast<int>(text.size()); }

// The last scoring steps: every query character at its first possible place,
// with runs and word starts rewarded and wide spreads refused.
int score_subsequence(Text n, Text q) {
    size_t k = 0;
    int total = 0;
    int run = 0;
    int first = -1;
    int last = -1;
    for (size_t i = 0; i < n.size(); ++i) {
        if (k < q.size() && n[i] == q[k]) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++k;
            // Adjacent hits earn 10, 20, 30 and so on. For "swrd" in "sword", s gives 10 plus 30
            // for the word start, w 20, r 10 after the gap and d 20, a total of 90; with a spread
            // of 4 the result is 300 + 90 + 46 = 436.
            run += 10;
            total += run;
            if (i == 0 || n[i - 1] == U' ' || n[i - 1] == U'-' || n[i - 1] == U'_') total += 30;
        } else {
            run = 0;
        }
    }
    const int spread = k == 0 ? 0 : last - first;
    const int q_length = signed_size(q);
    if (k == q.size()) return spread > 2 * q_length ? 0 : 300 + total + std::max(0, 50 - spread);
    // k stops at the first query character not found, so what is missing is the query's tail. One
    // missing character passes only from 20 characters up, as 19 / 20 is 0.95.
    const double ratio = static_cast<double>(k) / q_length;
    if (ratio >= 0.95 && q_length >= 5 && spread <= 2 * q_length) {
        return 100 + static_cast<int>(std::trunc(total * ratio));
    }
    return 0;
}

// Index of the first word of `n` (split at white space) starting with `q`.
std::optional<int> first_word_starting_with(Text n, Text q) {
    int index = 0;
    for (size_t i = 0; i < n.size();) {
        while (i < n.size() && is_space(n[i])) ++i;
        if (i == n.size()) break;
        size_t end = i;
        while (end < n.size() && !is_space(n[end])) ++end;
        if (n.substr(i, end - i).starts_with(q)) return index;
        ++index;
        i = end;
    }
    return std::nullopt;
}

int score_lowered(Text n, Text q, const std::vector<Text>& query_words) {
    if (n == q) return 1000;
    const int n_length = signed_size(n);
    if (n.starts_with(q)) return 900 - n_length;
    // For "fire" in "sword of fire" the word index is 2 and the length 13, giving 800 - 10 - 13 =
    // 777. A query with inner white space never matches here, because a word holds none.
    if (const auto word = first_word_starting_with(n, q)) return 800 - 5 * *word - n_length;
    if (const size_t p = n.find(q); p != Text::npos) {
        return 700 - std::min(static_cast<int>(p), 50) - n_length;
    }
    if (query_words.size() > 1) {
        if (const int multi = score_multi_word(n, query_words); multi > 0) return multi;
    }
    if (q.size() < 4) return 0;
    return score_subsequence(n, q);
}

}  // namespace

// A prefix gives 70 to 84, below equality and above a plain substring: "swords" for "sword" is one
// character longer and gives 84.
int score_word_pair(Text name_word, Text query_word) {
    if (name_word == query_word) return 100;
    if (name_word.starts_with(query_word)) {
        const int difference = signed_size(name_word) - signed_size(query_word);
        return 85 - std::min(difference, 15);
    }
    if (name_word.find(query_word) != Text::npos) return 60;
    if (query_word.size() >= 3 && is_subsequence(query_word, name_word)) return 30;
    return 0;
}

int score_multi_word(Text lower_name, const std::vector<Text>& query_words) {
    if (query_words.empty()) return 0;
    Scratch& buffers = scratch();
    std::vector<Text>& name_words = buffers.name_words;
    split(
        lower_name, [](char32_t c) { return c == U',' || is_space(c); }, name_words);
    std::vector<bool>& used = buffers.used;
    used.assign(name_words.size(), false);
    int total = 0;
    size_t matched = 0;
    // Query words choose in order, each taking its best free name word, the earlier one on a tie.
    // A name word once taken is lost to later query words, even if it suits them better.
    for (const Text query_word : query_words) {
        int best = 0;
        size_t best_index = 0;
        for (size_t i = 0; i < name_words.size(); ++i) {
            if (used[i]) continue;
            const int score = score_word_pair(name_words[i], query_word);
            if (score > best) {
                best = score;
                best_index = i;
            }
        }
        if (best <= 0) continue;
        used[best_index] = true;
        total += best;
        ++matched;
    }
    const double word_count = static_cast<double>(query_words.size());
    if (matched == 0 || matched / word_count < 0.5) return 0;
    // Unmatched words still count in the divisor and lower the average. For "red long" against
    // "long red sword" both words give 100, so the average is 100 and the score 550 + 150 + 50 - 7
    // = 743.
    const double average = total / word_count;
    const double score = 550.0 + 1.5 * average + (matched == query_words.size() ? 50.0 : 0.0) -
                         std::min(0.5 * signed_size(lower_name), 30.0);
    // The default rounding mode takes ties to the even neighbour.
    return static_cast<int>(std::nearbyint(score));
}

int score_search(std::string_view name, std::string_view query) {
    if (name.empty() || query.empty()) return 0;
    Scratch& buffers = scratch();
    if (buffers.query != query) {
        buffers.query.assign(query);
        lower_code_points(query, buffers.lowered_query);
        buffers.trimmed_query = trim(buffers.lowered_query);
        split(buffers.trimmed_query, is_space, buffers.query_words);
    }
    // An empty query would be a prefix of every name, so a query of white space alone must stop
    // here.
    if (buffers.trimmed_query.empty()) return 0;
    lower_code_points(name, buffers.name);
    return score_lowered(buffers.name, buffers.trimmed_query, buffers.query_words);
}

int score_search(const QString& name, const QString& query) {
    return score_search(name.toStdString(), query.toStdString());
}

// After an early return the buffer may still hold an earlier name; the score is then 0, so testing
// it first keeps that stale name out of the result.
SearchRank search_rank(std::string_view name, std::string_view query, std::size_t length) {
    const int score = score_search(name, query);
    // Only an exact name or a long near miss reaches 1000; the lowered texts
    // that score_search left behind tell the two apart.
    const Scratch& buffers = scratch();
    return SearchRank{score == 1000 && buffers.name == buffers.trimmed_query, score, length};
}

bool is_exact_name(std::string_view name, std::string_view query) {
    return search_rank(name, query, 0).exact;
}

bool ranks_before(const SearchRank& a, const SearchRank& b) {
    if (a.exact != b.exact) return a.exact;
    if (a.score != b.score) return a.score > b.score;
    return a.length < b.length;
}

Json rank_by_name(const Json& records, std::string_view query) {
    struct Ranked {
        SearchRank rank;
        // Points into records, so only the kept entries are copied, and only after sorting.
        const Json* record;
    };
    std::vector<Ranked> kept;
    if (records.is_array()) {
        for (const Json& record : records) {
            if (!record.is_object()) continue;
            const std::string name = string_member(record, "Name");
            const SearchRank rank = search_rank(name, query, count_code_points(name));
            // A name of 900 or more characters that merely starts with the query scores 0 or less
            // and is dropped here.
            if (rank.score > 0) kept.push_back(Ranked{rank, &record});
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Ranked& a, const Ranked& b) { return ranks_before(a.rank, b.rank); });
    Json list = Json::array();
    for (const Ranked& entry : kept) {
        Json copy = *entry.record;
        copy["_score"] = entry.rank.score;
        list.push_back(std::move(copy));
    }
    return list;
}

}  // namespace vardant::ui
