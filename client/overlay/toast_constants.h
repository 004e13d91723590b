#pragma once
// Sizes, timings, colours and corners of the in-game toasts.

namespace vardant::overlay::toasts {

inline constexpr int TOAST_WIDTH = 320;
inline constexpr int TOAST_MAX_VISIBLE = 4;
inline constexpr int TOAST_AUTO_DISMISS_MS = 20000;
inline constexpr int TOAST_GAP = 8;
inline constexpr int TOAST_MARGIN = 16;
inline constexpr int TOAST_ANIM_MS = 200;
// Room the title leaves for the source label and the close button.
inline constexpr int TITLE_ELIDE_WIDTH = TOAST_WIDTH - 100;
inline constexpr int BODY_MAX_HEIGHT = 48;
inline constexpr double DEFAULT_OPACITY = 0.92;

inline constexpr char BG_COLOR[] = "rgba(20, 20, 30, 220)";
inline constexpr char TEXT_COLOR[] = "#e0e0e0";
inline constexpr char TEXT_DIM[] = "#999999";
inline constexpr char ACCENT[] = "#00ccff";

inline constexpr char CORNER_BOTTOM_RIGHT[] = "bottom_right";
inline constexpr char CORNER_BOTTOM_LEFT[] = "bottom_left";
inline constexpr char CORNER_TOP_RIGHT[] = "top_right";
inline constexpr char CORNER_TOP_LEFT[] = "top_left";

}  // namespace vardant::overlay::toasts
