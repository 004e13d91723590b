/*
 * Draws a planet picture with its locations and lets the user pan, zoom, hover and select.
 * set_planet builds one geometry entry per record, in record order, so one index serves
 * locations_, geometry_ and layer_on_. The view is derived from center_ and zoom_; input and the
 * animation change those two and ask for a paint. paintEvent draws a cached picture, the scene,
 * and puts the selected and hovered locations over it. A new planet, selection, layer set or
 * search drops the scene, a pan extends it, and a new scale replaces it.
 */
#include "client/ui/widgets/map_canvas.h"

#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeLine>
#include <QTimer>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/location_record.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::ui {

namespace {

// What the signals carry when nothing is under the cursor. As a static object it lets the
// conditional in each emit yield a reference, so the hit record is not copied there.
const Json& null_record() {
    static const Json null;
    return null;
}

// Pixels drawn beyond the view in a pan's direction, for its next steps to reuse.
constexpr int kSceneMargin = 256;
// How long after the last paint at a new scale the margin starts to be drawn
// all round: a frame.
constexpr int kSceneGrowthDelayMs = 16;

// True when the two boxes share no point. Boxes that merely touch count as overlapping, so a
// location right on the edge is still drawn.
bool outside(const QRectF& box, const QRectF& cull) {
    return box.right() < cull.left() || box.left() > cull.right() || box.bottom() < cull.top() ||
           box.top() > cull.bottom();
}

// The display name wins over Name, and the type follows in brackets when both are known: a name A
// and a type B give "A  (B)". With one of them missing the other stands alone, and with neither
// the text is empty, which update_tooltip takes as a reason to hide.
QString tooltip_text(const Json& record) {
    std::string name = optional_string_member(record, "_mob_display_name").value_or(std::string());
    if (name.empty()) name = optional_string_member(record, "Name").value_or(std::string());
    const std::string type = location_type(record);
    if (!name.empty() && !type.empty()) return QString::fromStdString(name + "  (" + type + ")");
    return QString::fromStdString(name.empty() ? type : name);
}

}  // namespace

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    tooltip_ = new QLabel(this);
    tooltip_->setObjectName(QStringLiteral("mapTooltip"));
    tooltip_->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0, 0, 0, 0.85); color: %1; border: 1px solid "
                       "%2; font-size: 11px; padding: 4px 8px; border-radius: 4px; }")
            .arg(QLatin1String(theme::TEXT), QLatin1String(theme::BORDER)));
    // The tooltip is a child lying over the map near the cursor, so it must let through the moves
    // and clicks meant for the canvas.
    tooltip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tooltip_->hide();
    animation_ = new QTimeLine(map_canvas::ANIM_DURATION_MS, this);
    animation_->setUpdateInterval(1000 / map_canvas::ANIM_FPS);
    connect(animation_, &QTimeLine::valueChanged, this, &MapCanvas::on_animation_value);
    connect(animation_, &QTimeLine::finished, this, &MapCanvas::on_animation_finished);
    growth_timer_ = new QTimer(this);
    // draw_scene starts this timer again at each paint at a new scale outside a flight, which
    // pushes the growth back until the zooming pauses.
    growth_timer_->setSingleShot(true);
    growth_timer_->setInterval(kSceneGrowthDelayMs);
    connect(growth_timer_, &QTimer::timeout, this, &MapCanvas::grow_scene_side);
}

// Members are destroyed only after this body, so the picture and its levels are dropped by hand
// first. Otherwise the canvas would still hold them while the release runs.
MapCanvas::~MapCanvas() {
    levels_.reset();
    image_ = QImage();
    release_unused_planet_pictures();
}

