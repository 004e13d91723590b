#pragma once
// What the hunt page's files share: reading payload members with their
// defaults, the locale-free figures and the read-only tables. GUI thread only.
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "client/core/json.h"
#include "client/ui/utf8_text.h"

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace vardant::ui::hunt_cells {

// A numeric member; `fallback` when missing or not a number.
double number(const Json& record, const char* key, double fallback = 0.0);
// A text member; `fallback` when missing or not a string.
QString text(const Json& record, const char* key, const QString& fallback);
// The text, or `fallback` when there is none.
QString text(const std::optional<std::string>& value, const QString& fallback);
// format_fixed as a QString.
QString fixed(double value, int decimals);
// `value` with `decimals` when above 0, else "-".
QString fixed_or_dash(double value, int decimals);
// format_fixed(x, 1) + "%".
QString percent(double value);

// Read-only, whole rows selected, no vertical header; `stretch` stretches.
QTableWidget* make_table(const QStringList& headers, int stretch, QWidget* parent);
// At least `rows` rows high beside the header, so that a squeezed page
// scrolls instead of cutting the rows.
void show_rows(QTableWidget* table, int rows);
// A plain item in `color` when given.
QTableWidgetItem* cell(const QString& text, const QColor& color = QColor());
// Appends one row of cells.
void append_row(QTableWidget* table, const QStringList& cells, const QColor& color = QColor());

}  // namespace vardant::ui::hunt_cells
