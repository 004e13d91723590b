#pragma once
// The in-game search bar and the overlays that stand in for later subsystems,
// over a stand-in for the game, with a scripted search.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class SearchBarView { idle, focused, results, menu, not_found, unread, category_picker };

QImage search_bar_shot(ShotContext& context, SearchBarView view);
// The item, map, exchange, profile and society stand-ins side by side.
QImage standins_shot(ShotContext& context);

}  // namespace vardant::tools