void MapCanvas::set_planet(const Json& planet, const QImage& image, std::shared_ptr<const Json> locations) {
    animation_->stop();  // its target lies in the old picture
    planet_ = planet;
    image_ = image;
    levels_ = planet_levels(image_);
    // The picture this canvas showed before may be unused now.
    release_unused_planet_pictures();
    // Anything but an array is replaced by an empty one, so the loop below and the look-ups by
    // index can rely on an array.
    locations_ = locations && locations->is_array() ? std::move(locations)
                                                    : std::make_shared<const Json>(Json::array());
    hovered_.reset();
    selected_.reset();
    search_ids_.clear();
    scale_ = make_map_scale(planet_, image_.isNull() ? QSize() : image_.size());
    geometry_.clear();
    geometry_.reserve(locations_->size());
    // Each record gets an entry, even one without a usable id or position: leaving one out would
    // shift the later indices off their records. The layer flags are sized from this list, so they
    // are refreshed after it is filled.
    for (const Json& record : *locations_) geometry_.push_back(make_location_geometry(record, scale_));
    refresh_layer_flags();
    center_ = QPointF(scale_.image_size.width() / 2, scale_.image_size.height() / 2);
    zoom_ = scale_.min_zoom;
    forget_scene();
}

// A linear search in which the first match wins when records share an id. The early return
// matters: compared as optionals, an absent id would equal that of the first record without one.
std::optional<size_t> MapCanvas::index_of(std::optional<int64_t> id) const {
    if (!id) return std::nullopt;
    for (size_t i = 0; i < geometry_.size(); ++i) {
        if (geometry_[i].id == id) return i;
    }
    return std::nullopt;
}

const Json* MapCanvas::find_by_id(int64_t location_id) const {
    const auto index = index_of(location_id);
    return index ? &(*locations_)[*index] : nullptr;
}

// An id that is not on this planet clears the selection. A change drops the scene because the
// scene leaves the selected location out: the one selected before has to be drawn back into it.
void MapCanvas::set_selected(std::optional<int64_t> location_id) {
    const std::optional<int64_t> selected = index_of(location_id) ? location_id : std::nullopt;
    if (selected == selected_) {
        update();
        return;
    }
    selected_ = selected;
    forget_scene();
}

// Unlike a selection, a hover keeps the scene. At the next paint draw_scene sees that
// scene_.hovered differs and redraws just the region around the two locations.
void MapCanvas::set_hovered(std::optional<int64_t> location_id) {
    hovered_ = index_of(location_id) ? location_id : std::nullopt;
    update();
}

void MapCanvas::set_layers(std::set<std::string> visible_types) {
    visible_types_ = std::move(visible_types);
    refresh_layer_flags();
    forget_scene();
}

// Stores the layer filter's answer for each location, so that paints and hit tests need not run
// the filter. It is asked with no search and no selection, which passes and paint_scene_part
// consider themselves, so a new search or selection leaves the flags valid.
void MapCanvas::refresh_layer_flags() {
    static const std::set<int64_t> no_search;
    layer_on_.resize(geometry_.size());
    for (size_t i = 0; i < geometry_.size(); ++i) {
        layer_on_[i] = passes_layer_filter(geometry_[i], visible_types_, no_search, std::nullopt) ? 1 : 0;
    }
}

bool MapCanvas::passes(size_t index) const {
    if (layer_on_[index] != 0) return true;
    const std::optional<int64_t>& id = geometry_[index].id;
    return id && ((selected_ && *id == *selected_) || search_ids_.count(*id) != 0);
}

void MapCanvas::set_search_results(std::set<int64_t> ids) {
    search_ids_ = std::move(ids);
    forget_scene();
}

bool MapCanvas::animating() const { return animation_->state() == QTimeLine::Running; }

ViewTransform MapCanvas::refresh_view() {
    view_ = make_view_transform(center_, zoom_, scale_.t, size());
    return view_;
}

QPointF MapCanvas::image_to_widget(QPointF image) const {
    return make_view_transform(center_, zoom_, scale_.t, size()).to_widget(image);
}

// This keeps the centre on the picture, not the edges of the view, so near a border up to half of
// the view can lie beyond the picture.
void MapCanvas::clamp_center() {
    center_.setX(std::clamp(center_.x(), 0.0, scale_.image_size.width()));
    center_.setY(std::clamp(center_.y(), 0.0, scale_.image_size.height()));
}

void MapCanvas::center_on(const Json& location, std::optional<double> zoom) {
    const auto point = location_game_point(location);
    if (!point) return;
    // std::clamp needs a lower bound no greater than the upper one. The inner max ensures that
    // when min_zoom lies above MAX_ZOOM, and the zoom then becomes min_zoom.
    if (zoom) zoom_ = std::clamp(*zoom, scale_.min_zoom, std::max(scale_.min_zoom, map_canvas::MAX_ZOOM));
    center_ = scale_.to_image(point->x(), point->y());
    clamp_center();
    update();
}

