#pragma once
// Sizes, timings and corners of the in-game toasts; their colours are the
// overlay palette's.

namespace vardant::overlay {

inline constexpr int TOAST_WIDTH = 320;
inline constexpr int TOAST_MAX_VISIBLE = 4;
inline constexpr int TOAST_AUTO_DISMISS_MS = 20000;
inline constexpr int TOAST_GAP = 8;
inline constexpr int TOAST_MARGIN = 16;
inline constexpr int TOAST_ANIM_MS = 200;
// Room the title leaves for the source label and the close button.
inline constexpr int TOAST_TITLE_ELIDE_WIDTH = TOAST_WIDTH - 100;
inline constexpr int TOAST_BODY_MAX_HEIGHT = 48;
inline constexpr double TOAST_DEFAULT_OPACITY = 0.92;

inline constexpr char TOAST_CORNER_BOTTOM_RIGHT[] = "bottom_right";
inline constexpr char TOAST_CORNER_BOTTOM_LEFT[] = "bottom_left";
inline constexpr char TOAST_CORNER_TOP_RIGHT[] = "top_right";
inline constexpr char TOAST_CORNER_TOP_LEFT[] = "top_left";

}  // namespace vardant::overlay
