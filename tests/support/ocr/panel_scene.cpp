/*
 * Paints a synthetic capture: a patterned background with a panel of title, headers, rows, bars,
 * total and pagination on top. `render_scene` paints the panel on an image of its own in
 * panel-local coordinates and copies the visible part into the capture. `write_scene_templates`
 * goes through the same painting with the disturbances turned off and cuts its images from the
 * result, so templates and scenes agree pixel for pixel where nothing disturbs them. Texts are
 * placed by their ink box rather than by the pen, which keeps positions exact whatever the glyphs'
 * side bearings.
 */
#include "tests/support/ocr/panel_scene.h"

#include "client/ocr/png_file.h"
#include "tests/support/ocr/glyph_renderer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace vardant::test {
namespace {

const cv::Scalar kPanel(28, 24, 22);
const cv::Scalar kWhite(225, 225, 225);
const cv::Scalar kTitleWhite(255, 255, 255);
const cv::Scalar kLine(200, 200, 200);
const cv::Scalar kOrange(0, 140, 255);
const cv::Scalar kPointsOrange(40, 150, 255);
const cv::Scalar kTeal(180, 190, 0);
const cv::Scalar kBarGround(50, 50, 25);
constexpr int kTextSize = 13;

const cv::Scalar kDimSlash(100, 100, 100);  // never above the pagination split's 110
const cv::Rect kTitle = kTitleRect;
const auto& kHeaders = kHeaderRects;
// These three arrays and the header rectangles run in parallel: one index means one column in all
// of them.
const char* const kHeaderText[] = {"Skill Name", "Rank", "Points"};
const char* const kHeaderFiles[] = {"skill_name_label.PNG", "rank_label.PNG", "points_label.PNG"};
const char* const kColumns[] = {"name", "rank", "points"};

const GlyphRenderer& renderer() {
    static const GlyphRenderer instance;
    return instance;
}

// Text whose ink's top-left corner lands on `at`; answers the ink's right end.
int text_at(cv::Mat& image, const std::string& text, cv::Point at, const cv::Scalar& colour,
            const RenderOptions& options = {}) {
    const RenderedText rendered = renderer().render(text, kTextSize, options);
    // Subtracting the ink's corner cancels the canvas margin and the bearing: ink starting at (3,
    // 5) moves the canvas 3 left and 5 up.
    GlyphRenderer::composite(image, rendered, at - rendered.ink.tl(), colour);
    return at.x + rendered.ink.width;
}

// Text whose ink ends (exclusive) at x = `right`.
void text_right(cv::Mat& image, const std::string& text, int right, int top, const cv::Scalar& colour,
                const RenderOptions& options = {}) {
    const RenderedText rendered = renderer().render(text, kTextSize, options);
    // `br()` is exclusive. With right = 866 and ink spanning columns 2 to 21, the canvas starts at
    // 844 and the last ink column is 865.
    GlyphRenderer::composite(image, rendered, cv::Point(right - rendered.ink.br().x, top - rendered.ink.y),
                             colour);
}

// "2/3" with a dim slash, so that the first dark column splits the numbers.
void pagination_at(cv::Mat& image, const std::string& text, cv::Point at, const RenderOptions& options) {
    // `x` walks along the ink, leaving two columns free after each piece. "1/3" is drawn as "1", a
    // dim slash and "3"; the search then finds no further slash and the loop ends. An empty part,
    // as in "/3", draws nothing and leaves `x` alone.
    int x = at.x;
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        const std::string part =
            text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) x = text_at(image, part, cv::Point(x, at.y), kWhite, options) + 2;
        if (slash == std::string::npos) break;
        x = text_at(image, "/", cv::Point(x, at.y), kDimSlash, options) + 2;
        start = slash + 1;
    }
}

void background(cv::Mat& image) {
    // Non-uniform, so that no template finds a flat twin in it.
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            // `v` lies between 60 and 129: a fine gradient of 0 to 49 plus 20 on alternate
            // 32-pixel squares. The channels therefore stay within 40 and 139 and the casts cannot
            // wrap.
            const auto v =
                static_cast<unsigned char>(60 + ((x * 7 + y * 13) % 50) + ((x / 32 + y / 32) % 2) * 20);
            image.at<cv::Vec3b>(y, x) =
                cv::Vec3b(v, static_cast<unsigned char>(v + 10), static_cast<unsigned char>(v - 20));
        }
    }
}

