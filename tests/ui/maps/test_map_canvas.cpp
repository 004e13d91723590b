// The map canvas, offscreen, on pictures painted in memory. The planet is 8
// tiles on a 512-pixel picture, and the canvas 512 x 512 at the smallest zoom,
// so one widget pixel is one image pixel (128 game units) until a test zooms.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/map_geometry.h"
#include "tests/ui/maps/synthetic_planet.h"

namespace vardant::test {
namespace {

using ui::MapCanvas;

// 8 tiles of 8192 units are 65536 units, spread over 512 pixels.
constexpr double kUnits = 128;  // game units per image pixel

// The width is a Json rather than a number so that tests can pass null, a negative number or text.
Json planet(Json width = 8) {
    return {{"Name", "Testland"},
            {"Properties", {{"Map", {{"X", 0}, {"Y", 0}, {"Width", width}, {"Height", 8}}}}}};
}

// Game coordinates of an image pixel.
double gx(double x) { return x * kUnits; }
// Latitude grows upwards and image y downwards, so y counts down from the map's top edge at 65536:
// y = 400 is latitude 14336.
double gy(double y) { return 65536 - y * kUnits; }

// Has coordinates but no Shape, which is what sets a point apart from the area records below.
Json point(int64_t id, const char* type, double x, double y, const char* name = "Spot") {
    return {{"Id", id},
            {"Name", name},
            {"Properties", {{"Type", type}, {"Coordinates", {{"Longitude", gx(x)}, {"Latitude", gy(y)}}}}}};
}
Json circle(int64_t id, const char* type, double x, double y, double radius) {
    return {{"Id", id},
            {"Name", "Circle"},
            {"Properties",
             {{"Type", type},
              {"Shape", "Circle"},
              {"Data", {{"x", gx(x)}, {"y", gy(y)}, {"radius", radius * kUnits}}}}}};
}
// Left, top, width and height in image pixels.
Json rectangle(int64_t id, const char* type, double left, double top, double width, double height) {
    // The record's x and y name the lower left corner, so y comes from the bottom edge: top 195
    // and height 10 give gy(205) = 39296.
    return {{"Id", id},
            {"Name", "Rectangle"},
            {"Properties",
             {{"Type", type},
              {"Shape", "Rectangle"},
              {"Data",
               {{"x", gx(left)},
                {"y", gy(top + height)},
                {"width", width * kUnits},
                {"height", height * kUnits}}}}}};
}

// The fill is needed because a new QImage starts with undefined pixels.
QImage picture(QColor color = Qt::black, int size = 512) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Shows one 512 x 512 canvas and records each hover and click signal in order. A null record in
// either list means that the pointer was over no location.
class MapCanvasTest : public ::testing::Test {
protected:
    MapCanvasTest() {
        canvas_.resize(512, 512);
        canvas_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas_));
        QObject::connect(&canvas_, &MapCanvas::location_hovered,
                         [this](const Json& r) { hovered_.push_back(r); });
        QObject::connect(&canvas_, &MapCanvas::location_clicked,
                         [this](const Json& r) { clicked_.push_back(r); });
    }
    // Also puts the view back to the whole map and ends a running animation, so a test can call it
    // again to start over. Every layer the tests draw on is switched on.
    void load(Json records, QColor color = Qt::black) {
        canvas_.set_planet(planet(), picture(color), std::make_shared<const Json>(std::move(records)));
        canvas_.set_layers({"Teleporter", "LandArea", "OtherLocation", "OtherArea", "MobArea", "PvpArea"});
    }
    // Delivered synchronously: the canvas has handled the move when this returns. The held buttons
    // decide its meaning, a drag with the left one and a hover with none.
    void move(QPointF to, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent event(QEvent::MouseMove, to, canvas_.mapToGlobal(to), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas_, &event);
    }
    // Fills in the angle delta only and leaves the pixel delta null; 120 is one notch of an
    // ordinary wheel.
    void wheel(QPointF at, int delta) {
        QWheelEvent event(at, canvas_.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&canvas_, &event);
    }
    // Gives nullopt for a click on empty map, but also when there was no signal or more than one.
    // A test that must tell these apart looks at clicked_ afterwards.
    std::optional<int64_t> clicked_at(QPoint at) {
        clicked_.clear();
        QTest::mouseClick(&canvas_, Qt::LeftButton, {}, at);
        if (clicked_.size() != 1 || clicked_.back().is_null()) return std::nullopt;
        return clicked_.back()["Id"].get<int64_t>();
    }
    // Paints the canvas anew for each call. The position is in image pixels, which equal widget
    // pixels at a device pixel ratio of 1.
    QColor pixel(QPoint at) { return canvas_.grab().toImage().pixelColor(at); }

