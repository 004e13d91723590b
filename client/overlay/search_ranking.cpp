#include "client/overlay/search_ranking.h"

#include <algorithm>
#include <string>

#include "client/core/unicode_text.h"
#include "client/overlay/entity_reference.h"
#include "client/ui/fuzzy_line_edit.h"

namespace vardant::overlay {

std::vector<Json> rank_search_hits(const Json& hits, std::string_view query) {
    struct Ranked {
        Json hit;
        int score;
        size_t name_length;
    };
    std::vector<Ranked> ranked;
    if (!hits.is_array()) return {};
    for (const auto& hit : hits) {
        const std::string name = ref_name(hit);
        if (name.empty()) continue;
        const int score = ui::score_search(name, query);
        if (score <= 0) continue;
        Json copy = hit;
        copy["_score"] = score;
        ranked.push_back({std::move(copy), score, count_code_points(name)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.name_length < b.name_length;
    });
    std::vector<Json> result;
    result.reserve(ranked.size());
    for (auto& entry : ranked) result.push_back(std::move(entry.hit));
    return result;
}

}  // namespace vardant::overlay