// Paints the ground, then `filled` whole columns, then the top `partial_rows` rows of the next
// column. With x0 = 470, 20 filled and 2 partial, columns 470 to 489 are teal and column 490 is
// teal in its upper two rows. A full bar has no next column, so the partial one is dropped.
void bar(cv::Mat& panel, int x0, int x1, int top, int filled, int partial_rows, bool teal) {
    cv::rectangle(panel, cv::Rect(x0, top + kBarTop, x1 - x0, kBarRows), kBarGround, cv::FILLED);
    if (!teal) return;
    if (filled > 0) cv::rectangle(panel, cv::Rect(x0, top + kBarTop, filled, kBarRows), kTeal, cv::FILLED);
    if (partial_rows > 0 && x0 + filled < x1)
        cv::rectangle(panel, cv::Rect(x0 + filled, top + kBarTop, 1, partial_rows), kTeal, cv::FILLED);
}

void paint_panel(cv::Mat& panel, const PanelScene& scene) {
    panel.setTo(kPanel);
    text_at(panel, "SKILLS", cv::Point(kTitle.x + 10, kTitle.y + 5), kTitleWhite);
    // Comes after the title text, so the noise disturbs letters and ground alike. The fixed seed
    // makes it repeatable.
    if (scene.title_noise > 0) {
        cv::RNG rng(scene.noise_seed);
        // Noise goes below zero, so the sum is made in signed 16 bits; converting back clamps it
        // to 0..255.
        cv::Mat noise(kTitle.size(), CV_16SC3);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(scene.title_noise));
        cv::Mat box;
        panel(kTitle).convertTo(box, CV_16SC3);
        box += noise;
        box.convertTo(panel(kTitle), CV_8UC3);
    }
    // Rows 32 to 39 start right below the title box, which ends at row 31, so the title's own
    // pixels stay as they are.
    if (scene.bright_title_band) cv::rectangle(panel, cv::Rect(0, 32, panel.cols, 8), kLine, cv::FILLED);
    cv::line(panel, cv::Point(0, 40), cv::Point(panel.cols - 1, 40), kLine);
    for (int i = 0; i < 3; ++i) text_at(panel, kHeaderText[i], kHeaders[i].tl() + cv::Point(0, 2), kWhite);
    cv::line(panel, cv::Point(199, 46), cv::Point(905, 46), kLine);
    if (scene.all_categories) {
        // The indicator has 19 * 13 = 247 pixels, filled line by line from the top. A share of 0.5
        // rounds to 124: nine full lines and 7 pixels of the tenth.
        const int orange_rows = static_cast<int>(19 * 13 * scene.indicator_orange_share + 0.5);
        for (int p = 0; p < orange_rows; ++p)
            panel.at<cv::Vec3b>(49 + p / 13, p % 13) = cv::Vec3b(0, 140, 255);
    }
    for (std::size_t i = 0; i < scene.rows.size(); ++i) {
        const SceneRow& row = scene.rows[i];
        // Row 2 starts at 83 + 2 * 25 = 133.
        const int top = kFirstRowTop + kRowHeight * static_cast<int>(i);
        if (!row.name.empty()) text_at(panel, row.name, cv::Point(204, top + 3), kWhite, scene.text);
        // 25 bright pixels make two lines of ten and one of five.
        for (int p = 0; p < row.bright_pixels; ++p)
            panel.at<cv::Vec3b>(top + 4 + p / 10, row.bright_x + p % 10) = cv::Vec3b(200, 200, 200);
        text_at(panel, row.rank, cv::Point(476, top + 3), kWhite, scene.text);
        // A copy, so that the extra spacing widens this row's points and not its other texts.
        RenderOptions digits = scene.text;
        digits.letter_spacing += row.points_letter_spacing;
        text_right(panel, row.points, 866, top + 3, row.orange_points ? kPointsOrange : kWhite, digits);
        bar(panel, kRankBarX0, kRankBarX1, top, row.rank_bar_columns, row.rank_bar_partial_rows,
            scene.teal_bars);
        bar(panel, kPointsBarX0, kPointsBarX1, top, row.points_bar_columns, row.points_bar_partial_rows,
            scene.teal_bars);
    }
    if (!scene.total.empty()) {
        text_at(panel, "Total:", cv::Point(480, 391), kWhite, scene.text);
        text_right(panel, scene.total, 880, 391, kWhite, scene.text);
    }
    if (!scene.pagination.empty()) pagination_at(panel, scene.pagination, cv::Point(520, 500), scene.text);
}

}  // namespace

