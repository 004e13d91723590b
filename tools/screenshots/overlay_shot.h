#pragma once
// Overlays are translucent windows over the game, and the offscreen screen
// holds one window at a time, so an overlay shot is composed: a fixed backdrop
// standing in for the game, then each window's own image at its place and
// window opacity, in the order given (bottom first).
#include <vector>

#include <QImage>
#include <QPoint>

class QWidget;

namespace vardant::tools {

// The stand-in for the game: 1920×1080, a dark green gradient with a faint
// grid, drawn at the first call.
const QImage& stand_in_desktop();

// The stand-in desktop, then `backdrop` (when given, e.g. a game capture) at
// `backdrop_at`, then the windows.
QImage compose_overlay_shot(const std::vector<QWidget*>& windows, const QImage& backdrop = QImage(),
                            QPoint backdrop_at = QPoint());

}  // namespace vardant::tools