    MapCanvas canvas_;
    std::vector<Json> hovered_;
    std::vector<Json> clicked_;
};

TEST(MapCanvasGeometry, ScaleTransformAndDegenerateMaps) {
    const Json example = {{"Properties", {{"Map", {{"X", 1}, {"Y", 2}, {"Width", 8}, {"Height", 8}}}}}};
    const ui::MapScale scale = ui::make_map_scale(example, QSize(4096, 4096));
    // t is image pixels per tile, 4096 / 8 = 512, and r is game units per image pixel, 8192 / 512
    // = 16.
    EXPECT_DOUBLE_EQ(scale.t, 512);
    EXPECT_DOUBLE_EQ(scale.r, 16);
    // The map starts at tile (1, 2), so x is (9792 - 8192) / 16 = 100. Its top edge is at 10 *
    // 8192 = 81920, so y is (81920 - 20480) / 16 = 3840.
    EXPECT_EQ(scale.to_image(9792, 20480), QPointF(100, 3840));
    EXPECT_DOUBLE_EQ(scale.min_zoom, 0.125);

    // An unusable width counts as one tile, which makes t the full 512 pixels. Dividing by it as
    // given could leave r or the smallest zoom infinite or not a number.
    for (const Json& width : {Json(0), Json(nullptr), Json(-3), Json("wide")}) {
        const ui::MapScale odd = ui::make_map_scale(planet(width), QSize(512, 256));
        EXPECT_DOUBLE_EQ(odd.t, 512) << width.dump();
        EXPECT_TRUE(std::isfinite(odd.r) && std::isfinite(odd.min_zoom)) << width.dump();
    }
    // With neither a map nor a picture size, the scale still falls back to 1 instead of 0.
    const ui::MapScale empty = ui::make_map_scale(Json::object(), QSize());
    EXPECT_DOUBLE_EQ(empty.t, 1);
    EXPECT_DOUBLE_EQ(empty.min_zoom, 1);

    // An odd number of values drops the last; a pair with a null is dropped.
    const Json polygon = {{"Id", 1},
                          {"Properties",
                           {{"Type", "ZoneArea"},
                            {"Shape", "Polygon"},
                            {"Data", {{"vertices", {0, 0, 1280, nullptr, 1280, 1280, 0, 1280, 640}}}}}}};
    const ui::LocationGeometry g =
        ui::make_location_geometry(polygon, ui::make_map_scale(planet(), QSize(512, 512)));
    // Five pairs are begun: (1280, null) goes for its null and the lone 640 for lack of a partner,
    // which leaves three.
    ASSERT_EQ(g.polygon.size(), 3);
    // The pair (1280, 1280) moves up to index 1: x = 1280 / 128 = 10 and y = 512 - 10 = 502.
    EXPECT_EQ(g.polygon[1], QPointF(10, 502));
    const Json empty_polygon = {
        {"Properties", {{"Shape", "Polygon"}, {"Data", {{"vertices", {nullptr, 1}}}}}}};
    // The only pair holds a null, so no vertex is left and there is no bounding box.
    EXPECT_FALSE(ui::make_location_geometry(empty_polygon, scale).bbox);
}

TEST_F(MapCanvasTest, DegenerateInputFailsNothing) {
    // A null width and a null picture together: painting and clicking must both still work, with a
    // black canvas and no hit.
    canvas_.set_planet(planet(nullptr), QImage(),
                       std::make_shared<const Json>(Json::array({point(1, "Teleporter", 0, 0)})));
    EXPECT_EQ(pixel(QPoint(10, 10)), QColor(Qt::black));
    EXPECT_EQ(clicked_at(QPoint(0, 0)), std::nullopt);
    load(Json::array({point(1, "Teleporter", 256, 256)}));
    // With the view centred on (256, 256), the teleporter would lie at y = 0 of a widget without
    // height. The null below therefore comes from the size, not from aiming beside it.
    canvas_.resize(512, 0);
    canvas_.grab();
    EXPECT_EQ(canvas_.hit_test(QPointF(256, 0)), nullptr);
}

