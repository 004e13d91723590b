#pragma once
// The overlay layer's own overlays over a stand-in for the game.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

// Four toasts in the bottom-right corner: Trade, Global, Vardant and Stream
// with their buttons, one elided title and one body cut at its height.
QImage toasts_shot(ShotContext& context);

}  // namespace vardant::tools
