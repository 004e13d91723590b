#include "client/ui/pages/hunt/hunt_page_cells.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>
#include <nlohmann/json.hpp>

#include "client/core/numbers.h"

namespace vardant::ui::hunt_cells {

double number(const Json& record, const char* key, double fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

QString text(const Json& record, const char* key, const QString& fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? qs(it->get<std::string>()) : fallback;
}

QString text(const std::optional<std::string>& value, const QString& fallback) {
    return value ? qs(*value) : fallback;
}

QString fixed(double value, int decimals) { return qs(format_fixed(value, decimals)); }

QString fixed_or_dash(double value, int decimals) {
    return value > 0 ? fixed(value, decimals) : QStringLiteral("-");
}

QString percent(double value) { return fixed(value, 1) + QLatin1Char('%'); }

QTableWidget* make_table(const QStringList& headers, int stretch, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    // Columns as wide as their headers and figures, so no header is cut.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (stretch >= 0) table->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    return table;
}

void show_rows(QTableWidget* table, int rows) {
    table->ensurePolished();
    table->horizontalHeader()->ensurePolished();
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                            rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth());
}

QTableWidgetItem* cell(const QString& text, const QColor& color) {
    auto* item = new QTableWidgetItem(text);
    if (color.isValid()) item->setForeground(color);
    return item;
}

void append_row(QTableWidget* table, const QStringList& cells, const QColor& color) {
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, cell(cells[column], color));
}

}  // namespace vardant::ui::hunt_cells
