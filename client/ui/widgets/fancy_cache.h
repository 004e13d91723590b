#pragma once
// The cell cache of FancyTable: every cell's raw value and display text,
// computed once so that sorting, filtering and scrolling never call a
// column's functions again. Building it touches no widget and may run on any
// thread while the items and the column functions stay unchanged.
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "client/core/json.h"
#include "client/ui/widgets/fancy_column.h"

namespace vardant::ui {

struct FancyCell {
    Json raw;
    QString display;
};

// One row per item in item order, one cell per column in column order.
using FancyCacheRows = std::vector<std::vector<FancyCell>>;

// Which cell of a cache row each shown column reads: `cells[column]`, or the
// column's own position when `cells` is empty. A view showing some of the
// columns a cache was built for reads that cache through it, without a copy.
inline size_t fancy_cell_index(const std::vector<size_t>& cells, size_t column) {
    return column < cells.size() ? cells[column] : column;
}

struct FancyCache {
    std::shared_ptr<const FancyCacheRows> rows;
    // Per column: its first non-null raw value is a number (a boolean counts).
    std::vector<bool> numeric;
};

// The items of a FancyItems; an empty array for none or a non-array.
const Json& fancy_item_list(const FancyItems& items);

// The raw value: get_value(item), else the item's value under the column's
// key, null when absent.
Json fancy_raw_value(const Json& item, const ColumnDef& column);
// The display text: the text form of format(raw) when the column formats,
// else of raw (empty for null).
QString fancy_display_text(const Json& raw, const ColumnDef& column);

FancyCache build_fancy_cache(const FancyItems& items, const std::vector<ColumnDef>& columns);

}  // namespace vardant::ui
