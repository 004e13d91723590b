#pragma once
// A reader's skill reading with the fields the scan overlays show.
#include <string>

#include "client/ocr/scan_records.h"

namespace vardant::test {

inline ocr::SkillReading scan_reading(std::string name, double points, bool mismatch = false,
                                      double estimated = 0.0, std::string rank = "Skilled") {
    ocr::SkillReading r;
    r.skill_name = std::move(name);
    r.rank = std::move(rank);
    r.current_points = points;
    r.estimated_points = estimated;
    r.is_mismatch = mismatch;
    return r;
}

}  // namespace vardant::test
