#pragma once
// The Maps page's shots: the page in a 1100 x 640 host on the maps fixtures,
// served by an in-process fake of its own with a private data cache.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class MapsPageView { calypso, search_atl, info_teleporter, info_mobarea, layers_all };

QImage maps_page_shot(ShotContext& context, MapsPageView view);

}  // namespace vardant::tools
