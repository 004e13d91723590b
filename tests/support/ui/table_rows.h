#pragma once
// Seeded rows for FancyTable: the demo, the benchmark and the large tests
// share them. Row i holds n = i, name "Item i" (the main column), value i / 4
// as a real (null on every 7th row, "-" on every 11th), kind (one of three
// texts), flag (a boolean), then text and number columns up to the requested
// count. The same seed gives the same rows.
#include <vector>

#include "client/ui/widgets/fancy_column.h"

namespace vardant::test {

struct TableRows {
    ui::FancyItems items;
    std::vector<ui::ColumnDef> columns;  // exactly the requested count
};

TableRows generate_table_items(int rows, int cols, unsigned seed = 1);

}  // namespace vardant::test
