// Panel regions: offsets from the matched title, column headers, fractions
// of the panel size, and the detection debug image.
#include "client/core/logger.h"
#include "client/ocr/skills_window_detector.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace vardant::test {
namespace {

using ocr::ColumnRange;
using ocr::ColumnRanges;
using ocr::HeaderMatches;
using ocr::RoiOverrides;
using ocr::RoiPixels;
using ocr::SkillsWindowDetector;

// Position of the panel within the whole frame. The title and header rectangles below are relative
// to its top-left corner, so the title at (416, 12) lies at (736, 202) in the frame.
const cv::Rect kPanel(320, 190, 906, 555);
// 68 by 20 is the title size at which the pixel offsets apply unscaled; another size stretches or
// shrinks them in proportion.
const cv::Rect kTitle(416, 12, 68, 20);
const HeaderMatches kHeaders = {
    {"name", {200, 62, 70, 14}}, {"rank", {472, 62, 40, 14}}, {"points", {654, 62, 50, 14}}};

class PanelRegions : public ::testing::Test {
protected:
    PanelRegions() { log::init(true); }
    // Replaces the detector and hands it the matches directly, so the expected numbers follow from
    // these rectangles and not from image matching. The returned reference is valid only until the
    // next call. Leaving out the headers means that none were matched.
    SkillsWindowDetector& make(std::optional<cv::Rect> title, std::optional<HeaderMatches> headers = {}) {
        detector_ = std::make_unique<SkillsWindowDetector>(
            std::make_shared<FrameSource>(), ocr::DetectorFolders{dir_ / "assets", dir_ / "debug_output"});
        detector_->set_matches(title, std::move(headers));
        return *detector_;
    }
    // Declared before the detector so that it is destroyed after it.
    TempDir dir_;
    std::unique_ptr<SkillsWindowDetector> detector_;
};

TEST_F(PanelRegions, OffsetsResolveFromTheMatchedTitle) {
    struct Case {
        const char* what;
        cv::Rect title;
        RoiOverrides overrides;
        const char* region;
        // Empty when the name has neither a built-in region nor an override.
        std::optional<cv::Rect> expected;
    };
    // Each region is the title's corner plus a scaled offset. The default table starts at 416 -
    // 218 = 198 and 12 + 71 = 83. With the title twice as large, rank_bar starts at 100 + 2 * 54 =
    // 208 and is 2 * 182 = 364 wide. The indicator's x of -1 shows that results are not clamped to
    // the panel.
    const Case cases[] = {
        {"default table", kTitle, {}, "table", cv::Rect(198, 83, 698, 316)},
        {"default total", kTitle, {}, "total", cv::Rect(470, 388, 426, 94)},
        {"default indicator", kTitle, {}, "indicator", cv::Rect(-1, 49, 15, 19)},
        {"overridden table", kTitle, {{"table", {-200, 71, 698, 316}}}, "table", cv::Rect(216, 83, 698, 316)},
        {"override leaves others",
         kTitle,
         {{"table", {-200, 71, 698, 316}}},
         "total",
         cv::Rect(470, 388, 426, 94)},
        {"double-size title", {100, 10, 136, 40}, {}, "rank_bar", cv::Rect(208, 10, 364, 0)},
        // 1 + 7 * 1.5 = 11.5 rounds to 12; 7 * 1.5 = 10.5 rounds to 10.
        {"halves to even", {1, 0, 102, 20}, {{"table", {7, 0, 7, 0}}}, "table", cv::Rect(12, 0, 10, 0)},
        {"unknown region", kTitle, {}, "sidebar", std::nullopt},
        {"override of an unknown name", kTitle, {{"extra", {1, 2, 3, 4}}}, "extra", cv::Rect(417, 14, 3, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new detector for each case keeps one case's overrides out of the next.
        auto& detector = make(c.title);
        detector.set_roi_overrides(c.overrides);
        EXPECT_EQ(detector.resolve_roi(c.region), c.expected);
    }
}

TEST_F(PanelRegions, BarsColumnsAndRowHeightFromTheTitle) {
    auto& detector = make(kTitle);
    EXPECT_EQ(detector.resolve_bar_x("rank_bar"), (ColumnRange{470, 652}));
    EXPECT_EQ(detector.resolve_bar_x("points_bar"), (ColumnRange{652, 897}));
    // The name column runs from the table's left edge to the start of rank_bar; the other two
    // columns are the bars themselves. Neighbours share a boundary, leaving no gap.
    const ColumnRanges expected = {{"name", {198, 470}}, {"rank", {470, 652}}, {"points", {652, 897}}};
    EXPECT_EQ(detector.resolve_columns(), expected);
    EXPECT_EQ(detector.get_column_ranges(kPanel), expected);
    EXPECT_EQ(detector.resolve_row_height(), 25);
    EXPECT_EQ(detector.get_table_top(555), 83);
    EXPECT_EQ(detector.get_template_positions(kPanel),
              (std::map<std::string, cv::Rect>{{"skills", {736, 202, 68, 20}}}));
}

TEST_F(PanelRegions, WithoutATitleMatchEverythingFallsBackToFractions) {
    // Without a title the resolve calls return nothing, while the get calls still answer from the
    // panel's size.
    auto& detector = make(std::nullopt);
    EXPECT_EQ(detector.resolve_roi("table"), std::nullopt);
    EXPECT_EQ(detector.resolve_bar_x("rank_bar"), std::nullopt);
    EXPECT_EQ(detector.resolve_columns(), std::nullopt);
    EXPECT_EQ(detector.resolve_row_height(), std::nullopt);
    EXPECT_EQ(detector.get_column_ranges(kPanel),
              (ColumnRanges{{"name", {199, 471}}, {"rank", {471, 652}}, {"points", {652, 896}}}));
    EXPECT_EQ(detector.get_table_top(555), 83);
    EXPECT_EQ(detector.get_row_height(555), 25);
    // The total and title regions stay relative to the panel, whereas the table, sidebar and
    // pagination regions below include its origin, 320 and 190. Mixing the two would shift a crop
    // by the panel's position.
    EXPECT_EQ(detector.get_total_region(kPanel), cv::Rect(471, 388, 425, 94));
    EXPECT_EQ(detector.get_title_region(kPanel), cv::Rect(0, 11, 906, 33));
    EXPECT_EQ(detector.get_table_region(kPanel), cv::Rect(320 + 199, 190 + 83, 896 - 199, 399 - 83));
    // The sidebar fills the space left of the table: it starts where the title region ends, 11 +
    // 33 = 44, and stops at the table's bottom, 44 + 355 = 399.
    EXPECT_EQ(detector.get_sidebar_region(kPanel), cv::Rect(320, 190 + 44, 199, 355));
    EXPECT_EQ(detector.get_pagination_region(kPanel), cv::Rect(320 + 199, 190 + 482, 697, 72));
    EXPECT_TRUE(detector.get_template_positions(kPanel).empty());
}

TEST_F(PanelRegions, HeaderMatchesFixTheColumnsAndTheTableTop) {
    auto& detector = make(kTitle, kHeaders);
    // Each column starts 2 pixels left of its header, as in 472 - 2 = 470. The last column now
    // ends at 901, where the title alone gives 897.
    EXPECT_EQ(detector.get_column_ranges(kPanel),
              (ColumnRanges{{"name", {198, 470}}, {"rank", {470, 652}}, {"points", {652, 901}}}));
    // The headers end at 62 + 14 = 76, and the table starts 7 pixels below.
    EXPECT_EQ(detector.get_table_top(555), 76 + 7);
    EXPECT_EQ(detector.get_template_positions(kPanel).at("rank"), cv::Rect(792, 252, 40, 14));
}

TEST_F(PanelRegions, OverridesAndTheRowHeightFloor) {
    auto& detector = make(cv::Rect(416, 12, 20, 8));
    EXPECT_EQ(detector.get_roi_pixels("nothing"), RoiPixels{});
    detector.set_roi_overrides({{"total", {1, 2, 3, 4}}});
    EXPECT_EQ(detector.get_roi_pixels("total"), (RoiPixels{1, 2, 3, 4}));
    // Setting overrides replaces the whole earlier set, so an empty one brings the default back.
    // The offsets returned here are unscaled, even with this small title.
    detector.set_roi_overrides({});
    EXPECT_EQ(detector.get_roi_pixels("total"), (RoiPixels{54, 376, 426, 94}));
    // Scaling 25 by 8 / 20 would give 10, so the minimum of 20 applies.
    EXPECT_EQ(detector.resolve_row_height(), 20);
    EXPECT_EQ(detector.get_row_height(100), 20);
}

TEST_F(PanelRegions, DebugImageFailureIsLoggedNotRaised) {
    // A plain file in the folder's place makes the save fail on any platform.
    write_file(dir_ / "debug_output", "a file where the folder should be");
    auto& detector = make(kTitle, kHeaders);
    LogCapture logs;
    EXPECT_NO_THROW(
        detector.save_debug_image(cv::Mat(800, 1280, CV_8UC3, cv::Scalar::all(90)), 120, 90, kPanel));
    EXPECT_TRUE(logs.find_containing("[Vardant.Detector] Failed to save debug image: "));
}

TEST_F(PanelRegions, DebugImageIsWrittenWithAndWithoutAPanel) {
    auto& detector = make(kTitle, kHeaders);
    for (const auto& panel : {std::optional<cv::Rect>(kPanel), std::optional<cv::Rect>()}) {
        // A fresh capture on each pass, so the message from the first save cannot satisfy the
        // check for the second.
        LogCapture logs;
        detector.save_debug_image(cv::Mat(800, 1280, CV_8UC3, cv::Scalar::all(90)), 120, 90, panel);
        const auto path = dir_ / "debug_output" / "detection.png";
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_TRUE(logs.contains("[Vardant.Detector] Debug image saved: " + path.string()));
    }
}

}  // namespace
}  // namespace vardant::test
