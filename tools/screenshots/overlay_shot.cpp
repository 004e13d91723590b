/*
 * Paints visible overlay windows, bottom first, onto a copy of a dark desktop picture that is
 * drawn at first use and then kept, with an optional backdrop between the two.
 */
#include "tools/screenshots/overlay_shot.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace vardant::tools {

const QImage& stand_in_desktop() {
    // Drawn once: its faint grid costs as much as a shot's overlays.
    static const QImage desktop = [] {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, QColor(0x1c, 0x3a, 0x1e));
        gradient.setColorAt(1, QColor(0x0c, 0x1a, 0x0e));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QColor(255, 255, 255, 14));
        for (int x = 0; x < 1920; x += 64) painter.drawLine(x, 0, x, 1079);
        for (int y = 0; y < 1080; y += 64) painter.drawLine(0, y, 1919, y);
        return image;
    }();
    return desktop;
}

QImage compose_overlay_shot(const std::vector<QWidget*>& windows, const QImage& backdrop,
                            QPoint backdrop_at) {
    // A copy: QImage shares its pixels until one side is written, so painting here leaves the kept
    // desktop unchanged for the next shot.
    QImage image = stand_in_desktop();
    QPainter painter(&image);
    if (!backdrop.isNull()) painter.drawImage(backdrop_at, backdrop);
    for (QWidget* window : windows) {
        if (!window || !window->isVisible()) continue;
        // Set for each window just before it is drawn, because the painter keeps its opacity:
        // without this a window would take the value of the one below it.
        painter.setOpacity(window->windowOpacity());
        painter.drawPixmap(window->pos(), window->grab());
    }
    painter.end();
    return image;
}

}  // namespace vardant::tools
