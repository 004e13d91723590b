#pragma once
// The Maps page's and the map overlay's shots on the maps fixtures, served by
// an in-process fake of their own with a private data cache; the page in a
// 1100 x 640 host.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class MapsPageView { calypso, search_atl, info_teleporter, info_mobarea, layers_all };

QImage maps_page_shot(ShotContext& context, MapsPageView view);

enum class MapOverlayView { small_info, medium_info, minified };

// The map overlay at (100, 100) on Calypso, composed over the game's stand-in.
QImage map_overlay_shot(ShotContext& context, MapOverlayView view);

}  // namespace vardant::tools
