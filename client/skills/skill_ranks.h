#pragma once
// Rank thresholds from the data API's rank table, and the rank and progress of
// a point value. Pure.
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/json.h"

namespace vardant::skills {

struct RankThreshold {
    std::string name;
    std::int64_t threshold = 0;  // the points at which the rank begins

    bool operator==(const RankThreshold&) const = default;
};

struct RankProgress {
    std::string rank;
    double progress = 0.0;  // percent, 0..100
};

inline constexpr const char* NO_RANK = "Inexperienced";

// Ascending by threshold, equal thresholds in the answer's order. An object's
// `Table.Rows` of {Name, Skill}, or a list of {name, threshold}; any row that
// does not convert makes the whole list empty.
std::vector<RankThreshold> load_rank_thresholds(const Json& ranks);

// At the last threshold the progress is 100 %, not 0 %.
RankProgress rank_and_progress(double points, const std::vector<RankThreshold>& thresholds);

// The 0..1000 value of a progress bar: the whole part of progress x 10, taken
// after rounding to six places so that binary fractions like 16.999999 read 17.
int progress_bar_value(double progress_percent);
// The whole part of `value` after the same rounding.
double whole_part(double value);

}  // namespace vardant::skills
