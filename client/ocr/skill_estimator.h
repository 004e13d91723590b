#pragma once
// The point estimate of a reading from its rank and rank bar.
#include "client/ocr/rank_verifier.h"
#include "client/ocr/scan_records.h"

#include <vector>

namespace vardant::ocr {

// Read points farther than this from the estimate are a mismatch.
inline constexpr double VALIDATION_ABS_TOLERANCE = 7;
// From this threshold on, the rank bar says nothing about the points.
inline constexpr std::int64_t RANK_BAR_EMPTY_THRESHOLD = 10000;

// Fills rank_threshold, estimated_points and is_mismatch of the reading from
// the rank list (ascending by threshold); leaves them alone when the rank is
// empty or unknown.
void enrich_skill_reading(SkillReading& reading, const std::vector<RankRecord>& ranks);

}  // namespace vardant::ocr
