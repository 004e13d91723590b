/*
 * Gives the exchange dialogs a frameless window on top of others that can be dragged by its body
 * and deletes itself once nothing needs it. Three conditions keep it alive: being visible, being
 * remembered, or awaiting a reply. Whenever one of them may have ended, the same check runs. The
 * free functions below it serve the dialogs' contents, from number entry and JSON reading to form
 * rows.
 */
#include "client/ui/pages/exchange/exchange_dialog_frame.h"

#include <QFrame>
#include <QHideEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vardant::ui {

ExchangeDialogFrame::ExchangeDialogFrame(QWidget* parent, const QString& title, const QString& panel_style,
                                         int bottom_margin, int spacing)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Lets the panel's rounded corners show what lies behind, not the window's own background.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(title);
    setFixedWidth(WIDTH);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new QFrame(this);
    panel_->setObjectName("exchangeDialogPanel");
    panel_->setStyleSheet(
        QStringLiteral("QFrame#exchangeDialogPanel { %1 border-radius: 8px; }").arg(panel_style));
    outer->addWidget(panel_);
    content_ = new QVBoxLayout(panel_);
    content_->setContentsMargins(12, 8, 12, bottom_margin);
    content_->setSpacing(spacing);
    if (parent) move(parent->pos() + QPoint(30, 40));
}

// Clearing the flag on a frame that is not visible, even one not shown yet, can schedule its
// deletion, and showing it afterwards does not cancel that.
void ExchangeDialogFrame::set_remembered(bool remembered) {
    remembered_ = remembered;
    release_if_unused();
}

void ExchangeDialogFrame::set_awaiting_reply(bool awaiting) {
    awaiting_ = awaiting;
    release_if_unused();
}

void ExchangeDialogFrame::release_if_unused() {
    // The deletion waits for the event loop, because this also runs inside the frame's own
    // hideEvent, where deleting at once would destroy the object still handling the event.
    if (!remembered_ && !awaiting_ && !isVisible()) deleteLater();
}

void ExchangeDialogFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Keeps the distance from the window's corner to the cursor. A press at (500, 300) on a
        // window at (450, 280) stores (50, 20); moving to (520, 310) then puts the window at (470,
        // 290).
        drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ExchangeDialogFrame::mouseMoveEvent(QMouseEvent* event) {
    // Without a stored offset the drag did not begin on this frame, so the window stays put.
    if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *drag_offset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ExchangeDialogFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) drag_offset_.reset();
    QWidget::mouseReleaseEvent(event);
}

void ExchangeDialogFrame::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // On hide() or close() Qt has already cleared the visible state here, so the check can
    // succeed; a minimised window still counts as visible and is kept.
    release_if_unused();
}

}  // namespace vardant::ui

#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>
#include <nlohmann/json.hpp>

#include "client/api/value_text.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

// Uses a decimal point whatever the system's language and no thousands separator: 1234.5 reads
// "1234.5", not "1,234.5".
void use_exchange_numbers(QAbstractSpinBox* box) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    box->setLocale(locale);
}

// Gives a shared null when `object` is no object or lacks the key, so lookups can be chained. The
// result refers into `object`, which must outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// 12.346 becomes 1234.6, rounds to 1235 and gives 12.35; halves round away from zero.
double round_to_cents(double value) { return std::round(value * 100.0) / 100.0; }

QString value_text(const Json& value) {
    // Null gives an empty text, so a missing value leaves its field blank.
    return value.is_null() ? QString() : qs(api::ValueText(value).str());
}

QString capitalised(std::string_view text) {
    QString result = qs(text).toLower();
    if (!result.isEmpty()) result[0] = result[0].toUpper();
    return result;
}

// Adds a row below those present. With an empty label the field still goes to column 1, in line
// with the others, and the result is null, so callers must check it before use.
QLabel* add_form_row(QGridLayout* grid, const QString& label, QWidget* field, int label_px) {
    const int row = grid->rowCount();
    QLabel* text = nullptr;
    if (!label.isEmpty()) {
        text = new QLabel(label);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(TEXT_DIM).arg(label_px));
        grid->addWidget(text, row, 0);
    }
    grid->addWidget(field, row, 1);
    return text;
}

}  // namespace vardant::ui
