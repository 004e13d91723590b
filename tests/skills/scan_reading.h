#pragma once
// Reader records for the scan overlays: a skill reading with the fields they
// show, and the regions of one Skills-window page.
#include <string>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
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

// Every region kind the highlight outlines, for a table at (300, 250) of
// 700 x 340 with rows of 28 px.
inline Json scan_page_regions() {
    return Json{
        {"window", {280, 160, 900, 560}},
        {"table", {300, 250, 700, 340}},
        {"total", {300, 610, 400, 30}},
        {"indicator", {1020, 250, 20, 340}},
        {"columns",
         {{"name", {310, 220, 260, 24}}, {"rank", {580, 220, 140, 24}}, {"points", {880, 220, 110, 24}}}},
        {"templates", {{"header", {300, 190, 700, 24}}}},
        {"col_screen", {{"name", {310, 570}}, {"rank", {580, 720}}, {"points", {880, 990}}}},
        {"bars", {{"rank_bar", {730, 860}}, {"points_bar", {880, 990}}}},
        {"row_height", 28},
        {"text_split", 0.7},
    };
}

}  // namespace vardant::test
