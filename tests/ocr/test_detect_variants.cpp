// Finding the Skills panel in rendered game captures: the title search, the
// header test, the cache, the quick check and re-location, and the
// all-categories indicator.
#include "client/core/logger.h"
#include "client/ocr/png_file.h"
#include "client/ocr/skills_window_detector.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace vardant::test {
namespace {

using ocr::SkillsWindowDetector;

// The fake game window's client area starts here on the screen.
const cv::Point kOrigin(120, 90);

// `panel` is in capture coordinates; expected screen positions add kOrigin, so a panel at
// (200,100) is reported at (320,190).
PanelScene scene_at(cv::Point panel) {
    PanelScene scene;
    scene.panel = panel;
    scene.rows = sample_rows();
    return scene;
}

// Each test gets its own template folder and frame source. A test shows a frame, calls make() and
// then drives the detector, which keeps its state from one frame to the next until make() replaces
// it.
class DetectVariants : public ::testing::Test {
protected:
    DetectVariants() {
        log::init(true);
        write_scene_templates(scene_at({0, 0}), dir_ / "assets");
    }
    // Replaces the detector, so nothing cached by the previous one carries over. The returned
    // reference is valid until the next make(), which destroys the object behind it.
    SkillsWindowDetector& make() {
        detector_ = std::make_unique<SkillsWindowDetector>(
            frames_, ocr::DetectorFolders{dir_ / "assets", dir_ / "debug_output"});
        return *detector_;
    }
    std::filesystem::path detection_png() const { return dir_.path() / "debug_output" / "detection.png"; }

