#pragma once
// Column widths and alignments of FancyTable, measured from the cache without
// widgets: the caller passes the advance of the letter "x" in the table's font.
#include <Qt>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/widgets/fancy_cache.h"
#include "client/ui/widgets/fancy_column.h"

namespace vardant::ui {

inline constexpr int COLUMN_WIDTH_PADDING = 38;
inline constexpr int MIN_COLUMN_WIDTH = 50;
inline constexpr int MIN_MAIN_COLUMN_WIDTH = 150;
// The width of a column that a list of widths does not reach.
inline constexpr int MISSING_COLUMN_WIDTH = 50;
// Automatic widths look at no more rows and characters than these.
inline constexpr int WIDTH_SAMPLE_ROWS = 200;
inline constexpr int WIDTH_MAX_CHARACTERS = 40;
inline constexpr int WIDTH_MIN_CHARACTERS = 4;

struct ColumnLayout {
    std::vector<int> widths;
    std::vector<Qt::Alignment> alignments;  // horizontal part only
};

// The integer of "<integer>px"; nothing for any other text.
std::optional<int> fixed_column_width(const std::optional<std::string>& width);

// Widths from the fixed width or the measured characters of the header and
// the first 200 cache rows (item order; each column's cell as
// fancy_cell_index picks it), then widened to the minimums; an automatic
// alignment is right for numeric columns. One entry per column.
ColumnLayout measure_columns(const std::vector<ColumnDef>& columns, const FancyCacheRows& rows,
                             const std::vector<bool>& numeric, int x_advance,
                             const std::vector<size_t>& cells = {});

// The first main column takes up (viewport − sum of widths), never going
// below its minimum; nothing changes without a main column or a viewport.
void expand_main_column(std::vector<int>& widths, const std::vector<ColumnDef>& columns, int viewport_width);

}  // namespace vardant::ui
