/*
 * Turns a planet record and its picture size into a scale, and each location record into a shape
 * in image pixels. A view transform then maps those shapes to widget pixels for the hit scores.
 * The scale has to come first, since every shape is computed through it and would be stale under
 * another planet's scale. Zooming and panning change only the view transform, so the shapes stay
 * valid while the user moves around. The functions hold no changing state, and missing or wrongly
 * typed JSON members fall back to defaults or to an absent result.
 */
#include "client/ui/widgets/map_geometry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/ui/widgets/location_record.h"

namespace vardant::ui {

namespace map_canvas {

QColor type_color(std::string_view type) {
    for (const TypeColor& entry : TYPE_COLORS) {
        if (entry.type == type) return entry.color;
    }
    return DEFAULT_COLOR;
}

}  // namespace map_canvas

namespace {

// A missing or non-object member yields a shared empty object, so lookups can be chained without
// null checks. Otherwise the reference points into `object`, which must outlive it.
const Json& member_object(const Json& object, std::string_view key) {
    static const Json empty = Json::object();
    const Json* value = find_member(object, key);
    return value != nullptr && value->is_object() ? *value : empty;
}

double number_or_zero(const Json& object, std::string_view key) {
    return optional_number_member(object, key).value_or(0.0);
}

// Gives a colour only for an array of exactly three numbers; for anything else the caller falls
// back to the type's colour. Fractions are cut off, and 300 becomes 255.
std::optional<QColor> mob_color(const Json& record) {
    const Json* color = find_member(record, "_mob_color");
    if (color == nullptr || !color->is_array() || color->size() != 3) return std::nullopt;
    int channels[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!(*color)[i].is_number()) return std::nullopt;
        channels[i] = std::clamp(static_cast<int>((*color)[i].get<double>()), 0, 255);
    }
    return QColor(channels[0], channels[1], channels[2]);
}

// Accepts two opposite corners in any order, so the box never has a negative width or height.
QRectF box_of(double x1, double y1, double x2, double y2) {
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
}

}  // namespace

// With p = 0.5 a channel of 100 becomes 177 (177.5 cut off), and with p = 1 every channel is 255.
// The result is opaque, as the alpha of `color` is not carried over.
QColor lighten(const QColor& color, double p) {
    const auto channel = [p](int v) { return std::min(255, static_cast<int>(v + (255 - v) * p)); };
    return QColor(channel(color.red()), channel(color.green()), channel(color.blue()));
}

// With px = py = 0, ph = 8192 and r = 8, game y 8192 lands on image row 0 and game y 0 on row
// 1024.
QPointF MapScale::to_image(double game_x, double game_y) const {
    return QPointF((game_x - px) / r, (ph - (game_y - py)) / r);
}

// A picture of 1024 x 512 with a Width of 2 gives t = 512, r = 16 and min_zoom = 0.5.
MapScale make_map_scale(const Json& planet, QSize image_size) {
    MapScale scale;
    const Json& map = member_object(member_object(planet, "Properties"), "Map");
    double width_tiles = optional_number_member(map, "Width").value_or(1.0);
    // Written as a negated test so that NaN also falls back to 1; t divides below and must not be
    // zero.
    if (!(width_tiles > 0)) width_tiles = 1.0;
    const double image_width = image_size.width() > 0 ? image_size.width() : 1.0;
    const double image_height = image_size.height() > 0 ? image_size.height() : 1.0;
    scale.image_size = QSizeF(image_width, image_height);
    scale.t = image_width / width_tiles;
    scale.r = map_canvas::EU_PER_TILE / scale.t;
    const double tile = scale.t * scale.r;
    scale.px = number_or_zero(map, "X") * tile;
    scale.py = number_or_zero(map, "Y") * tile;
    scale.ph = number_or_zero(map, "Height") * tile;
    // At this zoom the view's height, t / zoom, equals the picture's longer side.
    scale.min_zoom = scale.t / std::max(image_width, image_height);
    return scale;
}

std::optional<QPointF> location_game_point(const Json& record) {
    const Json& properties = member_object(record, "Properties");
    const Json* source = &member_object(properties, "Coordinates");
    // Only an empty or missing Coordinates falls through to Data. A non-empty one without
    // Longitude or x gives no point, even if Data has one.
    if (source->empty()) source = &member_object(properties, "Data");
    if (source->contains("Longitude")) {
        return QPointF(number_or_zero(*source, "Longitude"), number_or_zero(*source, "Latitude"));
    }
    if (source->contains("x")) return QPointF(number_or_zero(*source, "x"), number_or_zero(*source, "y"));
    return std::nullopt;
}