// Locations overlap on purpose, so each click has several candidates. Points come before areas,
// the nearest point first; among areas the lowest score wins, which is the radius for a circle and
// width times height for a rectangle.
TEST_F(MapCanvasTest, HitsPreferPointsThenSmallerAreasThenEarlierOnes) {
    load(Json::array({
        circle(1, "LandArea", 200, 200, 50),
        rectangle(2, "LandArea", 195, 195, 10, 10),
        circle(3, "LandArea", 400, 100, 20),
        circle(4, "LandArea", 400, 100, 20),
        circle(5, "LandArea", 100, 400, 60),
        point(6, "Teleporter", 112, 400),
        point(7, "Outpost", 95, 400),
        point(8, "Outpost", 300, 412),
        circle(9, "LandArea", 300, 400, 30),
    }));
    struct Case {
        const char* what;
        QPoint at;
        std::optional<int64_t> id;
    };
    // In the fourth case (112, 388) is 12 px from the teleporter and about 21 px from outpost 7,
    // while still inside circle 5. In the fifth, outpost 8 is also 12 px away, yet circle 9 wins,
    // as the wider reach is for teleporters only.
    const std::vector<Case> cases{
        {"a circle of radius 50 beats a 10 x 10 rectangle (50 < 100)", {200, 200}, 1},
        {"equal scores keep the earlier location", {400, 100}, 3},
        {"a point 5 px away beats a teleporter 12 px away", {100, 400}, 7},
        {"a teleporter 12 px away beats the area under the pointer", {112, 388}, 6},
        {"a non-teleporter point 12 px away is not hit", {300, 400}, 9},
        {"empty map", {480, 480}, std::nullopt},
    };
    // The cases share one canvas, so each click after a hit is made with the earlier location
    // still selected.
    for (const Case& c : cases) EXPECT_EQ(clicked_at(c.at), c.id) << c.what;
}

TEST_F(MapCanvasTest, DragThresholdEmptyClicksAndSelection) {
    load(Json::array({circle(1, "LandArea", 256, 256, 100)}));
    QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(256, 256));
    // 3 px on each axis still counts as a click, although the straight distance is about 4.2 px:
    // the threshold applies to each axis by itself.
    move(QPointF(259, 253), Qt::LeftButton);
    QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(259, 253));
    ASSERT_EQ(clicked_.size(), 1u);
    EXPECT_EQ(clicked_.back()["Id"], 1);
    EXPECT_EQ(canvas_.selected_id(), 1);

    clicked_.clear();
    // Without this the selection from the first click would remain, and the check that a drag
    // selects nothing could not hold.
    canvas_.set_selected(std::nullopt);
    const QPointF start_center = canvas_.center();
    QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(256, 256));
    // 4 px on one axis is already a drag, one more than the move above.
    move(QPointF(260, 256), Qt::LeftButton);
    QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(260, 256));
    EXPECT_TRUE(clicked_.empty());
    EXPECT_EQ(canvas_.selected_id(), std::nullopt);
    EXPECT_EQ(canvas_.center(), start_center - QPointF(4, 0));  // the image followed the pointer

    canvas_.set_selected(1);
    EXPECT_EQ(clicked_at(QPoint(20, 20)), std::nullopt);
    // clicked_at gave nullopt, which could also mean no signal; the count shows that a click on
    // empty map does emit, with a null record.
    ASSERT_EQ(clicked_.size(), 1u);
    EXPECT_TRUE(clicked_.back().is_null());
    EXPECT_EQ(canvas_.selected_id(), std::nullopt);

    canvas_.set_selected(1);
    // An unknown id clears the selection instead of keeping the old one, which is why 1 is
    // selected first.
    canvas_.set_selected(99);  // not loaded
    EXPECT_EQ(canvas_.selected_id(), std::nullopt);
}

