#pragma once
// The look the start-up and update dialogs share: their two button styles, the
// separator line and the slim scroll bar. GUI thread only.
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vardant::ui {

// Filled accent button for the action the dialog proposes; greyed while disabled.
QString primary_button_style();
// Outlined, muted button for the other choices.
QString secondary_button_style();
// The vertical scroll bar of a text or list area on PRIMARY: 8 px, no step buttons.
QString slim_scroll_bar_style();

// A button in one of the styles above, with a pointing-hand cursor.
QPushButton* make_dialog_button(const QString& text, const QString& style, QWidget* parent);
// A label that shows `text` literally, styled by `style`.
QLabel* make_plain_label(const QString& text, const QString& style, QWidget* parent);
// A horizontal line in BORDER, at most 1 px high.
QFrame* make_separator(QWidget* parent);

}  // namespace vardant::ui
