/*
 * Checks the placement arithmetic of overlay windows against tables of worked positions: snapping
 * to other rectangles, clamping to the screens and stacking toasts in a corner. Each row is fed to
 * one function and the returned point compared with the expected one; a mismatch is reported under
 * the row's name and the loop goes on to the next. The expected values rest on QRect's inclusive
 * edges, where right() is x + width - 1, so a far edge lies one pixel before x + width.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/overlay/overlay_geometry.h"

namespace vardant::overlay {
namespace {

constexpr int T = 12;

// A window of `size` at `start` and what the function makes of it.
struct PlaceCase {
    const char* name;
    QPoint start;
    QSize size;
    std::vector<QRect> rects;  // snap targets or available areas
    QPoint expected;
};

// Far edges use the inclusive value: right alignment gives 199 - 100 = 99, while touching from the
// left uses the near edge, 0 - 100 = -100. Distances are held against T: x = 205 is 6 from column
// 199 and snaps. In the bottom rows case the top edge, 15 from row 0, is too far, so y becomes 49
// - 40 = 9.
TEST(OverlayGeometryTest, SnapFollowsTheRulesInOrder) {
    const QRect target(0, 0, 200, 50);  // last column 199, last row 49
    const std::vector<PlaceCase> cases = {
        {"beside the right edge shares the last column", {205, 10}, {100, 50}, {target}, {199, 0}},
        {"left edges align", {8, 100}, {100, 50}, {QRect(0, 90, 200, 50)}, {0, 90}},
        {"right edges align one pixel inside", {95, 100}, {100, 50}, {QRect(0, 90, 200, 50)}, {99, 90}},
        {"touching from the left without overlap",
         {-95, 100},
         {100, 50},
         {QRect(0, 90, 200, 50)},
         {-100, 90}},
        {"bottom rows align", {300, 15}, {100, 40}, {QRect(250, 0, 50, 50)}, {299, 9}},
        {"below shares the last row", {0, 55}, {200, 30}, {target}, {0, 49}},
        {"above touches without overlap", {0, -25}, {200, 30}, {target}, {0, -30}},
        {"too far on both axes stays", {400, 400}, {100, 50}, {target}, {400, 400}},
        {"near in x but far in y: no horizontal snap", {205, 100}, {100, 50}, {target}, {205, 100}},
        {"no targets", {13, 17}, {100, 50}, {}, {13, 17}},
        // The second target works on the position the first one left (199, 0).
        {"two targets in order", {205, 10}, {100, 50}, {target, QRect(300, 0, 100, 100)}, {200, 0}},
    };
    for (const PlaceCase& c : cases) {
        const QPoint got =
            snap_position(c.start.x(), c.start.y(), c.size.width(), c.size.height(), c.rects, T);
        EXPECT_EQ(got, c.expected) << c.name << ": got (" << got.x() << ", " << got.y() << ")";
    }
}

// Fifty pixels stay on screen: x = -250 leaves 300 - 250 = 50 columns, and on the right x stops at
// 1919 - 50 = 1869. The top is stricter, as y stops at 0. Two screens are limited by their union,
// whose last column is 2943, hence 2943 - 50 = 2893.
TEST(OverlayGeometryTest, ClampKeepsAMarginInsideTheBoundingRectangle) {
    const QRect one(0, 0, 1920, 1040);
    const std::vector<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1024, 600)};
    const std::vector<PlaceCase> cases = {
        {"far off to the top left", {-5000, -5000}, {300, 200}, {one}, {-250, 0}},
        {"zero width counts as 200", {-5000, 10}, {0, 200}, {one}, {-150, 10}},
        {"far off to the bottom right", {5000, 5000}, {300, 200}, {one}, {1869, 989}},
        {"inside stays", {100, 100}, {300, 200}, {one}, {100, 100}},
        {"no screens leave it unchanged", {-5000, -5000}, {300, 200}, {}, {-5000, -5000}},
        // Below the smaller right-hand screen, which no screen covers.
        {"a gap between screens is accepted", {2000, 900}, {300, 200}, two, {2000, 900}},
        {"right edge of two screens", {9000, 100}, {300, 200}, two, {2893, 100}},
    };
    for (const PlaceCase& c : cases) {
        const QPoint got =
            clamp_to_screens(c.start.x(), c.start.y(), c.size.width(), c.size.height(), c.rects);
        EXPECT_EQ(got, c.expected) << c.name << ": got (" << got.x() << ", " << got.y() << ")";
    }
}

// From the bottom the newest toast sits at 1039 - 60 - 16 = 963 and the next at 963 - 80 - 8 =
// 875; from the top they sit at 16 and 16 + 60 + 8 = 84. An unknown corner name falls back to
// bottom_right.
TEST(OverlayGeometryTest, ToastsStackFromTheirCorner) {
    const QRect area(0, 0, 1920, 1040);         // last column 1919, last row 1039
    const std::vector<int> heights = {60, 80};  // newest first
    struct Case {
        const char* corner;
        std::vector<QPoint> expected;
    };
    const std::vector<Case> cases = {
        {"bottom_right", {{1583, 963}, {1583, 875}}}, {"bottom_left", {{16, 963}, {16, 875}}},
        {"top_right", {{1583, 16}, {1583, 84}}},      {"top_left", {{16, 16}, {16, 84}}},
        {"diagonal", {{1583, 963}, {1583, 875}}},
    };
    for (const Case& c : cases) EXPECT_EQ(toast_targets(c.corner, area, heights), c.expected) << c.corner;
    // An area away from the origin shows that the margin is added to its own corner: 1920 + 16 and
    // 100 + 16.
    EXPECT_EQ(toast_targets("top_left", QRect(1920, 100, 1024, 600), std::vector<int>{50}),
              std::vector<QPoint>{QPoint(1936, 116)});
}

}  // namespace
}  // namespace vardant::overlay