TEST_F(MapCanvasTest, HoverSignalsDoubleClickAndWheel) {
    load(Json::array({circle(1, "LandArea", 100, 100, 30), circle(2, "LandArea", 300, 300, 30)}));
    move(QPointF(100, 100));
    move(QPointF(105, 100));
    move(QPointF(300, 300));
    move(QPointF(480, 20));
    move(QPointF(470, 20));
    // Five moves give three signals: one on entering each circle and one null on leaving the
    // second. Moves within a circle or within empty map add none.
    ASSERT_EQ(hovered_.size(), 3u);
    EXPECT_EQ(hovered_[0]["Id"], 1);
    EXPECT_EQ(hovered_[1]["Id"], 2);
    EXPECT_TRUE(hovered_[2].is_null());

    hovered_.clear();
    canvas_.set_hovered(2);
    EXPECT_EQ(canvas_.hovered_id(), 2);
    QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(480, 20));
    move(QPointF(300, 300), Qt::LeftButton);
    QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(hovered_.empty());  // neither set_hovered nor a drag emits

    canvas_.set_planet(planet(), picture(), canvas_.locations());  // the whole map again

    const QPointF at(100, 150);
    // The image point under the pointer before zooming. The divisor is the widget pixels per image
    // pixel, 1 at the smallest zoom, so the point is (100, 150).
    const QPointF anchor = canvas_.center() + (at - QPointF(256, 256)) / 1.0;
    wheel(at, 120);
    // One notch multiplies the zoom by 1.1, and the point under the pointer must stay where it
    // was.
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125 * 1.1);
    const QPointF back = canvas_.image_to_widget(anchor);
    EXPECT_NEAR(back.x(), at.x(), 1e-9);
    EXPECT_NEAR(back.y(), at.y(), 1e-9);
    wheel(at, 0);
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125 * 1.1);
    // A delta of -1 counts as a full step, not as 1/120 of one: two of them bring 0.1375 back down
    // to 0.125.
    wheel(at, -1);
    wheel(at, -1);
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125);  // never below the smallest zoom

    wheel(at, 120);
    wheel(at, 120);
    // The two notches before this moved and enlarged the view, so the double click has something
    // to undo. It returns to the whole map and does not centre on the place clicked.
    QTest::mouseDClick(&canvas_, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125);
    EXPECT_EQ(canvas_.center(), QPointF(256, 256));
}

TEST_F(MapCanvasTest, LayersAndSearchDimming) {
    load(Json::array({
        rectangle(1, "PvpLootArea", 10, 10, 40, 40),
        point(2, "Creature", 100, 30),
        point(3, "Teleporter", 200, 30),
        rectangle(4, "LandArea", 300, 300, 100, 100),
        point(5, "Teleporter", 100, 300),
        circle(6, "MobArea", 400, 100, 40),
    }));
    struct Case {
        std::set<std::string> layers;
        QPointF at;
        bool hit;
    };
    // Shows how types map to layers: PvpLootArea belongs to PvpArea and not to OtherArea, Creature
    // falls under OtherLocation, and Teleporter has a layer of its own that OtherLocation leaves
    // out.
    const std::vector<Case> cases{
        {{"PvpArea"}, {30, 30}, true},        {{"LandArea"}, {30, 30}, false},
        {{"OtherLocation"}, {100, 30}, true}, {{"OtherLocation"}, {200, 30}, false},
        {{"OtherArea"}, {30, 30}, false},     {{"Teleporter"}, {200, 30}, true},
    };
    for (const Case& c : cases) {
        canvas_.set_layers(c.layers);
        EXPECT_EQ(canvas_.hit_test(c.at) != nullptr, c.hit) << *c.layers.begin() << " " << c.at.x();
    }

    // On a black picture: a dimmed land area is grey at 0.25, a teleporter
    // that is no hit keeps its colours at 0.85, and a hit on a hidden layer is drawn.
    canvas_.set_layers({"Teleporter", "LandArea"});
    // Only the mob area is a result, and its layer is not among the two switched on.
    canvas_.set_search_results({6});
    // Blending rounds, so each channel may be off by one: 0.85 of 255 is 216.75, checked against
    // 217.
    const auto near = [](QColor actual, QColor expected) {
        return std::abs(actual.red() - expected.red()) <= 1 &&
               std::abs(actual.green() - expected.green()) <= 1 &&
               std::abs(actual.blue() - expected.blue()) <= 1;
    };
    const QImage image = canvas_.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(350, 350), QColor(34, 34, 34)))
        << image.pixelColor(350, 350).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(100, 300), QColor(0, 217, 217)))
        << image.pixelColor(100, 300).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(400, 100), QColor(77, 77, 0)))
        << image.pixelColor(400, 100).name().toStdString();
    // A search result on a hidden layer answers the pointer too, besides being drawn.
    EXPECT_NE(canvas_.hit_test(QPointF(400, 100)), nullptr);
}

