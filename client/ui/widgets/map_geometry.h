#pragma once
// The map canvas's geometry without painting: the planet's scale, game to
// image to widget transforms, each location's image-space shape computed once
// per planet, the layer filter and the hit scores. Kept beside the records
// (index-aligned with them), so the shared records are never written.
#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::ui {

namespace map_canvas {
inline constexpr double EU_PER_TILE = 8192;
inline constexpr double MAX_ZOOM = 5.0;
inline constexpr double ZOOM_FACTOR = 1.1;
inline constexpr int DRAG_THRESHOLD = 3;
inline constexpr double HIT_BUFFER_TP = 14;
inline constexpr double HIT_BUFFER_OTHER = 10;
inline constexpr double TP_RADIUS = 4;
inline constexpr double TP_RADIUS_ACTIVE = 8;
inline constexpr double LOC_HALF = 7;
inline constexpr int ANIM_DURATION_MS = 300;
inline constexpr int ANIM_FPS = 60;
inline constexpr std::string_view SHAPE_TYPES[] = {"Circle", "Polygon", "Rectangle"};
inline constexpr QColor DEFAULT_COLOR{255, 255, 255};
struct TypeColor {
    std::string_view type;
    QColor color;
};
inline constexpr TypeColor TYPE_COLORS[] = {
    {"Teleporter", QColor(0, 255, 255)},    {"LandArea", QColor(0, 255, 0)},
    {"ZoneArea", QColor(0, 0, 255)},        {"PvpLootArea", QColor(255, 0, 0)},
    {"PvpArea", QColor(255, 165, 0)},       {"MobArea", QColor(255, 255, 0)},
    {"Creature", QColor(255, 255, 0)},      {"EventArea", QColor(255, 255, 255)},
    {"WaveEventArea", QColor(128, 0, 128)},
};
// The type's colour in TYPE_COLORS, or DEFAULT_COLOR.
QColor type_color(std::string_view type);
// Image pixels around a point that its box reaches.
inline constexpr double POINT_BOX = 10;
// Widget pixels around the view within which locations are still drawn.
inline constexpr double CULL_MARGIN = 20;
}  // namespace map_canvas

// lighten(colour, p): each channel v becomes min(255, int(v + (255 - v) * p)).
QColor lighten(const QColor& color, double p);

// The planet's scale: image pixels per tile t, game units per pixel r and the
// map's origin, from `Properties.Map` and the picture's size. A `Width` that
// is missing, null or not above 0 counts as 1, an empty picture as 1 x 1.
struct MapScale {
    double t = 1.0;
    double r = 1.0;
    double px = 0;  // X x tile size, game units
    double py = 0;
    double ph = 0;  // Height x tile size
    double min_zoom = 0.1;
    QSizeF image_size{0, 0};

    // Game units to image pixels; y flips (game north is image up).
    QPointF to_image(double game_x, double game_y) const;
};
MapScale make_map_scale(const Json& planet, QSize image_size);

enum class ShapeKind { point, circle, rectangle, polygon };

// One location's identity and image-space shape.
struct LocationGeometry {
    std::optional<int64_t> id;
    std::string type;
    ShapeKind kind = ShapeKind::point;
    bool is_teleporter = false;
    // For a point: whether it has both coordinates (else never drawn or hit).
    bool has_point = false;
    QPointF point;      // points
    QPointF center;     // circles
    double radius = 0;  // circles
    QRectF rect;        // rectangles (left, top, width, height)
    QPolygonF polygon;  // polygons
    std::optional<QRectF> bbox;
    // Fill colour of an area: `_mob_color` for a mob area, else its type's.
    QColor base;

    bool is_area() const { return kind != ShapeKind::point; }
};
LocationGeometry make_location_geometry(const Json& record, const MapScale& scale);

// A location's centring point in game units: `Properties.Coordinates` when it
// is a non-empty object, else `Properties.Data`; (Longitude, Latitude), else
// (x, y), else none.
std::optional<QPointF> location_game_point(const Json& record);

// The view: image pixels to widget pixels with one scale on both axes.
struct ViewTransform {
    double left = 0;
    double top = 0;
    double scale = 0;  // widget pixels per image pixel; 0 for a widget of height 0
    double view_width = 0;
    double view_height = 0;

    bool valid() const { return scale > 0; }
    QPointF to_widget(QPointF image) const;
    QPointF to_image(QPointF widget) const;
    // The view rectangle in image pixels grown by `margin` widget pixels.
    QRectF image_rect(double margin = 0) const;
};
ViewTransform make_view_transform(QPointF center, double zoom, double t, QSize widget);

// The layer filter: selected, a search hit, or of a visible type (with the
// pseudo-types "OtherArea"/"OtherLocation" and "PvpLootArea" under "PvpArea").
bool passes_layer_filter(const LocationGeometry& location, const std::set<std::string>& visible_types,
                         const std::set<int64_t>& search_ids, const std::optional<int64_t>& selected);

// The polygon of a location in widget pixels (closed by the caller).
QPolygonF widget_polygon(const LocationGeometry& location, const ViewTransform& view);
// Even-odd ray casting as the hit test defines it.
bool polygon_contains(const QPolygonF& polygon, QPointF position);
// Shoelace area; +infinity below three vertices.
double polygon_area(const QPolygonF& polygon);
// The location's score at a widget position (lower wins), or none when it is
// not hit. Points score distance - 1000, so any point beats every area.
std::optional<double> hit_score(const LocationGeometry& location, const ViewTransform& view,
                                QPointF position);

}  // namespace vardant::ui