// Keeps the whole coverage canvas, margin included, where `text_at` aligns by ink.
cv::Mat render_row_text(const std::string& text, const RenderOptions& options) {
    const RenderedText rendered = renderer().render(text, kTextSize, options);
    cv::Mat cell(rendered.coverage.size(), CV_8UC3, kPanel);
    GlyphRenderer::composite(cell, rendered, {0, 0}, kWhite);
    return cell;
}

std::vector<SceneRow> sample_rows(int count) {
    static const char* const names[] = {
        "Aim",        "Anatomy", "Athletics",   "Bioregenesis", "Combat Reflexes",           "Dexterity",
        "Diagnosis",  "Evade",   "First Aid",   "Handgun",      "Laser Weaponry Technology", "Marksmanship",
        "Perception", "Rifle",   "Serendipity", "Wounding"};
    std::vector<SceneRow> rows;
    for (int i = 0; i < count; ++i) {
        // Row 2 gets "1274" points and bars of 38 and 52 columns. Names repeat after the sixteenth
        // row. Up to 19 rows, the bars fit their widths of 182 and 245 columns.
        rows.push_back(
            {names[i % 16], "Skilled", std::to_string(1000 + 137 * i), 20 + 9 * i, 30 + 11 * i, false});
    }
    return rows;
}

cv::Mat render_scene(const PanelScene& scene) {
    cv::Mat image(scene.capture, CV_8UC3);
    if (scene.black) {
        image.setTo(cv::Scalar::all(0));
        return image;
    }
    background(image);
    if (!scene.panel) return image;
    // The panel may hang over the capture's edge. At (-50, 0) the visible part starts at capture
    // column 0, which is panel column 50, so the copy begins there.
    const cv::Rect full(*scene.panel, kPanelSize);
    cv::Mat panel(full.size(), CV_8UC3);
    paint_panel(panel, scene);
    const cv::Rect visible = full & cv::Rect(cv::Point(0, 0), scene.capture);
    panel(cv::Rect(visible.tl() - full.tl(), visible.size())).copyTo(image(visible));
    return image;
}

void write_scene_templates(const PanelScene& scene, const std::filesystem::path& assets,
                           const std::vector<std::string>& columns) {
    PanelScene plain = scene;
    // With the panel at the origin of a capture of its own size, panel-local rectangles address
    // the image directly.
    plain.panel = cv::Point(0, 0);
    plain.capture = kPanelSize;
    plain.title_noise = 0;
    plain.bright_title_band = false;
    plain.black = false;
    cv::Mat gray;
    cv::cvtColor(render_scene(plain), gray, cv::COLOR_BGR2GRAY);
    std::filesystem::create_directories(assets);
    const auto write = [&](const std::string& file, const cv::Rect& rect) {
        // A failed write stops the test here instead of leaving a template missing.
        if (!ocr::write_png(assets / file, gray(rect))) throw std::runtime_error("cannot write " + file);
    };
    // The title is written whatever `columns` holds; the headers are written for the columns it
    // names.
    write("skills_label.PNG", kTitle);
    for (int i = 0; i < 3; ++i) {
        if (std::find(columns.begin(), columns.end(), kColumns[i]) != columns.end())
            write(kHeaderFiles[i], kHeaders[i]);
    }
}

}  // namespace vardant::test