// Zooms in to at least 1 but never out: from 0.3 the flight ends at 1, from 2.5 it stays at 2.5.
void MapCanvas::center_on_smart(const Json& location) { animate_to(location, std::max(zoom_, 1.0)); }

void MapCanvas::pan_to(const Json& location) { animate_to(location, zoom_); }

// Starts from the present centre and zoom, so a new target during a flight carries on without a
// jump. stop() does not emit finished, so the abandoned flight does not leap to its own end. A
// location without a point leaves the view and a running flight alone.
void MapCanvas::animate_to(const Json& location, double target_zoom) {
    const auto point = location_game_point(location);
    if (!point) return;
    animation_->stop();
    const QPointF target = scale_.to_image(point->x(), point->y());
    animation_start_ = {center_.x(), center_.y(), zoom_};
    animation_end_ = {target.x(), target.y(), target_zoom};
    animation_->setCurrentTime(0);
    animation_->start();
}

void MapCanvas::on_animation_value(double progress) {
    // Slows the movement towards the end, on top of QTimeLine's default easing: a progress of 0.5
    // already covers 0.5 * 1.5 = 0.75 of the way.
    const double t = progress * (2 - progress);
    center_ = QPointF(animation_start_.x + (animation_end_.x - animation_start_.x) * t,
                      animation_start_.y + (animation_end_.y - animation_start_.y) * t);
    zoom_ = animation_start_.zoom + (animation_end_.zoom - animation_start_.zoom) * t;
    clamp_center();
    update();
}

// Sets the exact end values, so the result does not depend on what the last step computed. The
// time line has stopped by now, so a paint at a new scale from here on may start the growth timer.
void MapCanvas::on_animation_finished() {
    center_ = QPointF(animation_end_.x, animation_end_.y);
    zoom_ = animation_end_.zoom;
    clamp_center();
    update();
}

// Finds the location with the lowest hit score, the earlier one on a tie; one without an id or a
// box cannot be hit. The cheap box test in image coordinates runs first, and the search look-up
// and exact score follow only for what it leaves.
std::optional<size_t> MapCanvas::hit_index(QPointF position) {
    const ViewTransform view = refresh_view();
    if (!view.valid() || !locations_) return std::nullopt;
    std::optional<size_t> best;
    double best_score = std::numeric_limits<double>::infinity();
    // An area lies within its box, and a point's reach is at most the
    // teleporters' hit radius: what is farther is skipped before any conversion.
    const QPointF at = view.to_image(position);
    // One widget pixel of slack keeps rounding at a boundary from rejecting a hit.
    const double slack = 1.0 / view.scale;
    // Widget distances become image distances through the scale: at a scale of 0.5 a widget pixel
    // spans 2 image pixels, so the slack is 2 and the reach is twice the buffer plus 2.
    const double reach = map_canvas::HIT_BUFFER_TP / view.scale + slack;
    for (size_t i = 0; i < geometry_.size(); ++i) {
        const LocationGeometry& location = geometry_[i];
        if (!location.id || !location.bbox) continue;
        const QRectF& box = *location.bbox;
        if (location.is_area() ? (at.x() < box.left() - slack || at.x() > box.right() + slack ||
                                  at.y() < box.top() - slack || at.y() > box.bottom() + slack)
                               : (std::abs(at.x() - location.point.x()) > reach ||
                                  std::abs(at.y() - location.point.y()) > reach)) {
            continue;
        }
        if (!passes(i)) continue;
        const auto score = hit_score(location, view, position);
        if (score && *score < best_score) {
            best = i;
            best_score = *score;
        }
    }
    return best;
}

