/*
 * Paints a test picture in layers, base colour, then grid, then corners, so that the corner
 * squares cover the grid lines beneath them.
 */
#include "tests/ui/maps/planet_pictures.h"

#include <QPainter>

#include <algorithm>

namespace vardant::test {

QImage paint_planet(QSize size, const QColor& base) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    const int w = size.width();
    const int h = size.height();
    const int line = std::max(1, w / 256);
    const QColor grid(0x3b, 0x6e, 0x91);
    for (int k = 0; k < 16; ++k) {
        // At w = 512 the lines are 2 wide and start at 16, 48 and so on; 240 and 272 leave the
        // centre at 256 clear.
        painter.fillRect(QRect(w / 32 + k * w / 16, 0, line, h), grid);
        painter.fillRect(QRect(0, h / 32 + k * h / 16, w, line), grid);
    }
    const int corner = std::max(1, w / 20);
    painter.fillRect(QRect(0, 0, corner, corner), QColor(0xff, 0, 0));
    painter.fillRect(QRect(w - corner, 0, corner, corner), QColor(0, 0xff, 0));
    painter.fillRect(QRect(0, h - corner, corner, corner), QColor(0, 0, 0xff));
    painter.fillRect(QRect(w - corner, h - corner, corner, corner), QColor(0xff, 0xff, 0));
    return image;
}

}  // namespace vardant::test
