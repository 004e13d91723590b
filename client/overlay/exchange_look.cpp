/*
 * Builds the style sheets, buttons and badges that give the exchange windows their common look.
 * The functions put palette colours from the header into style sheet templates by numbered
 * placeholders and return either the sheet or a finished widget. Both badge functions only choose
 * text and colour and leave the label to one helper.
 */
#include "client/overlay/exchange_look.h"

#include <QLabel>
#include <QPushButton>

#include "client/exchange/constants.h"

namespace vardant::overlay {

using namespace exchange_look;

// Filled during static initialisation, so code in another file that runs before main can't count
// on it being set.
const QString TITLE_BTN_STYLE = QStringLiteral(
                                    "QPushButton { background: transparent; border: none; border-radius: "
                                    "3px; padding: 0px; margin: 0px; }"
                                    "QPushButton:hover { background: %1; }")
                                    .arg(TAB_HOVER_BG);

QPushButton* _make_btn(const QString& text, bool accent, bool small, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    const QString background = accent ? ACCENT : "rgba(60, 60, 90, 200)";
    const QString color = accent ? "#000" : TEXT_COLOR;
    const QString hover = accent ? "#00aadd" : "rgba(80, 80, 110, 200)";
    const int font_px = small ? 10 : 11;
    // Each arg call fills the lowest numbers still open, so the calls must follow the numbering:
    // the two colours take 1 and 2, the font size 3, the hover and disabled colours 4 and 5.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 3px;"
                       " padding: 2px 8px; font-weight: bold; font-size: %3px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:disabled { background: rgba(40, 40, 60, 150); color: %5; }")
            .arg(background, color)
            .arg(font_px)
            .arg(hover, TEXT_DIM));
    button->setFixedHeight(small ? 20 : 24);
    return button;
}

// The selectors name widget types, so one sheet set on a container reaches all such inputs inside
// it. A placeholder that occurs more than once gets the same value everywhere.
QString _make_input_style() {
    return QStringLiteral(
               "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox { background: rgba(40, 40, 60, 200);"
               " border: 1px solid rgba(80, 80, 120, 150); border-radius: 3px; color: %1; padding: 2px 4px;"
               " font-size: 11px; min-height: 20px; }"
               "QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus { border-color: %2; }"
               "QComboBox::drop-down { width: 16px; border: none; }"
               "QComboBox QAbstractItemView { background: rgba(30, 30, 45, 240); color: %1;"
               " selection-background-color: %3; border: 1px solid rgba(80, 80, 120, 150); }"
               "QCheckBox { color: %1; font-size: 11px; spacing: 4px; background: transparent; }")
        .arg(TEXT_COLOR, ACCENT, TAB_ACTIVE_BG);
}

// The selected rule stands after the hover rule and wins where both apply, so a selected row keeps
// its colour under the cursor.
QString _make_tree_style() {
    return QStringLiteral(
               "QTreeWidget, QTreeView { background: transparent; border: none; color: %1; font-size: 11px; }"
               "QTreeWidget::item, QTreeView::item { padding: 2px 4px; border: none; }"
               "QTreeWidget::item:hover, QTreeView::item:hover { background: %2; }"
               "QTreeWidget::item:selected, QTreeView::item:selected { background: %3; color: white; }"
               "QHeaderView::section { background: %4; color: %5; font-size: 11px; border: none;"
               " border-right: 1px solid rgba(80, 80, 120, 80); padding: 4px 8px; min-height: 22px; }")
        .arg(TEXT_COLOR, ROW_HOVER, TAB_ACTIVE_BG, TAB_BG, TEXT_DIM);
}

namespace {

// The text is black whatever the colour, so callers need to pass one that is light enough to read
// it on.
QLabel* badge(const QString& text, const QString& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedHeight(16);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: #000; font-weight: bold; font-size: 10px;"
                       " border-radius: 3px; padding: 0px 4px; }")
            .arg(color));
    return label;
}

}  // namespace

// The state must match a name exactly, including case: "active" gives "Active" in its status
// colour, while "ACTIVE" or an empty state gives the grey "Unknown".
QLabel* status_badge(std::string_view state, QWidget* parent) {
    for (const auto& [name, text] : STATUS_LABELS) {
        if (name == state) {
            const std::string_view color = exchange::constants::status_color(state);
            // The size is passed along because a string_view needn't end in a null character.
            return badge(QString::fromUtf8(text.data(), qsizetype(text.size())),
                         QString::fromUtf8(color.data(), qsizetype(color.size())), parent);
        }
    }
    return badge("Unknown", "#666", parent);
}

// The side is shown as given. Only the exact text "SELL" turns green; everything else, "sell"
// included, turns blue.
QLabel* side_badge(std::string_view side, QWidget* parent) {
    return badge(QString::fromUtf8(side.data(), qsizetype(side.size())),
                 side == "SELL" ? "#4ade80" : "#60a5fa", parent);
}

}  // namespace vardant::overlay