const Json* MapCanvas::hit_test(QPointF position) {
    const auto index = hit_index(position);
    return index ? &(*locations_)[*index] : nullptr;
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_.isNull() || !locations_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ViewTransform view = refresh_view();
    if (!view.valid()) return;
    // Drawn in whole pixels, the scene may sit a fraction of a pixel off the
    // view; what is drawn over it sits with it.
    painter.translate(draw_scene(painter, view));
    // The selected and the hovered location over the others.
    std::vector<size_t> on_top;
    // The hovered location comes second and so lies over the selected one; when both are the same
    // it is drawn once, with both flags set. The hover is checked with passes because a layer
    // change can hide a location that hovered_ still names, while a selected one is shown whatever
    // its layer.
    if (const auto index = index_of(selected_)) on_top.push_back(*index);
    if (const auto index = index_of(hovered_); index && hovered_ != selected_ && passes(*index))
        on_top.push_back(*index);
    const bool searching = !search_ids_.empty();
    const QRectF cull = view.image_rect(map_canvas::CULL_MARGIN);
    for (const size_t index : on_top) {
        const LocationGeometry& location = geometry_[index];
        if (location.bbox && outside(*location.bbox, cull)) continue;
        draw_location(painter, index, view, searching, location.id == hovered_, location.id == selected_);
    }
}

// Only marks the scene as gone. The next paint draws it anew, so several changes made before that
// paint cost a single redraw.
void MapCanvas::forget_scene() {
    scene_ = {};
    update();
}

QPointF MapCanvas::draw_scene(QPainter& painter, const ViewTransform& view) {
    // A new planet, layers, search or selection let the scene go already.
    const bool same_scale = !scene_.image.isNull() && scene_.view.scale == view.scale;
    if (!same_scale) {
        // A new scale is drawn for the view alone, as a zoom step needs it at once.
        const double ratio = devicePixelRatioF();
        // The image holds device pixels but is painted in widget coordinates: at a ratio of 2, a
        // widget of 800 x 600 gets 1600 x 1200 pixels.
        scene_ = {QImage(size() * ratio, QImage::Format_RGB32), view, rect(), hovered_};
        scene_.image.setDevicePixelRatio(ratio);
        paint_scene_part(scene_.area, true);
        // The margin a pan draws from is drawn a frame after the last paint
        // at a new scale, a side at a time, so the first step of a drag finds
        // it drawn and a zoom's next step is not kept waiting. Not while the
        // view flies: each of its frames is a new scale.
        ++growth_generation_;
        if (animating())
            growth_timer_->stop();
        else
            growth_timer_->start();
    } else {
        // The view's place in the scene, in whole pixels of the scene's view.
        const QPointF exact = place_in_scene(view);
        // A shift by whole pixels copies the scene without resampling it. The remainder goes back
        // to paintEvent as a translation: at an exact place of 10.3 the scene is shifted by 10,
        // and the returned 0.3 moves the locations drawn on top by the same amount, so they stay
        // aligned with it.
        const QPoint place = exact.toPoint();
        const QRect shown(place, size());
        if (!scene_.area.contains(shown)) extend_scene(shown);
        if (scene_.hovered != hovered_) repaint_hover_region();
        painter.drawImage(scene_.area.topLeft() - place, scene_.image);
        return exact - place;
    }
    painter.drawImage(QPoint(0, 0), scene_.image);
    return {};
}

// Gives the view's corner in widget pixels of the scene's own view: 20 image pixels further right
// at a scale of 0.5 is a place of 10. This holds only while both views share a scale, which both
// callers check first.
QPointF MapCanvas::place_in_scene(const ViewTransform& view) const {
    return {(view.left - scene_.view.left) * view.scale, (view.top - scene_.view.top) * view.scale};
}

void MapCanvas::extend_scene(const QRect& shown) {
    // The scene grows past the view by a margin on the sides the view went
    // beyond it, and keeps no more than a margin around the view.
    QRect wanted = scene_.area;
    if (shown.left() < wanted.left()) wanted.setLeft(shown.left() - kSceneMargin);
    if (shown.right() > wanted.right()) wanted.setRight(shown.right() + kSceneMargin);
    if (shown.top() < wanted.top()) wanted.setTop(shown.top() - kSceneMargin);
    if (shown.bottom() > wanted.bottom()) wanted.setBottom(shown.bottom() + kSceneMargin);
    // The intersection bounds the image however far a drag goes. For a view 800 wide, a pan of 10
    // to the left turns the scene's span 0..799 into -266..799; at 310 to the left it becomes
    // -566..745, and the far right is given up.
    grow_scene(wanted & shown.adjusted(-kSceneMargin, -kSceneMargin, kSceneMargin, kSceneMargin), true);
}

