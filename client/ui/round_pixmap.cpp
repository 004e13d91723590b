/*
 * Cuts a picture to a circle by painting it through a clip path onto a transparent square.
 */
#include "client/ui/round_pixmap.h"

#include <QPainter>
#include <QPainterPath>

namespace vardant::ui {

QPixmap round_pixmap(const QPixmap& source, int size) {
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    if (source.isNull()) return result;
    const QPixmap scaled =
        source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(0, 0, size, size);
    painter.setClipPath(circle);
    // One offset is zero and the other zero or less: a 200 by 100 source at size 50 becomes 100 by
    // 50 and is drawn at -25, 0.
    painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return result;
}

}  // namespace vardant::ui
