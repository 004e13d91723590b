#pragma once
// The weapon calculator's own constants, beside the card's palette.
#include <QString>

#include "client/overlay/item_card/detail_palette.h"

namespace vardant::overlay::item_card {

// Signed effect values: above zero, and zero or below.
inline constexpr char EFFECT_POSITIVE[] = "#4ade80";
inline constexpr char EFFECT_NEGATIVE[] = "#f87171";

// Hit, damage and heal skill of every evaluated loadout.
inline constexpr int SKILL_LEVEL = 200;
// Recalculation pause after the last change of the form.
inline constexpr int DEBOUNCE_MS = 300;
// Rows of the search field's drop-down.
inline constexpr int MAX_RESULTS = 8;
inline constexpr int STATS_PANEL_W = 200;

// The content of the calculator's scrolled areas: the application's style
// paints every plain widget, so their rows would cover the card's translucency.
inline constexpr char CLEAR_BACKGROUND_STYLE[] = "QWidget { background: transparent; }";

// The thin vertical scroll bar of the calculator's scrolled areas.
inline constexpr char CALC_SCROLLBAR_STYLE[] =
    "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
    "QScrollBar::handle:vertical { background: rgba(80, 80, 100, 160); border-radius: 3px; min-height: 20px; "
    "}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";

// The one look of the form's inputs (search fields, spin boxes, the pet-effect list).
inline constexpr char INPUT_LOOK[] =
    "color: #e0e0e0; font-size: 13px; background: rgba(20, 20, 35, 200); border: 1px solid #444444;"
    " border-radius: 3px;";

// A label's look: its colour and pixel size over a transparent background.
inline QString label_style(int px, const char* color, bool bold = false) {
    return QStringLiteral("color: %1; font-size: %2px; background: transparent;%3")
        .arg(QLatin1String(color))
        .arg(px)
        .arg(bold ? QStringLiteral(" font-weight: bold;") : QString());
}

}  // namespace vardant::overlay::item_card
