#pragma once
// The ranking of the in-game search bar's hits: those whose Name matches the
// query at all, best first, shorter names first at equal scores, each a copy
// with its `_score`. Ties beyond that keep the service's order.
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::overlay {

std::vector<Json> rank_search_hits(const Json& hits, std::string_view query);

}  // namespace vardant::overlay
