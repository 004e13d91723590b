/*
 * Shows text shortened with an ellipsis to fit the label, keeping the full string so a later
 * widening can reveal more.
 */
#include "client/overlay/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace vardant::overlay {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignoring the width hint keeps the text's length from dictating the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::set_full_text(const QString& text) {
    full_text_ = text;
    refresh();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) refresh();
}

void ElidedLabel::refresh() {
    const int width = contentsRect().width();
    // Without a usable width yet, the full text stands until a resize.
    setText(width > 0 ? fontMetrics().elidedText(full_text_, Qt::ElideRight, width) : full_text_);
}

}  // namespace vardant::overlay
