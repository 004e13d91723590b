/*
 * Computes where overlay windows and toasts go, from plain rectangles and without touching a
 * widget. Edges come from QRect, whose right() and bottom() are the last pixel inside, one less
 * than left plus width or top plus height.
 */
#include "client/overlay/overlay_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "client/overlay/toast_constants.h"

namespace vardant::overlay {

namespace {

// The first of the four edge alignments within `threshold` wins: start on
// start, end on end, start on the far edge, end on the near edge.
int snap_axis(int pos, int size, int near_edge, int far_edge, int threshold) {
    // With a threshold of 10, an edge at 0 and a position of 7, the result is 0; at exactly 10
    // away nothing snaps.
    if (std::abs(pos - near_edge) < threshold) return near_edge;
    if (std::abs(pos + size - far_edge) < threshold) return far_edge - size;
    if (std::abs(pos - far_edge) < threshold) return far_edge;
    if (std::abs(pos + size - near_edge) < threshold) return near_edge - size;
    return pos;
}

}  // namespace

QPoint snap_position(int x, int y, int w, int h, std::span<const QRect> targets, int threshold) {
    for (const QRect& r : targets) {
        // Both tests use the position before this target moves it, so an axis snaps only to a
        // target near on the other axis. A snapped position carries over to the next target.
        const bool h_close = x - threshold <= r.right() && x + w + threshold >= r.left();
        const bool v_close = y - threshold <= r.bottom() && y + h + threshold >= r.top();
        if (v_close) x = snap_axis(x, w, r.left(), r.right(), threshold);
        if (h_close) y = snap_axis(y, h, r.top(), r.bottom(), threshold);
    }
    return {x, y};
}

QPoint clamp_to_screens(int x, int y, int w, int h, std::span<const QRect> available) {
    if (available.empty()) return {x, y};
    if (w == 0) w = 200;
    if (h == 0) h = 100;
    QRect bounds;
    for (const QRect& area : available) bounds = bounds.united(area);
    // At least the margin stays within the bounds sideways, and the top edge never rises above
    // them.
    x = std::max(bounds.left() - w + SCREEN_MARGIN, std::min(x, bounds.right() - SCREEN_MARGIN));
    y = std::max(bounds.top(), std::min(y, bounds.bottom() - SCREEN_MARGIN));
    return {x, y};
}

namespace {

// Rounds down where plain division rounds towards zero: -5 gives -3, not -2. The value is negative
// when the window is wider than the screen area.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

QPoint centred_confirm_position(const QRect& available, int width) {
    return {available.x() + floor_half(available.width() - width), available.y() + available.height() / 3};
}

// An unknown corner falls to the bottom right. Going upward, heights of 40 and 60 give tops at 40
// above the anchor, then at 100 plus one gap.
std::vector<QPoint> toast_targets(std::string_view corner, const QRect& available,
                                  std::span<const int> heights_newest_first) {
    const bool left = corner == TOAST_CORNER_BOTTOM_LEFT || corner == TOAST_CORNER_TOP_LEFT;
    const bool downward = corner == TOAST_CORNER_TOP_RIGHT || corner == TOAST_CORNER_TOP_LEFT;
    const int anchor_x =
        left ? available.left() + TOAST_MARGIN : available.right() - TOAST_WIDTH - TOAST_MARGIN;
    const int anchor_y = downward ? available.top() + TOAST_MARGIN : available.bottom() - TOAST_MARGIN;
    std::vector<QPoint> targets;
    int offset = 0;
    for (int h : heights_newest_first) {
        targets.emplace_back(anchor_x, downward ? anchor_y + offset : anchor_y - offset - h);
        offset += h + TOAST_GAP;
    }
    return targets;
}

}  // namespace vardant::overlay
