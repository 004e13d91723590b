/*
 * Hands the hits to the shared name ranking, then moves the ranked elements out of that local JSON
 * into a vector.
 */
#include "client/overlay/search_ranking.h"

#include "client/ui/fuzzy_line_edit.h"

namespace vardant::overlay {

std::vector<Json> rank_search_hits(const Json& hits, std::string_view query) {
    Json ranked = ui::rank_by_name(hits, query);
    std::vector<Json> result;
    result.reserve(ranked.size());
    for (Json& hit : ranked) result.push_back(std::move(hit));
    return result;
}

}  // namespace vardant::overlay
