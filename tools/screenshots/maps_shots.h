#pragma once
// The map canvas's shots: a 1100 x 640 canvas in a host window on the
// fixtures' Calypso, loaded through the planet loader from the in-process fake
// (run the tool with --fixtures tests/fixtures/maps/service).
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class MapCanvasView { whole, all_layers, selected_hovered, search_dimmed, zoom5_polygon, tooltip };

QImage map_canvas_shot(ShotContext& context, MapCanvasView view);

}  // namespace vardant::tools