LocationGeometry make_location_geometry(const Json& record, const MapScale& scale) {
    LocationGeometry g;
    g.id = location_id(record);
    g.type = location_type(record);
    g.is_teleporter = g.type == "Teleporter";
    const Json& properties = member_object(record, "Properties");
    const std::string shape = optional_string_member(properties, "Shape").value_or(std::string());
    const Json& data = member_object(properties, "Data");
    if (shape == "Polygon") {
        g.kind = ShapeKind::polygon;
        const Json* vertices = find_member(data, "vertices");
        if (vertices != nullptr && vertices->is_array()) {
            // Vertices are a flat list x0, y0, x1, y1 and so on; an odd last value is ignored, so
            // [10, 20, 30] gives one vertex.
            for (size_t i = 0; i + 1 < vertices->size(); i += 2) {
                const Json& x = (*vertices)[i];
                const Json& y = (*vertices)[i + 1];
                // A pair with a null is dropped, while any other non-number counts as 0 and keeps
                // its vertex.
                if (x.is_null() || y.is_null()) continue;
                g.polygon << scale.to_image(x.is_number() ? x.get<double>() : 0.0,
                                            y.is_number() ? y.get<double>() : 0.0);
            }
        }
        if (!g.polygon.isEmpty()) g.bbox = g.polygon.boundingRect();
    } else if (shape == "Circle") {
        g.kind = ShapeKind::circle;
        g.center = scale.to_image(number_or_zero(data, "x"), number_or_zero(data, "y"));
        // A radius is a length, so it is only divided by r, without the origin shift or the y
        // flip: 1600 units at r = 16 are 100 pixels.
        g.radius = number_or_zero(data, "radius") / scale.r;
        g.bbox = box_of(g.center.x() - g.radius, g.center.y() - g.radius, g.center.x() + g.radius,
                        g.center.y() + g.radius);
    } else if (shape == "Rectangle") {
        g.kind = ShapeKind::rectangle;
        const double x = number_or_zero(data, "x");
        const double y = number_or_zero(data, "y");
        const QPointF s = scale.to_image(x, y);
        const QPointF e =
            scale.to_image(x + number_or_zero(data, "width"), y + number_or_zero(data, "height"));
        g.bbox = box_of(s.x(), s.y(), e.x(), e.y());
        // The y flip puts `e` above `s` for a positive height, so the top comes from `e`. With r =
        // 1, px = py = 0 and ph = 100, x 10, y 20, width 30, height 40 give s = (10, 80), e = (40,
        // 40) and the rect (10, 40, 30, 40). A negative size stays negative here, unlike in
        // `bbox`.
        g.rect = QRectF(s.x(), e.y(), e.x() - s.x(), s.y() - e.y());
    } else {
        // Any other or missing shape is a point. It needs both coordinates and never looks in
        // Data, so it is stricter than location_game_point.
        g.kind = ShapeKind::point;
        const Json& coordinates = member_object(properties, "Coordinates");
        if (coordinates.contains("Longitude") && coordinates.contains("Latitude")) {
            g.has_point = true;
            g.point = scale.to_image(number_or_zero(coordinates, "Longitude"),
                                     number_or_zero(coordinates, "Latitude"));
            g.bbox = box_of(g.point.x() - map_canvas::POINT_BOX, g.point.y() - map_canvas::POINT_BOX,
                            g.point.x() + map_canvas::POINT_BOX, g.point.y() + map_canvas::POINT_BOX);
        }
    }
    if (g.is_area()) {
        const auto mob = g.type == "MobArea" ? mob_color(record) : std::nullopt;
        g.base = mob ? *mob : map_canvas::type_color(g.type);
    }
    return g;
}

QPointF ViewTransform::to_widget(QPointF image) const {
    return QPointF((image.x() - left) * scale, (image.y() - top) * scale);
}

QPointF ViewTransform::to_image(QPointF widget) const {
    // Without a scale there is nothing to divide by, so every position maps to the view's corner.
    if (!valid()) return QPointF(left, top);
    return QPointF(left + widget.x() / scale, top + widget.y() / scale);
}

QRectF ViewTransform::image_rect(double margin) const {
    const double grow = valid() ? margin / scale : 0;
    return QRectF(left - grow, top - grow, view_width + 2 * grow, view_height + 2 * grow);
}

// The zoom sets how many tiles fit vertically: t = 512 at zoom 2 shows 256 image pixels of height.
// A widget of 800 x 400 then shows 512 across, at a scale of 1.5625 on both axes.
ViewTransform make_view_transform(QPointF center, double zoom, double t, QSize widget) {
    ViewTransform view;
    // Returning early leaves scale at 0, which is what makes valid() false.
    if (widget.height() <= 0 || zoom <= 0) {
        view.left = center.x();
        view.top = center.y();
        return view;
    }
    view.view_height = t / zoom;
    view.view_width = static_cast<double>(widget.width()) / widget.height() * view.view_height;
    view.left = center.x() - view.view_width / 2;
    view.top = center.y() - view.view_height / 2;
    view.scale = widget.height() / view.view_height;
    return view;
}

