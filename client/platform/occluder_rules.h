#pragma once
// The size rules by which another program's window hides the game, shared by
// every system's visibility test: big enough to matter, and overlapping the
// game by enough in both directions. Rectangles here have exclusive right and
// bottom edges.

namespace vardant::platform {

inline constexpr int OCCLUDER_MIN_SIZE = 200;
inline constexpr int OCCLUDER_MIN_OVERLAP = 50;

struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline bool large_enough_to_cover(const EdgeRect& window) {
    return window.right - window.left >= OCCLUDER_MIN_SIZE && window.bottom - window.top >= OCCLUDER_MIN_SIZE;
}

inline bool overlaps_enough(const EdgeRect& window, const EdgeRect& game) {
    const int overlap_x = (window.right < game.right ? window.right : game.right) -
                          (window.left > game.left ? window.left : game.left);
    const int overlap_y = (window.bottom < game.bottom ? window.bottom : game.bottom) -
                          (window.top > game.top ? window.top : game.top);
    return overlap_x >= OCCLUDER_MIN_OVERLAP && overlap_y >= OCCLUDER_MIN_OVERLAP;
}

}  // namespace vardant::platform
