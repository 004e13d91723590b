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

// The cards with a tab strip (the item card, the profile and society cards):
// title bar height, the strip and its buttons, the bright title text, section
// headings, badges and the colour of a done action.
inline constexpr int TITLE_HEIGHT = 24;
inline constexpr int TAB_STRIP_W = 28;
inline constexpr int TAB_BTN_SIZE = 22;
inline constexpr char TAB_BG[] = "rgba(25, 25, 40, 180)";
inline constexpr char TAB_ACTIVE_BG[] = "rgba(60, 60, 90, 180)";
inline constexpr char TAB_HOVER_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char TEXT_BRIGHT[] = "#ffffff";
inline constexpr char SECTION_COLOR[] = "#00ccff";
inline constexpr char BADGE_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char SUCCESS_COLOR[] = "#16a34a";

}  // namespace vardant::overlay
