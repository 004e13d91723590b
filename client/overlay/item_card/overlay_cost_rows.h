#pragma once
// The compact rows of the detail card's two cost calculators (tiers and
// construction): the markup spin box, the column header, the material rows,
// the thin dividers and the TT / MU / Total summary, all in the card's
// palette and sizes. GUI thread only.
#include <QString>
#include <chrono>
#include <string>
#include <vector>

#include "client/data/wiki_tiers.h"

class QDoubleSpinBox;
class QFrame;
class QLabel;
class QWidget;

namespace vardant::overlay::item_card {

inline constexpr int TIER_BTN_SIZE = 26;
inline constexpr int TIER_BTN_SPACING = 1;
inline constexpr int MU_SOURCE_BTN_H = 20;
inline constexpr int COL_AMT = 50;
inline constexpr int COL_MU = 70;
inline constexpr int COL_COST = 65;

// The markup box: no step buttons, dim text while disabled, the accent border on focus.
inline constexpr char OVERLAY_SPIN_STYLE[] =
    "QDoubleSpinBox { background: rgba(30, 30, 50, 200); color: #e0e0e0;"
    " border: 1px solid rgba(80, 80, 110, 180); border-radius: 3px; font-size: 12px; padding: 0 3px; }"
    "QDoubleSpinBox:focus { border-color: #00ccff; }"
    "QDoubleSpinBox:disabled { color: #999999; }"
    "QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { width: 0; height: 0; border: none; }"
    "QDoubleSpinBox::up-arrow, QDoubleSpinBox::down-arrow { width: 0; height: 0; }";

}  // namespace vardant::overlay::item_card

namespace vardant::overlay::item_card {

// From a calculator's last markup change to its save.
struct CostCalcTiming {
    std::chrono::milliseconds save_debounce{500};
};

// A whole-percent markup box (100 to 9999999, "%") holding `value`.
QDoubleSpinBox* make_overlay_markup_box(double value);
// Shows `value` without raising a change; a value below 100 lowers the
// minimum to it, so the box shows the markup the cost uses.
void show_overlay_markup(QDoubleSpinBox* box, double value);

QLabel* cost_label(const QString& text, int px, const char* color);
// A name from outside, shown as plain text.
QLabel* cost_name_label(const std::string& name);
// The centred notice that stands in for the rows.
QLabel* cost_notice(const QString& text);
// The 1 px divider line.
QFrame* cost_divider();
// `first` (stretching), "Amt", "MU%" and "Cost" at the columns' widths.
QWidget* cost_header(const QString& first);

// One material row: name, amount, markup box and cost.
struct CostRow {
    QWidget* widget = nullptr;
    QLabel* amount = nullptr;
    QDoubleSpinBox* box = nullptr;
    QLabel* cost = nullptr;
};
CostRow make_cost_row(const std::string& name, const QString& amount, double markup);

// "label   TT: x   MU: y   Total: z".
struct CostSummary {
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    QLabel* tt = nullptr;
    QLabel* mu = nullptr;
    QLabel* total = nullptr;

    void show(double tt_sum, double total_sum) const;
    // Label, TT, MU and Total.
    std::vector<QString> texts() const;
};
CostSummary make_cost_summary(const QString& label);

}  // namespace vardant::overlay::item_card
