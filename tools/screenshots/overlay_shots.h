#pragma once
// The overlay layer's own overlays over a stand-in for the game.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

// Four toasts in the bottom-right corner: Trade, Global, Vardant and Stream
// with their buttons, one elided title and one body cut at its height.
QImage toasts_shot(ShotContext& context);

// The confirmation dialog centred: a skill decrease of four lines and its
// note, or (`long_list`) thirty lines scrolling within the detail area.
QImage confirm_shot(ShotContext& context, bool long_list);

// The notification history with global and exchange rows, read and unread,
// from the real notification manager; `unfolded` clicks the newest row open.
QImage notifications_shot(ShotContext& context, bool unfolded);

}  // namespace vardant::tools
