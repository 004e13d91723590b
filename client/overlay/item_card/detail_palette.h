#pragma once
// The item detail card's own geometry and colours, shared by the card, its
// tabs, its row builders and its calculators; the rest are the overlay
// palette's. Light on purpose: the calculator widgets include it without the
// card.
#include "client/overlay/overlay_palette.h"

namespace vardant::overlay::item_card {

// Geometry of the card.
inline constexpr int DETAIL_WIDTH = 340;
inline constexpr int BODY_HEIGHT = 280;

inline constexpr char HIGHLIGHT_COLOR[] = "#4ade80";
inline constexpr char NAV_DISABLED[] = "#444444";

// The small transparent icon buttons of the title bar and the rows.
inline constexpr char BTN_STYLE[] =
    "QPushButton { background: transparent; border: none; border-radius: 3px; padding: 0px; }"
    " QPushButton:hover { background: rgba(60, 60, 80, 200); }";

}  // namespace vardant::overlay::item_card
