/*
 * Estimates a reading's points by placing the rank bar's percentage between the threshold of its
 * rank and that of the next, then compares the estimate with the points read.
 */
#include "client/ocr/skill_estimator.h"

#include "client/core/unicode_text.h"
#include "client/ocr/text_utils.h"

#include <cmath>

namespace vardant::ocr {

void enrich_skill_reading(SkillReading& reading, const std::vector<RankRecord>& ranks) {
    if (ranks.empty() || reading.rank.empty()) return;
    const std::string wanted = lower_utf8(trim_white_space(reading.rank));
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (lower_utf8(ranks[i].name) != wanted) continue;
        const std::int64_t threshold = ranks[i].threshold;
        // The last rank has no successor, so its estimate is the bare threshold.
        const std::int64_t next = i + 1 < ranks.size() ? ranks[i + 1].threshold : threshold;
        reading.rank_threshold = threshold;
        // Returns without touching is_mismatch.
        if (threshold >= RANK_BAR_EMPTY_THRESHOLD) {
            reading.estimated_points = static_cast<double>(threshold);
            return;
        }
        // Thresholds 100 and 200 with a bar of 45 give 145; 150 read points pass, 153 are a
        // mismatch.
        reading.estimated_points =
            next > threshold ? static_cast<double>(threshold) +
                                   static_cast<double>(next - threshold) * reading.rank_bar_percent / 100.0
                             : static_cast<double>(threshold);
        reading.is_mismatch =
            std::abs(reading.estimated_points - reading.current_points) > VALIDATION_ABS_TOLERANCE;
        return;
    }
}

}  // namespace vardant::ocr