// Copies the pixels both areas share into a new image and paints only the parts the old scene did
// not cover. scene_.area must be set before those parts are painted, because paint_scene_part
// places its painter by it.
void MapCanvas::grow_scene(const QRect& wanted, bool counted) {
    const double ratio = scene_.image.devicePixelRatio();
    QImage image(wanted.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    {
        // The inner block ends the painter before the image is moved into the scene; an image must
        // not be moved away under an active painter.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(scene_.area.topLeft() - wanted.topLeft(), scene_.image);
    }
    const QRegion uncovered = QRegion(wanted) - QRegion(scene_.area);
    scene_.image = std::move(image);
    scene_.area = wanted;
    for (const QRect& part : uncovered) paint_scene_part(part, counted);
}

void MapCanvas::grow_scene_side() {
    // Time has passed since this call was scheduled: the scene may have been dropped, a flight
    // begun or the zoom changed. Each of these ends the growth here or at the scale check below.
    if (scene_.image.isNull() || animating() || image_.isNull() || !locations_) return;
    const ViewTransform view = refresh_view();
    if (!view.valid() || view.scale != scene_.view.scale) return;
    const QPoint place = place_in_scene(view).toPoint();
    const QRect full =
        QRect(place, size()).adjusted(-kSceneMargin, -kSceneMargin, kSceneMargin, kSceneMargin);
    // A view moved past the scene since the last paint: that paint draws it.
    if (!scene_.area.intersects(full)) return;
    // The left and right sides first (the height of the scene), then the top
    // and the bottom (its whole width).
    QRect wanted = scene_.area & full;
    // One side per call leaves room for input in between. For a view of 800 x 600 and a scene just
    // drawn for it, the width goes to 1056 and then 1312, and the height to 856 and then 1112,
    // after which the last branch ends the chain.
    if (wanted.left() > full.left()) {
        wanted.setLeft(full.left());
    } else if (wanted.right() < full.right()) {
        wanted.setRight(full.right());
    } else if (wanted.top() > full.top()) {
        wanted.setTop(full.top());
    } else if (wanted.bottom() < full.bottom()) {
        wanted.setBottom(full.bottom());
    } else {
        return;
    }
    // Nothing shown changes: the view lies within what the scene held.
    grow_scene(wanted, false);
    // The next side after the events waiting now, unless a new scale came.
    QTimer::singleShot(0, this, [this, generation = growth_generation_] {
        // A paint at a new scale raises the generation and starts the timer again. Without this
        // check, a chain left from the former scale would go on beside the new one.
        if (generation == growth_generation_) grow_scene_side();
    });
}

// The scene leaves the hovered location out, so a moved hover means drawing the old one back in
// and removing the new one. One rectangle spans both, so what lies between them is repainted too.
void MapCanvas::repaint_hover_region() {
    // The pixels either location covers, with room for the hover's wide outline.
    constexpr double kReach = 24;
    QRectF region;
    for (const std::optional<int64_t>& id : {scene_.hovered, hovered_}) {
        const auto index = index_of(id);
        if (!index) continue;
        const LocationGeometry& location = geometry_[*index];
        // A location without a box covers nothing drawn.
        if (!location.bbox) continue;
        const QRectF box(scene_.view.to_widget(location.bbox->topLeft()),
                         scene_.view.to_widget(location.bbox->bottomRight()));
        region |= box.normalized().adjusted(-kReach, -kReach, kReach, kReach);
    }
    scene_.hovered = hovered_;
    const QRect part = region.toAlignedRect() & scene_.area;
    if (!part.isEmpty()) paint_scene_part(part, false);
}

// Redraws one rectangle of the scene from scratch: black, then the picture, then the locations.
// Coordinates are those of the scene's view, and the translation brings the area's corner to the
// image's origin. The clip matters because location fills are translucent: drawn again over a
// neighbouring part, they would darken it. `whole` only decides whether the two counters are
// updated.
void MapCanvas::paint_scene_part(const QRect& part, bool whole) {
    QPainter painter(&scene_.image);
    painter.translate(-scene_.area.topLeft());
    painter.setClipRect(part);
    painter.fillRect(part, Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ViewTransform& view = scene_.view;
    // The part in image pixels; for the view's own rectangle, exactly the view's.
    const QRectF seen = part == rect() ? view.image_rect()
                                       : QRectF(view.to_image(part.topLeft()),
                                                view.to_image(QPointF(part.right() + 1, part.bottom() + 1)));

    const PlanetLevels& levels = *levels_;
    size_t level = 0;
    // Picks the smallest level that need not be enlarged. With levels 4096, 2048 and 1024 wide and
    // a scale of 0.3, the loop accepts 2048 (0.5) and stops before 1024 (0.25).
    while (level + 1 < levels.size() &&
           static_cast<double>(levels[level + 1].width()) / image_.width() >= view.scale) {
        ++level;
    }
    const double factor = static_cast<double>(levels[level].width()) / image_.width();
    // A few of the level's pixels more than the part: the smoothing at the
    // part's edge reads the picture beyond it, as it does inside a part, so
    // parts drawn apart meet without a seam.
    const double beyond = 2 / factor;
    const QRectF source =
        seen.adjusted(-beyond, -beyond, beyond, beyond).intersected(QRectF(QPointF(0, 0), scale_.image_size));
    // A part wholly beyond the picture keeps its black fill.
    if (!source.isEmpty()) {
        const QRectF level_source(source.topLeft() * factor, source.size() * factor);
        painter.drawImage(QRectF(view.to_widget(source.topLeft()), view.to_widget(source.bottomRight())),
                          levels[level], level_source);
    }

    // Every location its layer or the search shows but the selected and the
    // hovered one: areas first, then points.
    const double reach = map_canvas::CULL_MARGIN / view.scale;
    // The margin is given in widget pixels and so is divided by the scale. It is needed because
    // markers and outlines have sizes of their own on screen: one whose box lies just outside the
    // part can still reach into it.
    const QRectF cull = seen.adjusted(-reach, -reach, reach, reach);
    std::vector<size_t> passing;
    passing.reserve(geometry_.size());
    for (size_t i = 0; i < geometry_.size(); ++i) {
        const std::optional<int64_t>& id = geometry_[i].id;
        if (id && (id == selected_ || id == hovered_)) continue;  // drawn over the scene
        // The same rule as passes without its selection test, since the selected location has just
        // been skipped.
        if (layer_on_[i] != 0 || (id && search_ids_.count(*id) != 0)) passing.push_back(i);
    }
    const bool searching = !search_ids_.empty();
    int drawn = 0;
    for (const bool areas : {true, false}) {
        for (const size_t i : passing) {
            const LocationGeometry& location = geometry_[i];
            if (location.is_area() != areas) continue;
            if (location.bbox && outside(*location.bbox, cull)) continue;
            ++drawn;
            draw_location(painter, i, view, searching, false, false);
        }
    }
    if (whole) {
        last_passing_ = static_cast<int>(passing.size());
        last_drawn_ = drawn;
    }
}

// Frees the scene's memory while the canvas is out of sight. The next paint finds a null image and
// draws a new scene, and a growth step still pending finds it too and does nothing.
void MapCanvas::hideEvent(QHideEvent* event) {
    scene_ = {};
    QWidget::hideEvent(event);
}

// Draws one location: faded when a search leaves it out, otherwise with a glow for an active area,
// then the fill, then the outline. Fill and outline are separate passes because the painter's
// opacity would apply to both at once. Each path that changes the opacity sets it back to 1, so
// the next location does not inherit it.
void MapCanvas::draw_location(QPainter& painter, size_t index, const ViewTransform& view, bool searching,
                              bool hovered, bool selected) {
    const LocationGeometry& location = geometry_[index];
    const bool dimmed = searching && !(location.id && search_ids_.count(*location.id) != 0) && !hovered &&
                        !selected && location.type != "Teleporter";

    const QPolygonF polygon = location.kind == ShapeKind::polygon && !location.polygon.isEmpty()
                                  ? widget_polygon(location, view)
                                  : QPolygonF();
    // The shape in widget pixels, grown by `g` (polygons are not grown).
    const auto draw_shape = [&](double g) {
        switch (location.kind) {
            case ShapeKind::circle: {
                const double radius = location.radius * view.scale + g;
                painter.drawEllipse(view.to_widget(location.center), radius, radius);
                break;
            }
            case ShapeKind::rectangle:
                painter.drawRect(QRectF(view.to_widget(location.rect.topLeft()),
                                        view.to_widget(location.rect.bottomRight()))
                                     .normalized()
                                     .adjusted(-g, -g, g, g));
                break;
            case ShapeKind::polygon:
                if (!polygon.isEmpty()) painter.drawPolygon(polygon);
                break;
            // Points keep their size on screen at any zoom, unlike the other kinds, whose
            // measurements go through the view's scale.
            case ShapeKind::point: {
                const QPointF at = view.to_widget(location.point);
                if (location.is_teleporter) {
                    const double radius =
                        ((hovered || selected) ? map_canvas::TP_RADIUS_ACTIVE : map_canvas::TP_RADIUS) + g;
                    painter.drawEllipse(at, radius, radius);
                } else {
                    const double half = map_canvas::LOC_HALF + g;
                    painter.drawRect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half));
                }
                break;
            }
        }
    };
    if (location.kind == ShapeKind::point && !location.has_point) return;

    if (dimmed) {
        painter.setOpacity(0.25);
        painter.setPen(QPen(QColor(170, 170, 170), 1.5));
        painter.setBrush(QColor(136, 136, 136));
        draw_shape(0);
        painter.setOpacity(1.0);
        return;
    }

    QColor fill;
    QColor outline;
    double outline_width = 1;
    double fill_opacity = 1;
    if (location.is_area()) {
        if (selected || hovered) {
            painter.setBrush(Qt::NoBrush);
            painter.setOpacity(selected ? 0.45 : 0.3);
            painter.setPen(selected ? QPen(QColor(255, 255, 0), 14) : QPen(QColor(255, 165, 0), 8));
            // Drawn first so that the fill and the sharper outline lie over it. A pen straddles
            // its path, so around a selected circle the glow reaches 4 + 7 = 11 pixels out, and
            // around a hovered one 4 + 4 = 8.
            draw_shape(4);
        }
        if (selected) {
            fill = lighten(location.base, 0.5);
            fill_opacity = 0.85;
            outline = lighten(location.base, 0.7);
            outline_width = 5;
        } else if (hovered) {
            fill = lighten(location.base, 0.2);
            fill_opacity = 0.6;
            outline = lighten(location.base, 0.4);
            outline_width = 3;
        } else {
            fill = location.base;
            fill_opacity = 0.3;
            outline = location.base;
            outline_width = 1;
        }
    } else if (location.is_teleporter) {
        fill = selected ? QColor(255, 255, 0) : hovered ? QColor(255, 165, 0) : QColor(0, 255, 255);
        outline = selected ? QColor(255, 165, 0) : hovered ? QColor(255, 255, 0) : QColor(255, 0, 0);
        outline_width = (selected || hovered) ? 4 : 2;
        fill_opacity = selected ? 1.0 : 0.85;
    } else {
        fill = selected ? QColor(255, 255, 0) : hovered ? QColor(255, 165, 0) : QColor(255, 255, 255);
        outline = selected ? QColor(255, 165, 0) : hovered ? QColor(255, 255, 0) : QColor(0, 0, 0);
        outline_width = selected ? 4 : hovered ? 2 : 1;
        fill_opacity = selected ? 1.0 : hovered ? 0.8 : 0.7;
    }
    painter.setOpacity(fill_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    draw_shape(0);
    painter.setOpacity(1.0);
    painter.setPen(QPen(outline, outline_width));
    painter.setBrush(Qt::NoBrush);
    draw_shape(0);
}

void MapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    moved_ = false;
    press_point_ = event->position();
    center_at_press_ = center_;
    setCursor(Qt::ClosedHandCursor);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if (pressed_) {
        const double dx = position.x() - press_point_.x();
        const double dy = position.y() - press_point_.y();
        // The map follows the mouse from the first pixel; the threshold only decides whether the
        // release still counts as a click. The flag stays set for the rest of the drag, so one
        // that ends where it began selects nothing.
        if (std::abs(dx) > map_canvas::DRAG_THRESHOLD || std::abs(dy) > map_canvas::DRAG_THRESHOLD)
            moved_ = true;
        const ViewTransform view = refresh_view();
        if (view.valid()) {
            // Worked out from the press and not from the previous move, so rounding does not add
            // up and returning to the press point restores the centre. At a scale of 0.5, dragging
            // 30 pixels right moves the centre 60 image pixels left.
            center_ = center_at_press_ - QPointF(dx / view.scale, dy / view.scale);
            clamp_center();
        }
        update();
        return;
    }
    const auto hit = hit_index(position);
    const std::optional<int64_t> hit_id = hit ? geometry_[*hit].id : std::nullopt;
    // The signal goes out when the hovered id changes, not at each move within one location, while
    // the tooltip below follows the cursor every time.
    if (hit_id != hovered_) {
        hovered_ = hit_id;
        emit location_hovered(hit ? (*locations_)[*hit] : null_record());
        update();
    }
    setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update_tooltip(hit, position.toPoint());
}

