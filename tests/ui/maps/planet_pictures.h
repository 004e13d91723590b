#pragma once
// Our own planet pictures for tests, the developer tool and the benchmarks:
// a base colour, a grid and coloured corners, so orientation and scale show.
#include <QColor>
#include <QImage>
#include <QSize>

namespace vardant::test {

// Grid lines in #3b6e91 at size/32 + k * size/16 on each axis (clear of the
// picture's centre), and corner squares of width/20: north-west red,
// north-east green, south-west blue, south-east yellow.
QImage paint_planet(QSize size, const QColor& base);

}  // namespace vardant::test
