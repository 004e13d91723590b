#include "client/ui/widgets/fuzzy_score.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/core/unicode_text.h"

namespace vardant::ui {

namespace {

bool starts_with(const std::u32string& text, const std::u32string& prefix, size_t at = 0) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Spread of the matched positions, or nothing when it exceeds twice the
// query's length.
bool compact_enough(const std::vector<size_t>& positions, size_t query_length, size_t& spread) {
    spread = positions.size() > 1 ? positions.back() - positions.front() : 0;
    return spread <= 2 * query_length;
}

}  // namespace

int fuzzy_score(std::string_view name, std::string_view query) {
    if (name.empty() || query.empty()) return 0;
    // Reused per thread: the ranking scores tens of thousands of names per query.
    thread_local std::u32string n;
    thread_local std::u32string q;
    thread_local std::vector<size_t> positions;
    lower_code_points(name, n);
    lower_code_points(query, q);
    if (n == q) return 1000;
    if (starts_with(n, q)) return 900;

    int word_index = 0;
    for (size_t at = 0; at < n.size();) {
        while (at < n.size() && is_white_space(n[at])) ++at;
        if (at == n.size()) break;
        if (starts_with(n, q, at)) return 800 - 5 * word_index;
        while (at < n.size() && !is_white_space(n[at])) ++at;
        ++word_index;
    }

    if (const size_t p = n.find(q); p != std::u32string::npos) {
        return 700 - static_cast<int>(std::min<size_t>(p, 50));
    }
    if (q.size() < 4) return 0;

    size_t qi = 0;
    int score = 0;
    int run = 0;
    positions.clear();
    for (size_t i = 0; i < n.size(); ++i) {
        if (qi < q.size() && n[i] == q[qi]) {
            positions.push_back(i);
            ++qi;
            run += 10;
            score += run;
            if (i == 0 || n[i - 1] == U' ' || n[i - 1] == U'-' || n[i - 1] == U'_') score += 30;
        } else {
            run = 0;
        }
    }
    size_t spread = 0;
    if (qi == q.size()) {
        if (!compact_enough(positions, q.size(), spread)) return 0;
        return 300 + score + std::max(0, 50 - static_cast<int>(spread));
    }
    // Computed in floating point like the ratio it is: 19 of 20 characters
    // gives exactly the 0.95 the rule names.
    const double ratio = static_cast<double>(qi) / static_cast<double>(q.size());
    if (ratio >= 0.95 && q.size() >= 5 && compact_enough(positions, q.size(), spread)) {
        return 100 + static_cast<int>(std::floor(score * ratio));
    }
    return 0;
}

}  // namespace vardant::ui
