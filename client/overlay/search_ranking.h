#pragma once
// The ranking of the in-game search bar's hits: the title bar's
// (ui::rank_by_name), an exact name first, each hit a copy with its `_score`.
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::overlay {

std::vector<Json> rank_search_hits(const Json& hits, std::string_view query);

}  // namespace vardant::overlay
