/*
 * Holds the shared style sheets and small widget factories for dialogs. The style functions fill
 * numbered placeholders with theme colours and return plain strings, which callers can pass to the
 * factories. Each factory hands its widget to `parent`, which then owns it; with a null parent the
 * caller does.
 */
#include "client/ui/dialogs/dialog_look.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "client/ui/theme.h"

namespace vardant::ui {

QString primary_button_style() {
    // The arguments match the placeholders by number: %1 and %2 colour the normal state, %3 and %4
    // the disabled one.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
               " padding: 8px 20px; font-size: 13px; font-weight: bold; }"
               "QPushButton:hover { background: #4a9ae8; }"
               "QPushButton:disabled { background: %3; color: %4; }")
        .arg(theme::ACCENT, theme::TEXT, theme::BORDER, theme::TEXT_MUTED);
}

QString secondary_button_style() {
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 4px;"
               " padding: 8px 16px; font-size: 12px; }"
               "QPushButton:hover { background: %3; color: %4; }")
        .arg(theme::TEXT_MUTED, theme::BORDER, theme::HOVER, theme::TEXT);
}

QString slim_scroll_bar_style() {
    return QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 8px; border: none; }"
               "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 20px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(theme::PRIMARY, theme::BORDER);
}

QPushButton* make_dialog_button(const QString& text, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    // Enter must not pick a button the user did not choose.
    button->setAutoDefault(false);
    return button;
}

QLabel* make_plain_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QFrame* make_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    // With no frame shape, the visible line is just the background colour filling the fixed height
    // of one pixel.
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::BORDER));
    return line;
}

}  // namespace vardant::ui
