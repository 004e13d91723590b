#pragma once
// Columns sized to their contents, on lists that may hold many thousand rows.

namespace vardant::ui {

// The rows a column sized to its contents measures: the shown ones and those
// around them up to this many (for a header's setResizeContentsPrecision).
// Measuring a cell lays out its text through the style sheet, and a list's
// columns are fitted again at every showing and change of its rows or
// geometry: Qt's 1,000 rows held the window a tenth to a third of a second
// on a list of many thousand rows.
inline constexpr int FITTED_ROWS = 100;

}  // namespace vardant::ui
