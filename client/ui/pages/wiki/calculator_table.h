#pragma once
// What the wiki's two markup calculators share: the table look, the markup
// spin box and the summary values. GUI thread only.
//
// Spin boxes use the C locale, so the text they show matches format_fixed
// whatever the user's locale is.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace vardant::ui {

inline constexpr int TABLE_ROW_HEIGHT = 32;
inline constexpr int TABLE_MAX_HEIGHT = 400;
inline constexpr double MARKUP_MIN = 100.0;
inline constexpr double MARKUP_MAX = 9999999.99;

// Read-only, no selection, focus or grid, alternating rows. `stretch` takes
// the free width, `fixed` columns are 120 px, the others fit their contents.
// Its height shows every row up to TABLE_MAX_HEIGHT.
QTableWidget* make_calculator_table(const QStringList& headers, int rows, int stretch,
                                    std::initializer_list<int> fixed);

// A plain-text cell, right-aligned and vertically centred when `right`.
QTableWidgetItem* calculator_cell(const QString& text, bool right);

// No step buttons, 2 decimals, the suffix "%", MARKUP_MIN..MARKUP_MAX (the
// minimum drops to a smaller `value`, so the box shows the markup in use).
QDoubleSpinBox* make_markup_spin_box(double value);
// Sets the value without raising a change, lowering the minimum for a
// value below MARKUP_MIN and restoring it otherwise.
void show_markup(QDoubleSpinBox* box, double value);

// The texts of each row, the markup column read from its spin box.
std::vector<std::vector<QString>> calculator_row_texts(const QTableWidget* table,
                                                       const std::vector<QDoubleSpinBox*>& boxes);

// A summary or footer value: monospace, right-aligned, at least 80 px wide.
QLabel* summary_value_label(const char* color, int font_px);
QLabel* muted_label(const QString& text, int font_px, int weight = 400);

}  // namespace vardant::ui