void MapCanvas::update_tooltip(std::optional<size_t> hit, QPoint position) {
    const QString text = hit ? tooltip_text((*locations_)[*hit]) : QString();
    if (text.isEmpty()) {
        tooltip_->hide();
        return;
    }
    show_plain(tooltip_, text);
    // The position depends on the size of the new text, so the label is resized first. In a canvas
    // 400 wide with the cursor at x 350, a tooltip 100 wide would end at 466, so it flips to start
    // at 350 - 100 - 8 = 242. Likewise it drops below the cursor when it would pass the top.
    tooltip_->adjustSize();
    int x = position.x() + 16;
    int y = position.y() - tooltip_->height() - 8;
    if (x + tooltip_->width() > width()) x = position.x() - tooltip_->width() - 8;
    if (y < 0) y = position.y() + 20;
    tooltip_->move(x, y);
    tooltip_->show();
    tooltip_->raise();
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = false;
    setCursor(Qt::ArrowCursor);
    if (moved_) return;
    const auto hit = hit_index(event->position());
    const std::optional<int64_t> selected = hit ? geometry_[*hit].id : std::nullopt;
    if (selected != selected_) {
        selected_ = selected;
        forget_scene();
    }
    // Sent even when the selection stays the same, so a second click on the selected location is
    // reported too. A click on empty map clears the selection and sends the null record.
    emit location_clicked(hit ? (*locations_)[*hit] : null_record());
    update();
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a double click in place of the second press, so mousePressEvent does not reset
    // the flag for it.
    if (event->button() == Qt::LeftButton) moved_ = false;  // its release is a click too
    if (image_.isNull()) return;
    center_ = QPointF(scale_.image_size.width() / 2, scale_.image_size.height() / 2);
    zoom_ = scale_.min_zoom;
    update();
}

