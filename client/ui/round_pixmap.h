#pragma once
// A picture cut to a circle: user pictures in the sidebar and on the cards.
// GUI thread only (QPixmap).
#include <QPixmap>

namespace vardant::ui {

// `source` scaled to cover a size by size square, centred and clipped to the
// circle in it; transparent outside it, and wholly when `source` is null.
QPixmap round_pixmap(const QPixmap& source, int size);

}  // namespace vardant::ui