TEST_F(MapCanvasTest, CentringAnimatesClampsAndStops) {
    const Json target = point(1, "Teleporter", 100, 400);
    load(Json::array({target}));
    struct Case {
        double from;
        double to;
    };
    // The smart variant raises a zoom below 1.0 to 1.0 and keeps a larger one: 0.2 ends at 1.0,
    // 3.0 stays.
    for (const Case c : {Case{0.2, 1.0}, Case{3.0, 3.0}}) {
        canvas_.center_on(target, c.from);
        // center_on takes effect at once, so its zoom can be read without running the event loop;
        // only the smart variant needs the wait below.
        EXPECT_DOUBLE_EQ(canvas_.zoom(), c.from);
        canvas_.center_on_smart(target);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas_.animating(); }, 5000));
        EXPECT_DOUBLE_EQ(canvas_.zoom(), c.to);
        EXPECT_EQ(canvas_.center(), QPointF(100, 400));
    }
    canvas_.center_on(target, 50);
    // Requested zooms are held between the smallest zoom, 0.125 here, and 5.0.
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 5.0);
    canvas_.center_on(target, 0.001);
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125);
    // Data x, y serve when there are no coordinates; neither: the view stays.
    canvas_.center_on(
        {{"Properties", {{"Coordinates", Json::object()}, {"Data", {{"x", gx(20)}, {"y", gy(30)}}}}}});
    EXPECT_EQ(canvas_.center(), QPointF(20, 30));
    // Without a position the zoom of 2.0 passed along is ignored as well, not only the move.
    canvas_.center_on({{"Id", 5}, {"Properties", {{"Type", "Outpost"}}}}, 2.0);
    EXPECT_EQ(canvas_.center(), QPointF(20, 30));
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125);
    // The centre never leaves the picture.
    canvas_.center_on({{"Properties", {{"Coordinates", {{"Longitude", -50000}, {"Latitude", 900000}}}}}});
    // The position converts to about (-391, -6519) in image pixels, and each axis is held at 0.
    EXPECT_EQ(canvas_.center(), QPointF(0, 0));

    // Starts an animation so that the load below replaces the planet in the middle of it. The old
    // animation must not go on to move the new view.
    canvas_.pan_to(target);
    EXPECT_TRUE(canvas_.animating());
    load(Json::array({target}));
    EXPECT_FALSE(canvas_.animating());
    EXPECT_DOUBLE_EQ(canvas_.zoom(), 0.125);
    EXPECT_EQ(canvas_.center(), QPointF(256, 256));
}

TEST_F(MapCanvasTest, TooltipShowsOutsideTextPlainly) {
    // QLabel's default format would detect this name as rich text, so the test needs both the
    // plain format and the unchanged characters.
    const char* name = "<b>x</b><img src=\"/etc/hostname\">";
    Json records = Json::array({point(1, "Teleporter", 60, 200, name), circle(2, "MobArea", 400, 400, 30)});
    // The tooltip shows this in place of the record's Name, which is "Circle".
    records[1]["_mob_display_name"] = "Atrox, Daikiba";
    load(records);
    move(QPointF(60, 200));
    QLabel* tooltip = canvas_.tooltip();
    ASSERT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tooltip->textFormat(), Qt::PlainText);
    EXPECT_EQ(tooltip->text(), QString::fromUtf8(name) + "  (Teleporter)");
    // The tooltip sits 16 px right of the pointer, 60 + 16 = 76, with its lower edge 8 px above
    // it.
    EXPECT_EQ(tooltip->pos(), QPoint(76, 200 - tooltip->height() - 8));
    move(QPointF(420, 400));
    EXPECT_EQ(tooltip->text(), "Atrox, Daikiba  (MobArea)");
    EXPECT_LT(tooltip->x() + tooltip->width(), 420);  // flipped to the pointer's left at the right edge
    move(QPointF(20, 480));
    EXPECT_FALSE(tooltip->isVisible());
}

