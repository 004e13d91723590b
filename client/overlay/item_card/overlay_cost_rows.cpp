/*
 * Builds the labels, markup boxes and rows that both cost calculators stack into their tables. The
 * header and the material rows use the same column widths, margins and spacing, and their first
 * column stretches over the rest, which keeps the columns in line. The widgets are made without a
 * parent, so the caller has to put them in a layout. CostRow and CostSummary only point to their
 * widgets and delete nothing, so a copy refers to the same labels and box.
 */
#include "client/overlay/item_card/overlay_cost_rows.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>

#include "client/overlay/item_card/calc_palette.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::item_card {

namespace {

// The lowest markup a user can normally enter; show_overlay_markup goes below it for a stored
// value that is smaller.
constexpr double MARKUP_MIN = 100.0;
constexpr double MARKUP_MAX = 9999999.0;

QLabel* value_label(const char* color) {
    auto* label = new QLabel(QStringLiteral("0.00"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-family: monospace; background: transparent;")
            .arg(QLatin1String(color)));
    return label;
}

QWidget* clear_row() {
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    row->setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    return row;
}

}  // namespace

QDoubleSpinBox* make_overlay_markup_box(double value) {
    auto* box = new QDoubleSpinBox;
    box->setLocale(QLocale::c());
    // The box rounds to whole percents: a markup of 104.6 is held and shown as 105%.
    box->setDecimals(0);
    box->setRange(MARKUP_MIN, MARKUP_MAX);
    box->setSuffix(QStringLiteral("%"));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFixedSize(COL_MU, 20);
    box->setStyleSheet(QLatin1String(OVERLAY_SPIN_STYLE));
    show_overlay_markup(box, value);
    return box;
}

void show_overlay_markup(QDoubleSpinBox* box, double value) {
    // The minimum follows the value both ways. For 85 it becomes 85; when 120 is shown afterwards,
    // it returns to 100.
    const double minimum = std::min(MARKUP_MIN, value);
    // Both parts are compared because the value alone can match while the minimum is out of date:
    // a box lowered to 85 in which the user types 120 already holds 120, yet its minimum must go
    // back to 100.
    if (box->minimum() == minimum && box->value() == value) return;
    // Changing the minimum can move the value too, so the signals are blocked across both calls
    // and no listener takes this for an edit.
    const QSignalBlocker blocker(box);
    // Must come before setValue, which clamps to the range: 85 set while the minimum is still 100
    // would end up as 100.
    box->setMinimum(minimum);
    box->setValue(value);
}

QLabel* cost_label(const QString& text, int px, const char* color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(label_style(px, color));
    return label;
}

QLabel* cost_name_label(const std::string& name) {
    auto* label = new QLabel;
    ui::show_plain(label, QString::fromStdString(name));
    label->setStyleSheet(label_style(12, TEXT_COLOR));
    label->setMinimumWidth(0);
    // The layout ignores the text's own width, so a long name is cut off instead of pushing the
    // fixed columns out of the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QLabel* cost_notice(const QString& text) {
    QLabel* label = cost_label(text, 12, TEXT_DIM);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFrame* cost_divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(100, 100, 120, 80); border: none;"));
    return line;
}

QWidget* cost_header(const QString& first) {
    QWidget* row = clear_row();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const auto column = [layout](const QString& text, int width) {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(
            QStringLiteral("color: %1; font-size: 10px; font-weight: 600; background: transparent;")
                .arg(QLatin1String(TEXT_DIM)));
        // A width of 0 marks the column that takes the remaining space; the others are fixed and
        // right-aligned like the values below them.
        if (width > 0) {
            label->setFixedWidth(width);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            layout->addWidget(label);
        } else {
            layout->addWidget(label, 1);
        }
    };
    column(first, 0);
    column(QStringLiteral("Amt"), COL_AMT);
    column(QStringLiteral("MU%"), COL_MU);
    column(QStringLiteral("Cost"), COL_COST);
    return row;
}

CostRow make_cost_row(const std::string& name, const QString& amount, double markup) {
    CostRow row;
    row.widget = clear_row();
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(cost_name_label(name), 1);
    row.amount = cost_label(amount, 12, TEXT_DIM);
    row.amount->setFixedWidth(COL_AMT);
    row.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(row.amount);
    row.box = make_overlay_markup_box(markup);
    layout->addWidget(row.box);
    row.cost = cost_label(QStringLiteral("0.00"), 12, TEXT_COLOR);
    row.cost->setFixedWidth(COL_COST);
    row.cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(row.cost);
    return row;
}

// Reads the label pointers unchecked, so the summary must come from make_cost_summary; a default
// one holds nulls.
void CostSummary::show(double tt_sum, double total_sum) const {
    tt->setText(QString::fromStdString(data::fmt_ped(tt_sum)));
    // MU is the part of the total above TT: a TT of 100 and a total of 130 give 30. It is negative
    // when the total is below TT.
    mu->setText(QString::fromStdString(data::fmt_ped(total_sum - tt_sum)));
    total->setText(QString::fromStdString(data::fmt_ped(total_sum)));
}

std::vector<QString> CostSummary::texts() const {
    return {label->text(), tt->text(), mu->text(), total->text()};
}

CostSummary make_cost_summary(const QString& text) {
    CostSummary summary;
    summary.widget = clear_row();
    auto* layout = new QHBoxLayout(summary.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    summary.label = cost_label(text, 12, TEXT_DIM);
    layout->addWidget(summary.label, 1);
    const auto add_value = [layout](const char* caption, const char* color) {
        layout->addWidget(cost_label(QString::fromLatin1(caption), 12, TEXT_DIM));
        QLabel* value = value_label(color);
        layout->addWidget(value);
        // Only the value label is handed back, since the caption never changes after this.
        return value;
    };
    summary.tt = add_value("TT:", TEXT_DIM);
    summary.mu = add_value("MU:", TEXT_DIM);
    summary.total = add_value("Total:", ACCENT);
    return summary;
}

}  // namespace vardant::overlay::item_card
