/*
 * Supplies the shared pieces of the calculator tables: the styled table, its read-only cells, the
 * spin box for a markup and the labels for sums and hints. A caller makes a table, fills most
 * cells with calculator_cell() items and puts a spin box in the cell that takes input.
 * show_markup() writes a value into such a box without raising its change signal.
 * calculator_row_texts() reads the whole table back as text, taking the spin box wherever a cell
 * has no item.
 */
#include "client/ui/pages/wiki/calculator_table.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

namespace vardant::ui {

// Column sizing has an order: stretch wins over fixed, fixed columns get 120 px, and the others
// fit their contents. A stretch index outside the headers, such as -1, leaves no column to take up
// spare width. The table has no parent, so the caller must place it.
QTableWidget* make_calculator_table(const QStringList& headers, int rows, int stretch,
                                    std::initializer_list<int> fixed) {
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setMouseTracking(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(TABLE_ROW_HEIGHT);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With no horizontal bar, whatever does not fit the width is cut off, so one column should be
    // the stretching one.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table->horizontalHeader();
    header->setHighlightSections(false);
    for (int column = 0; column < headers.size(); ++column) {
        if (column == stretch) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else if (std::find(fixed.begin(), fixed.end(), column) != fixed.end()) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            table->setColumnWidth(column, 120);
        } else {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    // One row height for the header, one per row and 4 px extra: five rows take six row heights
    // plus 4. Beyond TABLE_MAX_HEIGHT the table stops growing and scrolls vertically.
    table->setFixedHeight(std::min(TABLE_ROW_HEIGHT + TABLE_ROW_HEIGHT * rows + 4, TABLE_MAX_HEIGHT));
    // The hover rule colours the left border that the plain item rule already reserves as
    // transparent, so the text does not shift under the mouse.
    table->setStyleSheet(
        QStringLiteral(
            "QTableWidget { background: %1; alternate-background-color: %2; border: 1px solid %3;"
            " border-radius: 6px; color: %4; font-size: 13px; }"
            "QTableWidget::item { padding: 4px 10px; border-bottom: 1px solid %3;"
            " border-left: 2px solid transparent; }"
            "QTableWidget::item:hover { border-left: 2px solid %5; background: rgba(96, 176, 255, 38); }"
            "QHeaderView::section { background: %6; color: %7; font-size: 11px; font-weight: 600;"
            " padding: 6px 10px; border: none; border-right: 1px solid %3; border-bottom: 1px solid %3; }")
            .arg(theme::SECONDARY, theme::PRIMARY, theme::BORDER, theme::TEXT, theme::ACCENT, theme::HOVER,
                 theme::TEXT_MUTED));
    return table;
}

QTableWidgetItem* calculator_cell(const QString& text, bool right) {
    auto* item = new QTableWidgetItem(text);
    // Enabled only: the cell is drawn in normal colours but cannot be selected or edited.
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

QDoubleSpinBox* make_markup_spin_box(double value) {
    auto* box = new QDoubleSpinBox;
    // Keeps the decimal point a dot whatever the system locale, both for shown and for typed
    // numbers.
    box->setLocale(QLocale::c());
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral("%"));
    box->setRange(MARKUP_MIN, MARKUP_MAX);
    box->setFixedHeight(TABLE_ROW_HEIGHT - 4);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setStyleSheet(
        QStringLiteral("QDoubleSpinBox { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 3px; padding: 2px 6px; font-size: 12px; }"
                       "QDoubleSpinBox:focus { border-color: %4; }"
                       "QDoubleSpinBox:disabled { color: %5; }"
                       "QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { width: 0; }")
            .arg(theme::PRIMARY, theme::TEXT, theme::BORDER, theme::ACCENT, theme::TEXT_MUTED));
    // Comes after decimals and range are set, because show_markup() compares texts rounded to
    // those decimals and may lower the minimum that setRange() has put in place.
    show_markup(box, value);
    return box;
}

// Shows a markup without emitting valueChanged, so a value set by the program is not taken for
// input by the user.
void show_markup(QDoubleSpinBox* box, double value) {
    // A value below MARKUP_MIN lowers the limit to itself, as setValue() would otherwise raise it
    // to the limit. The next ordinary value brings MARKUP_MIN back. The upper limit is not
    // widened, so larger values are cut to MARKUP_MAX.
    const double minimum = std::min(MARKUP_MIN, value);
    // Left alone while it shows the value, so typing in it is not disturbed.
    if (box->minimum() == minimum && box->value() == box->valueFromText(box->textFromValue(value))) return;
    const QSignalBlocker blocker(box);
    // The minimum goes first, or a low value would still be clamped by the old one.
    box->setMinimum(minimum);
    box->setValue(value);
}

// A null table gives no rows. The result has one entry per row and column, in table order.
std::vector<std::vector<QString>> calculator_row_texts(const QTableWidget* table,
                                                       const std::vector<QDoubleSpinBox*>& boxes) {
    std::vector<std::vector<QString>> rows;
    if (!table) return rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        std::vector<QString> cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            // A cell without an item is taken to hold the spin box of its row, so boxes needs one
            // entry per row, in row order; at() throws if it is too short. The box text includes
            // the suffix, as in "102.00%".
            cells.push_back(item ? item->text() : boxes.at(static_cast<size_t>(row))->text());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Starts at "0.00 PED", so the label reads as an empty sum until the caller sets a figure.
QLabel* summary_value_label(const char* color, int font_px) {
    auto* label = new QLabel(QStringLiteral("0.00 PED"));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(80);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-family: monospace; font-size: %2px; font-weight: 600;"
                       " background: transparent;")
            .arg(color)
            .arg(font_px));
    return label;
}

QLabel* muted_label(const QString& text, int font_px, int weight) {
    auto* label = new QLabel;
    show_plain(label, text);
    // Each arg() call fills the lowest placeholder still open, so colour, size and weight must
    // stay in this order.
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
            .arg(theme::TEXT_MUTED)
            .arg(font_px)
            .arg(weight));
    return label;
}

}  // namespace vardant::ui
