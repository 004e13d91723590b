#pragma once
// The overlays' screen arithmetic as pure functions, so screen layouts are
// table data in tests. Rectangles use Qt's last-column convention
// (QRect::right() = left + width - 1), which the snap results depend on.
#include <span>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QRect>

namespace vardant::overlay {

// Pixels of a window that always stay inside the screens.
inline constexpr int SCREEN_MARGIN = 50;

// Snaps a w x h window at (x, y) to each target in order, each on the position
// the earlier targets left; `threshold` is how near an edge must be.
QPoint snap_position(int x, int y, int w, int h, std::span<const QRect> targets, int threshold);

// Keeps SCREEN_MARGIN pixels of the window inside the bounding rectangle of the
// available areas; a gap between screens of different sizes counts as inside.
// A width or height of 0 counts as 200 or 100; no screens leave (x, y) as it is.
QPoint clamp_to_screens(int x, int y, int w, int h, std::span<const QRect> available);

// Top-left corners of stacked toasts, newest (nearest the corner) first, on
// the available area of the primary screen. An unknown corner counts as
// "bottom_right".
std::vector<QPoint> toast_targets(std::string_view corner, const QRect& available,
                                  std::span<const int> heights_newest_first);

// The confirmation dialog's top-left: centred across, a third down, both
// divisions rounded down.
QPoint centred_confirm_position(const QRect& available, int width);

}  // namespace vardant::overlay
