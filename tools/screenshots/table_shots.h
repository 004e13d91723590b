#pragma once
// The table widget's shots: generated rows in a FancyTable, and the column
// chooser. Neither needs the main window or the fake service.
#include <QImage>

namespace vardant::tools {

// A 1300×800 host with 2,000 generated rows, sorted by n descending, with
// the filter ">1000" on n.
QImage fancy_table_shot();
// The column chooser over the generated columns, six of them selected.
QImage column_dialog_shot();

}  // namespace vardant::tools
