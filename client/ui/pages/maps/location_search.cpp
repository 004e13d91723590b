/*
 * Scores the records of a planet's location list against a typed query and finds the teleporters
 * nearest to a record. Both searches walk the JSON array once and return pointers into it, so no
 * record is copied. Ranking goes through score_with, which rank_locations and location_score
 * share, so a single record gets the same score as it does in a full ranking. The teleporter
 * search keeps a short sorted list while it walks instead of sorting every distance.
 */
#include "client/ui/pages/maps/location_search.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/widgets/fuzzy_score.h"
#include "client/ui/widgets/location_record.h"

namespace vardant::ui::maps {

namespace {

// `Properties.Coordinates` when it is a non-empty object.
const Json* coordinates_of(const Json& record) {
    const Json* properties = find_member(record, "Properties");
    const Json* coordinates = properties != nullptr ? find_member(*properties, "Coordinates") : nullptr;
    if (coordinates == nullptr || !coordinates->is_object() || coordinates->empty()) return nullptr;
    return coordinates;
}

std::string_view type_of(const Json& record) {
    const Json* properties = find_member(record, "Properties");
    return properties != nullptr ? string_member_view(*properties, "Type") : std::string_view();
}

// A planet has a handful of types: each is scored once per query.
class TypeScores {
public:
    explicit TypeScores(std::string_view query) : query_(query) {}
    int operator()(std::string_view type) {
        for (const auto& [known, score] : scores_) {
            if (known == type) return score;
        }
        // Two fifths of the type's score, cut to a whole number: 90 gives 180 / 5 = 36, and 2
        // gives 4 / 5 = 0, which is no match.
        const int score = 2 * fuzzy_score(type, query_) / 5;
        scores_.emplace_back(type, score);
        return score;
    }

private:
    std::string_view query_;
    // The types are views, not copies, so the scorer must not outlive the records or the query.
    std::vector<std::pair<std::string_view, int>> scores_;
};

int score_with(const Json& record, std::string_view query, TypeScores& types) {
    return std::max({fuzzy_score(string_member_view(record, "Name"), query),
                     fuzzy_score(string_member_view(record, "_mob_display_name"), query),
                     types(type_of(record))});
}

}  // namespace

int location_score(const Json& record, std::string_view query) {
    TypeScores types(query);
    return score_with(record, query, types);
}

LocationRanking rank_locations(const Json& locations, std::string_view text) {
    LocationRanking ranking;
    const std::string_view query = strip_white_space(text);
    if (query.empty() || !locations.is_array()) return ranking;
    std::vector<std::pair<int, const Json*>> scored;
    TypeScores types(query);
    for (const Json& record : locations) {
        const int score = score_with(record, query, types);
        if (score > 0) scored.emplace_back(score, &record);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Cut only after the sort, so that a good match late in the list isn't lost.
    if (scored.size() > MAX_SEARCH_RESULTS) scored.resize(MAX_SEARCH_RESULTS);
    for (const auto& [score, record] : scored) {
        ranking.results.push_back(record);
        // Records without an id stay in results but add nothing here, and a shared id is held
        // once, so ids can be smaller than results.
        if (const auto id = location_id(*record)) ranking.ids.insert(*id);
    }
    return ranking;
}

namespace {

// A missing longitude or latitude counts as 0.
double distance_from(double lon, double lat, const Json& coords) {
    const double dx = lon - optional_number_member(coords, "Longitude").value_or(0);
    const double dy = lat - optional_number_member(coords, "Latitude").value_or(0);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

double distance_meters(const Json& a_coords, const Json& b_coords) {
    return distance_from(optional_number_member(a_coords, "Longitude").value_or(0),
                         optional_number_member(a_coords, "Latitude").value_or(0), b_coords);
}

std::vector<std::pair<const Json*, double>> closest_teleporters(const Json& loc, const Json& all_locations,
                                                                size_t count) {
    std::vector<std::pair<const Json*, double>> closest;
    const Json* origin = coordinates_of(loc);
    // A count of 0 has to stop here, since the loop below would otherwise call back() on an empty
    // vector.
    if (origin == nullptr || !all_locations.is_array() || count == 0) return closest;
    // Runs on every click over every record of the planet: the origin is read
    // once, no text is copied, and only the nearest `count` are kept in order.
    const double lon = optional_number_member(*origin, "Longitude").value_or(0);
    const double lat = optional_number_member(*origin, "Latitude").value_or(0);
    // One spare place, because the list holds count + 1 entries between the insert and the pop.
    closest.reserve(count + 1);
    for (const Json& record : all_locations) {
        if (type_of(record) != "Teleporter") continue;
        const Json* coordinates = coordinates_of(record);
        if (coordinates == nullptr) continue;
        const double meters = distance_from(lon, lat, *coordinates);
        // A full list turns away a record that is no nearer than its last. With 10, 20 and 30 held
        // and a count of 3, another 30 is skipped, while another 20 goes in after the first and
        // pushes the 30 out.
        if (closest.size() == count && !(meters < closest.back().second)) continue;
        // After every equal distance: ties stay in list order.
        const auto at = std::upper_bound(closest.begin(), closest.end(), meters,
                                         [](double d, const auto& held) { return d < held.second; });
        closest.insert(at, {&record, meters});
        if (closest.size() > count) closest.pop_back();
    }
    return closest;
}

}  // namespace vardant::ui::maps
