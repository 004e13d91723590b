#pragma once
// Where the parts of the Skills panel lie in a game capture, for one panel
// position: what the scan loop works out once the panel is found and the page
// reading cuts from each capture.
#include "client/ocr/panel_regions.h"

#include <opencv2/core/types.hpp>

namespace vardant::ocr {

// One panel position; "l" values are local to the panel's top-left corner.
struct ScanLayout {
    cv::Rect window_bounds;
    int panel_ix = 0;
    int panel_iy = 0;
    int ww = 0;
    int wh = 0;
    ColumnRanges col_ranges;
    int table_lx = 0, table_ly = 0, table_lw = 0, table_lh = 0;
    int table_sx = 0, table_sy = 0;
    int pag_lx = 0, pag_ly = 0, pag_lw = 0, pag_lh = 0;
    int total_lx = 0, total_ly = 0, total_lw = 0, total_lh = 0;
    int indicator_lx = 0, indicator_ly = 0, indicator_lw = 0, indicator_lh = 0;
    int row_height = 0;

    // The table crop and the pagination line in the game capture.
    cv::Rect table_rect() const { return {panel_ix + table_lx, panel_iy + table_ly, table_lw, table_lh}; }
    cv::Rect pagination_rect() const { return {panel_ix + pag_lx, panel_iy + pag_ly, pag_lw, pag_lh}; }
};

}  // namespace vardant::ocr
