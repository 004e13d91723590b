/*
 * Reads colours out of images for test checks. Counting and bounding share one scan, which clips
 * the area, compares each pixel and calls back on a match, so both agree on what matches. The
 * blend check has its own scan, as its expected colour changes with the backdrop pixel.
 */
#include "tests/support/ui/image_colors.h"

#include <cstdlib>

namespace vardant::test {

namespace {

bool near(QRgb pixel, const QColor& color, int tolerance) {
    // The limit is inclusive and every channel must meet it: with tolerance 2, a red of 100
    // accepts 98 to 102.
    return std::abs(qRed(pixel) - color.red()) <= tolerance &&
           std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

template <typename Visit>
void for_matches(const QImage& image, const QRect& area, const QColor& color, int tolerance, Visit visit) {
    const QRect clipped = area.intersected(image.rect());
    if (clipped.isEmpty()) return;
    // RGB32 stores one QRgb per pixel, which the cast of the scan line below relies on; other
    // formats are converted first.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (near(line[x], color, tolerance)) visit(x, y);
        }
    }
}

}  // namespace

QString hex_at(const QImage& image, int x, int y) {
    if (!image.valid(x, y)) return {};
    return QColor(image.pixel(x, y)).name(QColor::HexRgb);
}

int count_color(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    int count = 0;
    for_matches(image, area, color, tolerance, [&](int, int) { ++count; });
    return count;
}

std::optional<QRect> color_bbox(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    std::optional<QRect> box;
    for_matches(image, area, color, tolerance, [&](int x, int y) {
        const QRect pixel(x, y, 1, 1);
        // The first match seeds the box and later ones stretch it: matches at (3,1) and (5,4) give
        // x 3, y 1, width 3, height 4.
        box = box ? box->united(pixel) : pixel;
    });
    return box;
}

// Both images are read at the same coordinates, so they must show the same spot at the same scale.
bool holds_blended(const QImage& image, const QImage& backdrop, const QRect& area, const QColor& color,
                   double opacity) {
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            const QColor under = backdrop.pixelColor(x, y);
            auto near = [&](int s, int c, int u) {
                // For example, opacity 0.5 with colour 200 over 100 expects 150, so 144 to 156
                // passes.
                return std::abs(s - (opacity * c + (1 - opacity) * u)) <= 6;
            };
            if (near(seen.red(), color.red(), under.red()) &&
                near(seen.green(), color.green(), under.green()) &&
                near(seen.blue(), color.blue(), under.blue()))
                return true;
        }
    }
    return false;
}

}  // namespace vardant::test
