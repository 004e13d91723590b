#pragma once
// Colour checks on screenshots: the one reading of "this spot is #rrggbb" and
// "this area holds that colour" for widget tests and the screen probe.
// Alpha is ignored; tolerances are per channel.
#include <optional>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace vardant::test {

// "#rrggbb" of the pixel, or "" outside the image.
QString hex_at(const QImage& image, int x, int y);

// The pixels of `area` (clipped to the image) within `tolerance` of `color`.
int count_color(const QImage& image, const QRect& area, const QColor& color, int tolerance = 0);

// The smallest rectangle holding every such pixel, or nothing when none is.
std::optional<QRect> color_bbox(const QImage& image, const QRect& area, const QColor& color,
                                int tolerance = 0);

// Some pixel of `area` lies within 6 per channel of `color` drawn at
// `opacity` over the backdrop pixel at that spot (a composed overlay shot).
bool holds_blended(const QImage& image, const QImage& backdrop, const QRect& area, const QColor& color,
                   double opacity);

}  // namespace vardant::test
