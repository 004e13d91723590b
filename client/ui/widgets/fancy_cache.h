#pragma once
// The cell cache of FancyTable: every cell's raw value and display text,
// computed once so that sorting, filtering and scrolling never call a
// column's functions again. Building it touches no widget and may run on any
// thread while the items and the column functions stay unchanged.
#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/ui/widgets/fancy_column.h"

namespace vardant::ui {

// The cells of a cache, row after row, every row with the same columns, in a
// compact form: a raw number or flag sits in the cell, a raw text and a
// display text are slices of one UTF-8 buffer (a display text that is its raw
// text is kept once); only arrays and objects stay JSON. A table of a hundred
// thousand rows costs a few large blocks instead of several small ones per
// cell.
class FancyCacheRows {
public:
    FancyCacheRows() = default;
    explicit FancyCacheRows(size_t columns) : columns_(columns) {}

    size_t size() const { return columns_ == 0 ? 0 : cells_.size() / columns_; }
    bool empty() const { return size() == 0; }
    size_t columns() const { return columns_; }

    // Building: `columns()` cells per row, rows in item order; `display` is
    // UTF-8. Throws std::length_error past 256 MiB of display text in one
    // cell or 4 GiB of text in all.
    void reserve(size_t rows);
    void append(const Json& raw, std::string_view display);
    // Gives back the room reserved and not filled.
    void shrink_to_fit();

    // A copy of the raw value; null beyond the columns.
    Json raw(size_t row, size_t column) const;
    // The raw value as a number, for a number or a boolean.
    std::optional<double> number(size_t row, size_t column) const;
    // Empty beyond the columns.
    QString display(size_t row, size_t column) const;
    // The same in UTF-8, valid while the cache lives.
    std::string_view display_utf8(size_t row, size_t column) const;

    // Bytes held, the buffers' reserved room included (an array or object
    // kept as JSON by its handle only).
    size_t memory_bytes() const;

private:
    enum class Kind : uint8_t { Null, False, True, Integer, Unsigned, Real, Text, Other };
    struct Cell {
        // The number's bits, the text's offset (high half) and size, or the
        // index into others_.
        uint64_t value = 0;
        uint32_t display_offset = 0;
        uint32_t display_size : 28 = 0;
        uint32_t kind : 4 = 0;
    };
    const Cell* cell(size_t row, size_t column) const;

    size_t columns_ = 0;
    std::vector<Cell> cells_;
    std::string texts_;
    std::vector<Json> others_;
};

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