void MapCanvas::wheelEvent(QWheelEvent* event) {
    if (image_.isNull() || event->angleDelta().y() == 0) return;
    const ViewTransform before = refresh_view();
    if (!before.valid()) return;
    const QPointF position = event->position();
    const QPointF anchor = before.to_image(position);
    // Only the sign of the delta counts: each event is one step in or out, whatever its size.
    if (event->angleDelta().y() > 0) {
        zoom_ = std::min(map_canvas::MAX_ZOOM, zoom_ * map_canvas::ZOOM_FACTOR);
    } else {
        zoom_ = std::max(scale_.min_zoom, zoom_ / map_canvas::ZOOM_FACTOR);
    }
    const ViewTransform after = make_view_transform(center_, zoom_, scale_.t, size());
    // Solves for the centre that keeps the image point under the cursor in place. With an anchor
    // at 1000, the cursor at x 200, a new scale of 2 and a view 400 image pixels wide, the left
    // edge is 1000 - 100 = 900 and the centre 1100. Near the picture's border the clamp below can
    // still shift the point.
    center_ = QPointF(anchor.x() - position.x() / after.scale + after.view_width / 2,
                      anchor.y() - position.y() / after.scale + after.view_height / 2);
    clamp_center();
    update();
}

}  // namespace vardant::ui
