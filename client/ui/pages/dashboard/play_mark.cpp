/*
 * Copies a picture and paints a translucent black disc with a white triangle at its middle, both
 * sized from the shorter side.
 */
#include "client/ui/pages/dashboard/play_mark.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace vardant::ui {

QImage with_play_mark(const QImage& picture) {
    QImage marked(picture.size(), QImage::Format_ARGB32_Premultiplied);
    marked.fill(Qt::transparent);
    QPainter painter(&marked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, picture);
    const double cx = picture.width() / 2.0;
    const double cy = picture.height() / 2.0;
    // Half the shorter side counts: 320x180 gives 0.28 * 90 = 25.2 pixels of radius, and a
    // triangle with h = 11.34.
    const double r = 0.28 * std::min(cx, cy);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawEllipse(QPointF(cx, cy), r, r);
    const double h = 0.45 * r;
    QPainterPath triangle;
    triangle.moveTo(cx - 0.7 * h, cy - h);
    triangle.lineTo(cx - 0.7 * h, cy + h);
    triangle.lineTo(cx + h, cy);
    triangle.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(triangle);
    // Ends the painting before the image it points at is handed out.
    painter.end();
    return marked;
}

}  // namespace vardant::ui
