#pragma once
// The colours the overlay layer's windows share. A colour or size only one
// overlay uses is declared in that overlay's header, named after it.

namespace vardant::overlay {

// Window backgrounds: the usual one, and a denser one for the small windows
// that float alone over the game (the search bar, the toasts).
inline constexpr char BG_COLOR[] = "rgba(20, 20, 30, 180)";
inline constexpr char BG_COLOR_DENSE[] = "rgba(20, 20, 30, 220)";
inline constexpr char TITLE_BG[] = "rgba(30, 30, 45, 200)";
inline constexpr char FOOTER_BG[] = "rgba(25, 25, 40, 160)";
inline constexpr char TEXT_COLOR[] = "#e0e0e0";
inline constexpr char TEXT_DIM[] = "#999999";
inline constexpr char ACCENT[] = "#00ccff";
inline constexpr char WARNING_COLOR[] = "#f59e0b";
inline constexpr char CANCEL_COLOR[] = "#ff6b6b";

}  // namespace vardant::overlay
