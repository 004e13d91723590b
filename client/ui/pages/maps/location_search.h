#pragma once
// The location search of the map views and the nearest teleporters of a
// location. Pure; the records are the planet's merged list (a JSON array),
// and results point into it, so they live as long as that list.
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/json.h"

namespace vardant::ui::maps {

struct LocationRanking {
    // Best first, at most MAX_SEARCH_RESULTS; equal scores keep loaded order.
    std::vector<const Json*> results;
    // Of the results that have an integer `Id`.
    std::set<int64_t> ids;
};

// The best of the name's, the mob display name's and 0.4 x the type's
// `fuzzy_score`; the text is stripped of white space first, and an empty
// text finds nothing.
LocationRanking rank_locations(const Json& locations, std::string_view text);
// The score one record gets for a stripped, non-empty query.
int location_score(const Json& record, std::string_view query);

// Plane distance in game metres over `Longitude` and `Latitude` (absent
// counts 0); altitude is ignored.
double distance_meters(const Json& a_coords, const Json& b_coords);

// The nearest `count` teleporters (with coordinates) to `loc`, nearest first,
// ties in list order; none when `loc` has no coordinates.
std::vector<std::pair<const Json*, double>> closest_teleporters(const Json& loc, const Json& all_locations,
                                                                size_t count = 3);

}  // namespace vardant::ui::maps