bool passes_layer_filter(const LocationGeometry& location, const std::set<std::string>& visible_types,
                         const std::set<int64_t>& search_ids, const std::optional<int64_t>& selected) {
    // Selection and search hits come before the type tests, so they show even with their layer
    // off. A location without an id can pass only by its type.
    if (location.id && selected && *location.id == *selected) return true;
    if (location.id && !search_ids.empty() && search_ids.count(*location.id) != 0) return true;
    const auto visible = [&](const char* type) { return visible_types.count(type) != 0; };
    if (location.is_area()) {
        if (visible_types.count(location.type) != 0) return true;
        if (location.type == "PvpLootArea" && visible("PvpArea")) return true;
        // The four types named here never show through "OtherArea"; a ZoneArea, for one, shows
        // through either its own layer or this one.
        return visible("OtherArea") && location.type != "MobArea" && location.type != "PvpArea" &&
               location.type != "LandArea" && location.type != "PvpLootArea";
    }
    if (visible_types.count(location.type) != 0) return true;
    return visible("OtherLocation") && location.type != "Teleporter";
}

QPolygonF widget_polygon(const LocationGeometry& location, const ViewTransform& view) {
    QPolygonF polygon;
    polygon.reserve(location.polygon.size());
    for (const QPointF& vertex : location.polygon) polygon << view.to_widget(vertex);
    return polygon;
}

bool polygon_contains(const QPolygonF& polygon, QPointF position) {
    bool inside = false;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[j];
        // One end is compared strictly and the other not, so a vertex at the pointer's height is
        // not counted twice. Horizontal edges never pass, which keeps the division below from
        // being by zero.
        if ((a.y() > position.y()) != (b.y() > position.y())) {
            const double cross_x = (b.x() - a.x()) * (position.y() - a.y()) / (b.y() - a.y()) + a.x();
            // Counts crossings to the right of the position: in a square from (0, 0) to (10, 10),
            // the point (5, 5) crosses only the edge at x = 10, so it is inside.
            if (position.x() < cross_x) inside = !inside;
        }
    }
    return inside;
}

double polygon_area(const QPolygonF& polygon) {
    const qsizetype n = polygon.size();
    if (n < 3) return std::numeric_limits<double>::infinity();
    double twice = 0;
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        twice += polygon[j].x() * polygon[i].y() - polygon[i].x() * polygon[j].y();
    }
    // The sign of the sum depends on the winding direction, so the absolute value makes both
    // directions score alike.
    return std::abs(twice) / 2;
}

std::optional<double> hit_score(const LocationGeometry& location, const ViewTransform& view,
                                QPointF position) {
    switch (location.kind) {
        case ShapeKind::circle: {
            const double radius = location.radius * view.scale;
            const QPointF center = view.to_widget(location.center);
            if (std::hypot(position.x() - center.x(), position.y() - center.y()) > radius)
                return std::nullopt;
            // A circle scores its radius, not its area, so one of radius 50 ranks before a 10 x 10
            // rectangle, which scores 100.
            return radius;
        }
        case ShapeKind::rectangle: {
            const QPointF a = view.to_widget(location.rect.topLeft());
            const QPointF b = view.to_widget(location.rect.bottomRight());
            // Normalised again because the stored rect can have a negative width or height, which
            // would make the range tests below reject every position.
            const QRectF box = box_of(a.x(), a.y(), b.x(), b.y());
            if (position.x() < box.left() || position.x() > box.right() || position.y() < box.top() ||
                position.y() > box.bottom()) {
                return std::nullopt;
            }
            return box.width() * box.height();
        }
        case ShapeKind::polygon: {
            if (location.polygon.isEmpty()) return std::nullopt;
            const QPolygonF polygon = widget_polygon(location, view);
            if (!polygon_contains(polygon, position)) return std::nullopt;
            return polygon_area(polygon);
        }
        case ShapeKind::point: {
            if (!location.has_point) return std::nullopt;
            const QPointF at = view.to_widget(location.point);
            const double distance = std::hypot(position.x() - at.x(), position.y() - at.y());
            // The reach is in widget pixels, so a point is as easy to hit at any zoom.
            const double reach =
                location.is_teleporter ? map_canvas::HIT_BUFFER_TP : map_canvas::HIT_BUFFER_OTHER;
            if (distance > reach) return std::nullopt;
            // The reach is at most 14, so point scores lie between -1000 and -986, below any
            // area's score, and the nearest point wins.
            return distance - 1000;
        }
    }
    return std::nullopt;
}

}  // namespace vardant::ui
