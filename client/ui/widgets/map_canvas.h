#pragma once
// One planet's map picture with its locations: teleporters and other points,
// land, mob, PvP, zone and event areas. Drag pans, the wheel zooms about the
// pointer, a double click shows the whole map again, hovering shows a tooltip
// and a click selects. Its owner sets the planet, the visible layers and the
// search hits, hovers or selects by `Id`, and centres the view on a location.
//
// GUI thread only. The location list is shared read-only with the owner; the
// canvas keeps its image-space geometry in its own table, index-aligned with
// the list. Location names are outside text: the tooltip shows them plainly.
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/widgets/map_geometry.h"
#include "client/ui/widgets/planet_image_cache.h"

class QLabel;
class QPainter;
class QTimeLine;
class QTimer;

namespace vardant::ui {

class MapCanvas : public QWidget {
    Q_OBJECT

public:
    explicit MapCanvas(QWidget* parent = nullptr);
    ~MapCanvas() override;

    // Shows a new planet: whole map, no hover, selection or search hits; the
    // visible layers stay. Stops a running centring animation.
    // Canvases given the same decoded picture share its pre-scaled levels.
    void set_planet(const Json& planet, const QImage& image, std::shared_ptr<const Json> locations);
    // The picture's levels; null without a picture (tests).
    const std::shared_ptr<const PlanetLevels>& levels() const { return levels_; }
    // The first loaded location with that id, or nothing (also for an id not loaded).
    void set_selected(std::optional<int64_t> location_id);
    void set_hovered(std::optional<int64_t> location_id);
    // Location types plus the pseudo-types "OtherArea" and "OtherLocation".
    void set_layers(std::set<std::string> visible_types);
    // Empty: no search.
    void set_search_results(std::set<int64_t> ids);
    // Jumps to the location's point; a zoom is clamped to [smallest, MAX_ZOOM].
    void center_on(const Json& location, std::optional<double> zoom = std::nullopt);
    // Animates there, zooming in to at least 1.0 and never out.
    void center_on_smart(const Json& location);
    // Animates there, keeping the zoom.
    void pan_to(const Json& location);

    const Json* find_by_id(int64_t location_id) const;
    // The shared list (an array), null before the first planet.
    std::shared_ptr<const Json> locations() const { return locations_; }

    // View state, for the owners' tests and the screenshots.
    double zoom() const { return zoom_; }
    double min_zoom() const { return scale_.min_zoom; }
    QPointF center() const { return center_; }
    const MapScale& scale() const { return scale_; }
    std::optional<int64_t> hovered_id() const { return hovered_; }
    std::optional<int64_t> selected_id() const { return selected_; }
    bool animating() const;
    QLabel* tooltip() const { return tooltip_; }
    // Widget position of an image point under the current view.
    QPointF image_to_widget(QPointF image) const;
    // Counts of the last paint: locations passing the layer filter, and drawn after culling.
    int last_passing() const { return last_passing_; }
    int last_drawn() const { return last_drawn_; }
    // The part of the drawn scene's plane the scene holds, in pixels of its
    // view (the view's own rectangle at a new scale); empty when none is drawn.
    QRect scene_area() const { return scene_.image.isNull() ? QRect() : scene_.area; }
    // The record under a widget position, as a click would find it.
    const Json* hit_test(QPointF position);

signals:
    // The record now under the pointer, or null; only when the id changes.
    void location_hovered(const Json& location);
    // The record under a click that did not drag (now the selection), or null.
    void location_clicked(const Json& location);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Target {
        double x = 0;
        double y = 0;
        double zoom = 0;
    };

    ViewTransform refresh_view();
    void clamp_center();
    std::optional<size_t> index_of(std::optional<int64_t> id) const;
    // The layer filter: the location's layer is on, it is selected, or a search hit.
    bool passes(size_t index) const;
    void refresh_layer_flags();
    std::optional<size_t> hit_index(QPointF position);
    void animate_to(const Json& location, double target_zoom);
    void on_animation_value(double progress);
    void on_animation_finished();
    void update_tooltip(std::optional<size_t> hit, QPoint position);
    void draw_location(QPainter& painter, size_t index, const ViewTransform& view, bool searching,
                       bool hovered, bool selected);
    // The picture and the locations under the view but the selected and the
    // hovered one: from the drawn scene when it covers the view at this scale
    // (a pan), else drawn anew; a new hover redraws only around the two.
    // Gives how far the scene was drawn off the exact view (under a pixel).
    QPointF draw_scene(QPainter& painter, const ViewTransform& view);
    // Where `view` (at the scene's scale) lies in the scene, in pixels of
    // the scene's view.
    QPointF place_in_scene(const ViewTransform& view) const;
    // Grows the scene to cover `shown` (pixels of the scene's view), drawing
    // only what it did not cover.
    void extend_scene(const QRect& shown);
    // Makes `wanted` the scene's area, keeping what it drew there and drawing
    // the rest; `counted`: the parts drawn stand for the scene in the paint counts.
    void grow_scene(const QRect& wanted, bool counted);
    // Draws one side of the margin around the view, then the next after the
    // events waiting now, until the margin is drawn all round.
    void grow_scene_side();
    // The scene after the hovered location changed: the old one's and the
    // new one's surroundings drawn again.
    void repaint_hover_region();
    // Draws the picture and the locations into a part of the scene (pixels of
    // its view); `whole`: the part stands for the scene in the paint counts.
    void paint_scene_part(const QRect& part, bool whole);
    // The drawn scene no longer shows what the view shows.
    void forget_scene();

    Json planet_;
    QImage image_;
    // The picture and its pre-scaled halvings, largest first: a paint draws
    // from the smallest one that still has the widget's resolution.
    std::shared_ptr<const PlanetLevels> levels_;
    // The scene as last drawn: the picture, black around it, and the
    // locations but the selected and the hovered one, at one scale. A pan
    // draws it moved, drawing only what the view uncovers (with a margin in
    // the pan's direction), instead of drawing everything again; the two left
    // out are drawn over it. Let go while the canvas is hidden.
    struct SceneView {
        QImage image;
        // Pixel (0, 0) of this view is the scene's origin; `area` is the part
        // of the plane of its pixels that `image` holds.
        ViewTransform view;
        QRect area;
        std::optional<int64_t> hovered;
    };
    SceneView scene_;
    std::shared_ptr<const Json> locations_;
    std::vector<LocationGeometry> geometry_;
    MapScale scale_;
    QPointF center_{0, 0};
    double zoom_ = 0.1;
    std::optional<int64_t> hovered_;
    std::optional<int64_t> selected_;
    std::set<std::string> visible_types_{"Teleporter", "LandArea"};
    // Per location, whether its type's layer is on (refreshed with the layers
    // or the planet), so a paint and a hit test compare no type texts.
    std::vector<char> layer_on_;
    std::set<int64_t> search_ids_;
    ViewTransform view_;

    QTimeLine* animation_ = nullptr;
    Target animation_start_;
    Target animation_end_;

    bool pressed_ = false;
    bool moved_ = false;
    QPointF press_point_;
    QPointF center_at_press_;

    QLabel* tooltip_ = nullptr;
    int last_passing_ = 0;
    int last_drawn_ = 0;
    // Starts the margin's drawing after a paint at a new scale; a new scale
    // ends the drawing of the last one's.
    QTimer* growth_timer_ = nullptr;
    uint64_t growth_generation_ = 0;
};

}  // namespace vardant::ui