// The largest difference in red, green or blue over all pixels; alpha is left out. Pictures of
// unequal size give 255, the most a channel can differ, so they fail any smaller tolerance.
int max_channel_difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// A pan draws the scene it drew before, moved, and draws anew only past it;
// a hover draws anew only around the old and the new hovered location. After
// either, the canvas shows what it shows drawn afresh.
TEST(MapCanvasScene, PansAndHoversShowWhatAFreshDrawingShows) {
    const SyntheticPlanet synthetic = make_synthetic_planet(3, 3000);
    const QImage image = synthetic_planet_picture(2048);
    const std::set<std::string> layers{"Teleporter", "LandArea", "OtherLocation",
                                       "OtherArea",  "MobArea",  "PvpArea"};
    // A zoom of 0 stands for leaving the view on the whole map. The last case lets the margin be
    // drawn before the drag, the first two start dragging straight after the first paint.
    for (const auto& [zoom, grown] : {std::pair{0.0, false}, {1.0, false}, {1.0, true}}) {
        MapCanvas canvas;
        canvas.resize(640, 480);
        canvas.set_planet(synthetic.planet, image, synthetic.locations);
        canvas.set_layers(layers);
        if (zoom > 0) {
            const ui::MapScale& scale = canvas.scale();
            // Turns the view's centre back into game coordinates, the reverse of to_image, because
            // center_on takes a record. Only the zoom is meant to change.
            canvas.center_on({{"Properties",
                               {{"Coordinates",
                                 {{"Longitude", scale.px + canvas.center().x() * scale.r},
                                  {"Latitude", scale.py + scale.ph - canvas.center().y() * scale.r}}}}}},
                             zoom);
        }
        const auto draw = [&canvas] {
            QImage target(canvas.size(), QImage::Format_RGB32);
            canvas.render(&target);
            return target;
        };
        const auto send = [&canvas](QEvent::Type type, QPointF at, Qt::MouseButton button,
                                    Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &event);
        };
        draw();
        // The first paint draws the view alone; the margin comes later, from the event loop.
        EXPECT_EQ(canvas.scene_area(), canvas.rect()) << "zoom " << zoom;
        if (grown) {
            // Left to itself, a frame after the paint, the canvas draws the
            // margin around the view, a side per turn of the event loop; the
            // drag then starts inside it.
            const QRect all_round = canvas.rect().adjusted(-256, -256, 256, 256);
            QTest::qSleep(50);  // the frame passes with no event handled
            int turns = 0;
            // The limit of 20 turns ends the loop if the margin never fills, and the check after
            // it then fails instead of hanging.
            while (canvas.scene_area() != all_round && turns < 20) {
                QCoreApplication::processEvents();
                ++turns;
            }
            EXPECT_EQ(canvas.scene_area(), all_round);
            EXPECT_GT(turns, 1) << "drawn in one go";
        }
        // A drag far past the margin drawn around the view, drawn at each step.
        QPointF at(320, 240);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int step = 0; step < 80; ++step) {
            // The first 40 steps add up to (360, -240), beyond the 256 px margin from step 29 on;
            // the other 40 add (-160, 320). The drag so turns back across parts drawn at different
            // times.
            at += QPointF(step < 40 ? 9 : -4, step < 40 ? -6 : 8);
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            draw();
        }
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // Hovers over the points in view, drawn at each step.
        std::set<int64_t> hovered;
        for (const Json& record : *synthetic.locations) {
            const Json* coordinates = member_at(record, {"Properties", "Coordinates"});
            if (coordinates == nullptr || !coordinates->contains("Longitude")) continue;
            const QPointF spot = canvas.image_to_widget(canvas.scale().to_image(
                (*coordinates)["Longitude"].get<double>(), (*coordinates)["Latitude"].get<double>()));
            if (!QRectF(canvas.rect()).contains(spot)) continue;
            send(QEvent::MouseMove, spot, Qt::NoButton, Qt::NoButton);
            // Takes the id from the canvas and not from the record, since another location at the
            // same spot may win the hit test.
            if (canvas.hovered_id()) hovered.insert(*canvas.hovered_id());
            draw();
            if (hovered.size() == 12) break;
        }
        // With fewer than two different locations, no hover would have moved from an old one to a
        // new one, and the comparison below would prove little.
        EXPECT_GE(hovered.size(), 2u) << "zoom " << zoom << ": the sweep hovered too little to tell";
        // Drawn from the scene built up by the drag and the hovers; it has to be taken before
        // set_layers discards that scene.
        const QImage kept = draw();
        canvas.set_layers(layers);  // the same layers: the scene is drawn afresh
        const QImage fresh = draw();
        // The picture scaled for parts drawn apart may round a channel a step
        // or two apart where they meet; anything drawn out of place differs more.
        EXPECT_LE(max_channel_difference(kept, fresh), 2) << "zoom " << zoom << (grown ? ", grown" : "");
    }
}

}  // namespace
}  // namespace vardant::test