    // Declared first so that it is destroyed last, after the detector that was given paths inside
    // it.
    TempDir dir_;
    // Shared with the detector: show() or set_window() on this handle changes what an existing
    // detector gets at its next detect().
    std::shared_ptr<FrameSource> frames_ = std::make_shared<FrameSource>();
    std::unique_ptr<SkillsWindowDetector> detector_;
};

// The title score of a scene, as the detector's search computes it.
double title_score(const PanelScene& scene, const std::filesystem::path& assets) {
    cv::Mat gray;
    cv::cvtColor(render_scene(scene), gray, cv::COLOR_BGR2GRAY);
    cv::Mat result;
    // The normed coefficient compares patterns after removing the mean, so 1 is a perfect match
    // and an even change of brightness costs nothing.
    cv::matchTemplate(gray, ocr::read_png(assets / "skills_label.PNG", ocr::PngChannels::gray), result,
                      cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::minMaxLoc(result, nullptr, &best);
    return best;
}

TEST_F(DetectVariants, ScenesFindThePanelOrSayWhyNot) {
    PanelScene noisy = scene_at({200, 100});
    noisy.title_noise = 60;
    PanelScene no_teal = noisy;
    no_teal.teal_bars = false;
    PanelScene bright = noisy;
    bright.bright_title_band = true;
    // Scenes meant for the header test must score in its middle band.
    for (const auto* scene : {&noisy, &no_teal, &bright}) {
        // Without this check a change to the renderer could push a scene out of the band, and its
        // case would no longer exercise the header test.
        const double score = title_score(*scene, dir_ / "assets");
        ASSERT_GT(score, 0.72);
        ASSERT_LT(score, 0.88);
    }
    PanelScene none = scene_at({200, 100});
    none.panel.reset();

    struct Case {
        const char* what;
        PanelScene scene;
        std::optional<cv::Rect> bounds;  // screen
        std::optional<cv::Rect> title;   // panel-local
        // Several cases end without bounds, so the log text shows which check turned the scene
        // down.
        const char* log_fragment;
    };
    // Bounds are clamped to the capture. With the panel at x = -100 the left edge becomes capture
    // 0, screen 120, while the width stays 906; the title at capture 316 then has local x 316, not
    // 416.
    const Case cases[] = {
        {"plain panel", scene_at({200, 100}), cv::Rect(320, 190, 906, 555), cv::Rect(416, 12, 68, 20),
         "[Vardant.Detector] Template match found panel at (320,190) 906x555 (score=1.000)"},
        {"clipped at the left", scene_at({-100, 100}), cv::Rect(120, 190, 906, 555),
         cv::Rect(316, 12, 68, 20), "Template match found panel at (120,190) 906x555"},
        // With a 68-pixel title the right edge never cuts the panel below 484
        // pixels; the bottom edge can cut it below 250.
        {"right edge", scene_at({1280 - 484, 100}), cv::Rect(120 + 796, 190, 484, 555),
         cv::Rect(416, 12, 68, 20), "Template match found panel at (916,190) 484x555"},
        {"cut at the bottom", scene_at({200, 800 - 200}), std::nullopt, std::nullopt,
         "[Vardant.Detector] Template: panel height 200 out of range"},
        {"noisy title passes the header test", noisy, cv::Rect(320, 190, 906, 555), cv::Rect(416, 12, 68, 20),
         ": VERIFIED (title="},
        {"noisy title without teal", no_teal, std::nullopt, std::nullopt,
         ": cyan ratio 0.0000 (need >= 0.005)"},
        {"title band too bright", bright, std::nullopt, std::nullopt, ": title bright ratio "},
        {"no panel", none, std::nullopt, std::nullopt, "Template match: score="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frames_->show(render_scene(c.scene));
        // A fresh detector per case, because bounds cached from an earlier scene would be returned
        // for a later one that has no panel.
        auto& detector = make();
        LogCapture logs;
        EXPECT_EQ(detector.detect(), c.bounds);
        EXPECT_EQ(detector.title_match(), c.title);
        EXPECT_TRUE(logs.find_containing(c.log_fragment));
        EXPECT_EQ(detector.game_origin(), kOrigin);
        EXPECT_TRUE(std::filesystem::exists(detection_png()));
        // Leaves out the panels cut by an edge: the left one has its title at x 316 and the right
        // one is 484 wide. `title` is set in each case that has `bounds`.
        if (c.bounds && c.bounds->width == 906 && c.title->x == 416) {
            EXPECT_EQ(detector.header_matches()->at("rank"), cv::Rect(472, 62, 40, 14));
        }
    }
}

// A copy of the scene's title pasted at `at`, `sigma` > 0: softened by a
// Gaussian blur; 0: coarsened to half resolution and blown up again.
cv::Mat with_decoy(cv::Mat capture, const PanelScene& title_source, cv::Point at, double sigma) {
    const cv::Mat source = render_scene(title_source);
    const cv::Point title = *title_source.panel + cv::Point(416, 12);
    cv::Mat decoy;
    if (sigma > 0) {
        // The 8-pixel margin lets the title's rim blend with the real pixels around it. The empty
        // size makes OpenCV derive the kernel from sigma: 13 pixels wide for sigma 2, so it
        // reaches 6 pixels and stays inside the margin.
        cv::GaussianBlur(source(cv::Rect(title.x - 8, title.y - 8, 68 + 16, 20 + 16)), decoy, cv::Size(),
                         sigma);
        decoy = decoy(cv::Rect(8, 8, 68, 20));
    } else {
        cv::Mat half;
        // Each 2 x 2 block becomes its average. Halving the image again gives the same averages,
        // so the patch keeps its half-scale score but loses full-scale detail. The blocks line up
        // with a halved capture when the patch sits at an even position, such as (616,150).
        cv::resize(source(cv::Rect(title.x, title.y, 68, 20)), half, cv::Size(34, 10), 0, 0, cv::INTER_AREA);
        cv::resize(half, decoy, cv::Size(68, 20), 0, 0, cv::INTER_NEAREST);
    }
    decoy.copyTo(capture(cv::Rect(at.x, at.y, 68, 20)));
    return capture;
}

struct TitleScores {
    double full;
    double half;
};
// The scores a title-sized patch at `at` gets at full and at half scale.
TitleScores scores_at(const cv::Mat& capture, cv::Point at, const std::filesystem::path& assets) {
    const cv::Mat templ = ocr::read_png(assets / "skills_label.PNG", ocr::PngChannels::gray);
    cv::Mat gray;
    cv::cvtColor(capture, gray, cv::COLOR_BGR2GRAY);
    const auto score = [](const cv::Mat& image, const cv::Mat& t) {
        cv::Mat result;
        cv::matchTemplate(image, t, result, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::minMaxLoc(result, nullptr, &best);
        return best;
    };
    // Two pixels of slack on each side allow 5 x 5 placements, enough to tolerate a small shift
    // without scoring anything but this patch.
    const cv::Rect full_window(at.x - 2, at.y - 2, templ.cols + 4, templ.rows + 4);
    cv::Mat half_image;
    cv::Mat half_templ;
    // The margin is even, so `at` falls on whole pixel (4,4) of the halved image. It also stays
    // clear of the other patch: the title's crop ends 28 rows below the title's top, and the decoy
    // starts at 38.
    cv::resize(gray(cv::Rect(at.x - 8, at.y - 8, templ.cols + 16, templ.rows + 16)), half_image, cv::Size(),
               0.5, 0.5, cv::INTER_AREA);
    cv::resize(templ, half_templ, cv::Size(templ.cols / 2, templ.rows / 2), 0, 0, cv::INTER_AREA);
    return {score(gray(full_window), templ), score(half_image, half_templ)};
}

// Title-like patches that a half-scale search ranks above what the full-scale
// search decides on: the full-scale score must decide, at the same place.
TEST_F(DetectVariants, TitleLookalikesAreJudgedAtFullScale) {
    const cv::Point title_at(200 + 416, 100 + 12);
    PanelScene noisy = scene_at({200, 100});
    noisy.title_noise = 80;
    struct Case {
        const char* what;
        cv::Mat capture;
        cv::Point decoy_at;
        std::optional<cv::Rect> bounds;
        const char* log_fragment;
    };
    const Case cases[] = {
        // Coarsened copy just below a noisy title: first at half scale, second at full.
        {"coarse copy near a noisy title",
         with_decoy(render_scene(noisy), scene_at({200, 100}), title_at + cv::Point(0, 38), 0.0),
         title_at + cv::Point(0, 38), cv::Rect(320, 190, 906, 555),
         "Template match found panel at (320,190)"},
        // The title itself blurred: above the threshold at half scale only.
        {"blurred title", with_decoy(render_scene(scene_at({200, 100})), scene_at({200, 100}), title_at, 2.0),
         title_at, std::nullopt, "Template match: score=0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoy = scores_at(c.capture, c.decoy_at, dir_ / "assets");
        ASSERT_GE(decoy.half, ocr::TEMPLATE_MATCH_THRESHOLD);
        // The preconditions that make the case meaningful: where a panel is expected, the decoy
        // must lead at half scale, pass the threshold at full scale and still lose there to the
        // real title. Otherwise it has to fail at full scale.
        if (c.bounds) {
            const auto real = scores_at(c.capture, title_at, dir_ / "assets");
            ASSERT_GT(decoy.half, real.half);
            ASSERT_GE(decoy.full, ocr::TEMPLATE_MATCH_THRESHOLD);
            ASSERT_LT(decoy.full, real.full);
        } else {
            ASSERT_LT(decoy.full, ocr::TEMPLATE_MATCH_THRESHOLD);
        }
        frames_->show(c.capture);
        auto& detector = make();
        LogCapture logs;
        // Choosing the decoy would put the panel 38 pixels lower, at y 228.
        EXPECT_EQ(detector.detect(), c.bounds);
        EXPECT_TRUE(logs.find_containing(c.log_fragment));
        if (c.bounds) {
            EXPECT_EQ(detector.title_match(), cv::Rect(416, 12, 68, 20));
        }
    }
}

TEST_F(DetectVariants, CachedBoundsOutliveFailuresUntilInvalidated) {
    frames_->show(render_scene(scene_at({200, 100})));
    auto& detector = make();
    const auto found = detector.detect();
    ASSERT_TRUE(found);
    PanelScene none = scene_at({200, 100});
    none.panel.reset();
    frames_->show(render_scene(none));
    // A frame without the panel does not clear the cached bounds, and neither does a missing game
    // window below.
    EXPECT_EQ(detector.detect(), found);
    frames_->set_window(std::nullopt);
    LogCapture logs;
    EXPECT_EQ(detector.detect(), found);
    EXPECT_TRUE(logs.find_containing("[Vardant.Detector] Game window not found (looking for '"));
    detector.invalidate_cache();
    EXPECT_EQ(detector.detect(), std::nullopt);
    EXPECT_EQ(detector.title_match(), cv::Rect(416, 12, 68, 20));  // kept
}

TEST_F(DetectVariants, BlackFrameKeepsTheDebugImage) {
    frames_->show(render_scene(scene_at({200, 100})));
    auto& detector = make();
    ASSERT_TRUE(detector.detect());
    const auto written = std::filesystem::last_write_time(detection_png());
    // Set back an hour so that a rewrite shows even where the file system's time stamps are
    // coarse.
    std::filesystem::last_write_time(detection_png(), written - std::chrono::hours(1));
    PanelScene black;
    black.black = true;
    frames_->show(render_scene(black));
    LogCapture logs;
    EXPECT_EQ(detector.detect(), cv::Rect(320, 190, 906, 555));
    EXPECT_TRUE(logs.find_containing("Captured image is black! The game may be running as Administrator."));
    EXPECT_EQ(std::filesystem::last_write_time(detection_png()), written - std::chrono::hours(1));
}

TEST_F(DetectVariants, MissingTemplates) {
    frames_->show(render_scene(scene_at({200, 100})));
    {
        std::filesystem::remove(dir_ / "assets" / "points_label.PNG");
        auto& detector = make();
        ASSERT_TRUE(detector.detect());
        EXPECT_EQ(detector.header_matches(), std::nullopt);
    }
    std::filesystem::remove(dir_ / "assets" / "skills_label.PNG");
    // Opened before make(), since the missing template is reported while the detector is
    // constructed.
    LogCapture logs;
    auto& detector = make();
    EXPECT_TRUE(logs.find_containing("[Vardant.Detector] Template not found: "));
    EXPECT_EQ(detector.detect(), std::nullopt);
    EXPECT_EQ(detector.detect(), std::nullopt);
    EXPECT_EQ(logs.count("[Vardant.Detector] No template loaded — cannot detect skills window"), 2u);
    EXPECT_FALSE(detector.quick_verify(render_scene(scene_at({200, 100})), 200, 100, 906, 555));
    EXPECT_EQ(detector.quick_relocate(render_scene(scene_at({200, 100}))), std::nullopt);
}

TEST_F(DetectVariants, QuickVerifyAndRelocate) {
    const cv::Mat at_home = render_scene(scene_at({200, 100}));
    frames_->show(at_home);
    auto& detector = make();
    ASSERT_TRUE(detector.detect());
    struct Case {
        cv::Point at;
        cv::Size size;
        bool pass;
    };
    // Positions are in the capture, which is 1280 x 800: 374 + 906 = 1280 still fits, while 400 +
    // 555 = 955 runs past the bottom. At x 374 the title sits 242 pixels into the rectangle
    // instead of 416, and the check still accepts it.
    const Case cases[] = {
        {{200, 100}, {906, 555}, true},
        {{374, 100}, {906, 555}, true},   // reaches the capture's right edge exactly
        {{375, 100}, {906, 555}, false},  // one pixel past it
        {{-1, 100}, {906, 555}, false},
        {{200, 400}, {906, 555}, false},
        {{600, 300}, {300, 100}, false},  // the title is not in this band
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << c.size);
        EXPECT_EQ(detector.quick_verify(at_home, c.at.x, c.at.y, c.size.width, c.size.height), c.pass);
    }
    const cv::Mat moved = render_scene(scene_at({260, 140}));
    EXPECT_EQ(detector.quick_relocate(moved), cv::Rect(380, 230, 906, 555));
    // With no window to capture, detect() can answer from the cache alone, which shows that
    // quick_relocate() stored the new bounds.
    frames_->set_window(std::nullopt);
    EXPECT_EQ(detector.detect(), cv::Rect(380, 230, 906, 555));
}

TEST_F(DetectVariants, AllCategoriesIndicator) {
    struct Case {
        const char* what;
        bool selected;
        double share;
        bool expected;
    };
    // The orange share has to exceed 15 %, so exactly 15 % does not count as selected.
    const Case cases[] = {
        {"fully orange", true, 1.0, true},
        {"exactly 15 %", true, 0.15, false},
        {"16 %", true, 0.16, true},
        {"not selected", false, 1.0, false},
    };
    auto& detector = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PanelScene scene = scene_at({200, 100});
        scene.all_categories = c.selected;
        scene.indicator_orange_share = c.share;
        const cv::Mat image = render_scene(scene);
        EXPECT_EQ(detector.is_all_categories_selected(image, 200, 100, 906, 555), c.expected);
        // A panel rectangle from y 790 ends at 1345, far below the 800-pixel capture, and must
        // give false rather than an out-of-range crop.
        EXPECT_FALSE(detector.is_all_categories_selected(image, 200, 790, 906, 555));
    }
}

}  // namespace
}  // namespace vardant::test
