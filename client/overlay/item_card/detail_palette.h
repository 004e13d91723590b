#pragma once
// The item detail card's geometry and colours, shared by the card, its tabs,
// its row builders and its calculators. Light on purpose: the calculator
// widgets include it without the card.

namespace vardant::overlay::item_card {

// Geometry of the card.
inline constexpr int DETAIL_WIDTH = 340;
inline constexpr int BODY_HEIGHT = 280;
inline constexpr int TAB_STRIP_W = 28;
inline constexpr int TAB_BTN_SIZE = 22;
inline constexpr int TITLE_HEIGHT = 24;

// Colours shared by the card, its tabs and row builders and its calculators.
inline constexpr char BG_COLOR[] = "rgba(20, 20, 30, 180)";
inline constexpr char TITLE_BG[] = "rgba(30, 30, 45, 200)";
inline constexpr char TAB_BG[] = "rgba(25, 25, 40, 180)";
inline constexpr char TAB_ACTIVE_BG[] = "rgba(60, 60, 90, 180)";
inline constexpr char TAB_HOVER_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char TEXT_COLOR[] = "#e0e0e0";
inline constexpr char TEXT_DIM[] = "#999999";
inline constexpr char TEXT_BRIGHT[] = "#ffffff";
inline constexpr char ACCENT[] = "#00ccff";
inline constexpr char SECTION_COLOR[] = "#00ccff";
inline constexpr char BADGE_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char FOOTER_BG[] = "rgba(25, 25, 40, 160)";
inline constexpr char HIGHLIGHT_COLOR[] = "#4ade80";
inline constexpr char NAV_DISABLED[] = "#444444";
inline constexpr char SUCCESS_COLOR[] = "#16a34a";

// The small transparent icon buttons of the title bar and the rows.
inline constexpr char BTN_STYLE[] =
    "QPushButton { background: transparent; border: none; border-radius: 3px; padding: 0px; }"
    " QPushButton:hover { background: rgba(60, 60, 80, 200); }";

}  // namespace vardant::overlay::item_card
