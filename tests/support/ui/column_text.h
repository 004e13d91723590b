#pragma once
// Where a table's text begins on screen: the first column's header text and
// the text of its first cell, read from the painted view. A table whose
// header and cells are styled apart shows it as two different offsets.
#include <optional>

class QAbstractItemView;

namespace vardant::test {

struct ColumnTextStarts {
    int header = 0;  // x of the header's leftmost text pixel, in the view's coordinates
    int cell = 0;    // the same for the cell of row 0
};

// Nothing when the view has no header, no row, or either draws no text.
// Text is any pixel much lighter than the darkest of its area (light on dark).
std::optional<ColumnTextStarts> column_text_starts(QAbstractItemView& view, int column = 0);

}  // namespace vardant::test
