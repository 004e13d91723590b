#pragma once
// Icons drawn from inline one-colour vector shapes, so that one shape serves
// in any colour and size (an inactive grey and an active accent version of the
// same button). A shape is SVG elements on a 24 by 24 grid without the svg
// root and without colours of their own; an element may name "currentColor"
// or carry a partial opacity. Nothing is cached: every call renders anew.
// GUI thread only (QPixmap).
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vardant::ui::icons {

extern const char DASHBOARD[];  // four rounded squares, two by two
extern const char WIKI[];       // open book: left page full, right page 0.7, spine 0.5
extern const char MAPS[];       // map pin with a round hole
extern const char SKILLS[];     // three rising bars
extern const char LOADOUT[];    // shield outline (even-odd)
extern const char INVENTORY[];  // cube: top full, left face 0.7, right face 0.5
extern const char EXCHANGE[];   // shop front with awning, counter and window
extern const char HUNT[];       // gun silhouette
extern const char USER[];       // head over a half-disc of shoulders
extern const char BELL[];       // bell with clapper
extern const char SETTINGS[];   // gear with a round hole
extern const char COPY[];       // two overlapping sheets
extern const char CHECK[];      // check mark
extern const char ARROW_LEFT[];
extern const char ARROW_RIGHT[];
extern const char UPDATE[];  // downward arrow over a bar
extern const char TRASH[];   // bin with lid
extern const char CLOSE[];   // diagonal cross: the close button of panels and overlays
// The exchange windows' icon strip, sections and order book.
extern const char MAGNIFIER[];      // magnifying glass
extern const char STAR_FILLED[];    // five-pointed star
extern const char STAR_OUTLINE[];   // five-pointed star, outline only
extern const char LIST_BULLETED[];  // three bullets with lines
extern const char TWO_PEOPLE[];     // two heads over shoulders
extern const char INFO_CIRCLE[];    // disc with an "i", cut out
extern const char CHEVRON_DOWN[];   // chevron pointing down
extern const char CHEVRON_RIGHT[];  // chevron pointing right
// The message-box signs: a flat shape with its mark cut out.
extern const char INFORMATION[];  // disc with an "i"
extern const char WARNING[];      // triangle with an "!"
extern const char CRITICAL[];     // disc with an "x"
extern const char QUESTION[];     // disc with a "?"

// Renders `elements` in `color` (#rrggbb or an SVG colour name) into a
// size by size pixmap with a transparent background.
QPixmap svg_pixmap(const QString& elements, const QString& color, int size = 24);
QIcon svg_icon(const QString& elements, const QString& color, int size = 24);

// "logo.png" of the assets folder, scaled to fit a size by size square
// keeping its aspect ratio; a null pixmap / empty icon when the file is
// missing or unreadable.
QPixmap vardant_logo_pixmap(int size = 16);
QIcon vardant_logo_icon(int size = 16);

}  // namespace vardant::ui::icons
