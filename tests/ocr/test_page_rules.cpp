// Reading one page of the Skills window: which rows count, when a page is
// discarded, what an accepted page stores and publishes, the page indicator
// and the check against the window's "Total".
#include "client/core/constants.h"
#include "client/core/logger.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/page_reader.h"
#include "client/ocr/png_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/mat_cells.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/ocr/scan_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <opencv2/imgproc.hpp>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;
using ocr::ColumnRanges;
using ocr::SkillReading;

// Colours are in OpenCV's blue, green, red order. No channel of the ground is zero, so a pixel
// copied from the panel can be told from pure black in the label band test.
const cv::Scalar kPanelGround(28, 24, 22);
const cv::Scalar kWhite(225, 225, 225);
// The panel's place in the capture. It is not at the origin, so window coordinates and capture
// coordinates differ by (200, 100) and a mix-up between them shows in the results.
const cv::Rect kWindow(200, 100, 906, 555);
// The points column ends where a 214-pixel points cell makes 107 teal
// columns exactly half a bar.
const ColumnRanges kColumns = {{"name", {198, 470}}, {"rank", {470, 652}}, {"points", {652, 896}}};
// Height of one table row. The text cells take the upper 17 pixel rows of it, as kRankCell does.
constexpr int kStripHeight = 25;
// Top of the table in capture coordinates: kWindow.y + 83 = 183, the same 83 that table_of crops
// at. The two must change together, since the reported "y" of row 0 is compared with 183.
constexpr int kTableScreenY = 183;

// Text whose ink's top-left corner lands on `at`.
void draw_text(cv::Mat& image, const std::string& text, cv::Point at, const cv::Scalar& colour,
               double pen_offset = 0.0) {
    // The renderer's image may have a margin around the ink, so the ink's own corner is subtracted
    // from `at`. A fractional pen offset changes the antialiasing, which gives the same text
    // different pixels.
    RenderOptions options;
    options.pen_offset_x = pen_offset;
    const RenderedText rendered = shared_renderer().render(text, 13, options);
    GlyphRenderer::composite(image, rendered, at - rendered.ink.tl(), colour);
}

// Text whose ink ends (exclusive) at x = `right`.
void draw_text_right(cv::Mat& image, const std::string& text, int right, int top, const cv::Scalar& colour) {
    // The ink's br().x is already one past its last column, so no extra 1 is needed: with `right`
    // = 880 the last inked column is 879.
    const RenderedText rendered = shared_renderer().render(text, 13);
    GlyphRenderer::composite(image, rendered, cv::Point(right - rendered.ink.br().x, top - rendered.ink.y),
                             colour);
}

// The default bars give round figures: 28 of the 182 rank columns is 15.38%, and 107 of the 214
// usable points columns is 50%, so the default row reads as 1234.5 points.
SceneRow row(const std::string& name, const std::string& rank = "Skilled", const std::string& points = "1234",
             int rank_bar = 28, int points_bar = 107) {
    SceneRow scene_row;
    scene_row.name = name;
    scene_row.rank = rank;
    scene_row.points = points;
    scene_row.rank_bar_columns = rank_bar;
    scene_row.points_bar_columns = points_bar;
    return scene_row;
}

// The table crop of a scene with these rows, `extra_rows` empty rows below.
cv::Mat table_of(const std::vector<SceneRow>& rows, int extra_rows = 0) {
    // No page indicator is drawn, so its text cannot turn one of the extra rows into a row with
    // content.
    PanelScene scene;
    scene.rows = rows;
    scene.pagination.clear();
    const cv::Mat capture = render_scene(scene);
    const int height = kStripHeight * static_cast<int>(rows.size() + static_cast<std::size_t>(extra_rows));
    // The crop runs from the name column's left edge to the points column's right edge, 698
    // pixels, so table x = window x - 198. The clone gives the table its own pixels, which tests
    // then draw on.
    return capture(cv::Rect(kWindow.x + 198, kWindow.y + 83, 896 - 198, height)).clone();
}

// Row `i` of a table made unreadable: its name gives way to a bright block
// that lies wholly in the 30 columns the row reader trims off.
void make_unreadable(cv::Mat& table, int i) {
    // The name column is 272 wide and its last 30 columns are trimmed, so the cell that is matched
    // ends at x = 242. The block covers x 250 to 259: its 60 bright pixels make the row count as
    // content, while the name cell holds nothing to match.
    const int top = kStripHeight * i;
    cv::rectangle(table, cv::Rect(0, top, 272, 17), kPanelGround, cv::FILLED);
    cv::rectangle(table, cv::Rect(250, top + 5, 10, 6), cv::Scalar::all(200), cv::FILLED);
}

// `count` may be at most 12, the length of the list; nothing checks it. The names are distinct, so
// the number of found names can be compared with the number of readings.
std::vector<SceneRow> named_rows(int count) {
    static const char* const names[] = {
        "First Aid",     "Rifle",           "Rifleman",          "Amber Carving",
        "Beacon Tuning", "Brine Filtering", "Canopy Climbing",   "Cinder Forging",
        "Cloud Reading", "Coral Shaping",   "Crystal Polishing", "Dune Walking"};
    std::vector<SceneRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back(row(names[i]));
    return rows;
}

// The cells the row reader cuts from a strip of the table above.
const cv::Rect kRankCell(272, 0, 182, 17);
// These must match the reader's own cuts pixel for pixel, because learnt cells are looked up
// exactly. The name cell keeps the full 25 rows and stops at 272 - 30 = 242 columns; the rank cell
// has 17 rows and no trimming.
cv::Mat name_cell(const cv::Mat& strip) { return gray_of(strip)(cv::Rect(0, 0, 242, kStripHeight)).clone(); }
cv::Mat rank_cell(const cv::Mat& strip) { return gray_of(strip)(kRankCell).clone(); }

// A pagination line of the panel's ground: the parts side by side, 2 pixels apart.
cv::Mat pagination_crop(const std::vector<std::pair<std::string, cv::Scalar>>& parts) {
    // With no parts the crop stays plain ground, which is the case of a page indicator that cannot
    // be read.
    cv::Mat crop(72, 698, CV_8UC3, kPanelGround);
    int x = 20;
    for (const auto& [text, colour] : parts) {
        const RenderedText rendered = shared_renderer().render(text, 13);
        GlyphRenderer::composite(crop, rendered, cv::Point(x, 10) - rendered.ink.tl(), colour);
        // Advancing by the ink's width, not the rendered image's, keeps the gap at exactly two
        // ground columns whatever margins the glyphs have.
        x += rendered.ink.width + 2;
    }
    return crop;
}

// A capture whose panel shows "Total:" and `displayed` on its Total line.
cv::Mat total_capture(bool all_categories, const std::string& displayed) {
    // Whether ALL CATEGORIES is selected is part of the rendered scene, so verify_total has to
    // find it in the picture; the tests pass it in no other way.
    PanelScene scene;
    scene.all_categories = all_categories;
    scene.pagination.clear();
    cv::Mat capture = render_scene(scene);
    // A view, not a copy: drawing on `panel` changes `capture`, and positions can be given in
    // window coordinates.
    cv::Mat panel = capture(kWindow);
    draw_text(panel, "Total:", {480, 392}, kWhite);
    // An empty `displayed` leaves the label without a number, for the case where the value cannot
    // be read.
    if (!displayed.empty()) draw_text_right(panel, displayed, 880, 392, kWhite);
    return capture;
}

// The layout of the panel at capture (200, 100) with its title matched.
ocr::ScanLayout total_layout() {
    // Filled in by hand so that verify_total can be called without locating the panel first. The
    // Total region is relative to the panel: it spans x 470 to 896 and y 388 to 482, which holds
    // the label at (480, 392) and a number ending at 880.
    ocr::ScanLayout layout;
    layout.window_bounds = kWindow;
    layout.panel_ix = kWindow.x;
    layout.panel_iy = kWindow.y;
    layout.ww = kWindow.width;
    layout.wh = kWindow.height;
    layout.total_lx = 470;
    layout.total_ly = 388;
    layout.total_lw = 426;
    layout.total_lh = 94;
    return layout;
}

// One row of skill_snapshots. The field order is that of the SELECT in stored_snapshots, which
// fills the struct by position.
struct Snapshot {
    std::string timestamp;
    std::string name;
    std::string rank;
    double points = 0.0;
    double progress = 0.0;
    std::string category;
};

// Reads the database file through a separate connection, so the tests see what was really written
// and not what the fixture's own object reports. Rows come in rowid order, which the tests take as
// the order of storing.
std::vector<Snapshot> stored_snapshots(const fs::path& database) {
    sqlite3* db = nullptr;
    // Opened read-only, so a missing file is an error instead of a new empty database. SQLite can
    // hand back a handle even when opening fails, hence the close before the throw.
    if (sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string());
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT scan_timestamp, skill_name, rank, current_points, progress_percent, category "
            "FROM skill_snapshots ORDER BY rowid",
            -1, &statement, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close that would
        // invalidate it.
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("cannot read skill_snapshots: " + error);
    }
    std::vector<Snapshot> rows;
    const auto text = [&](int column) {
        // SQLite returns a null pointer for a NULL column, and building a std::string from that is
        // undefined; NULL becomes an empty string here.
        const auto* value = sqlite3_column_text(statement, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back({text(0), text(1), text(2), sqlite3_column_double(statement, 3),
                        sqlite3_column_double(statement, 4), text(5)});
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

int png_count(const fs::path& folder) {
    // A folder that was never created counts as zero images; directory_iterator would throw on it.
    // Subfolders are not searched.
    if (!fs::exists(folder)) return 0;
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().extension() == ".png" ? 1 : 0;
    return n;
}

// One orchestrator over fresh folders, its matcher calibrated.
struct PageReader {
    // The members are initialised in the order they are declared, not in the order written here:
    // the orchestrator is made from the fixture and `page` refers into the orchestrator, so that
    // order must stay.
    explicit PageReader(ScanFixtureOptions options = {})
        : fixture(std::move(options)),
          orchestrator(fixture.make_orchestrator()),
          page(orchestrator->page_reader()) {
        // Without packs this leaves the matcher uncalibrated, a state one of the tests relies on.
        orchestrator->font_matcher().calibrate();
    }

    // Reads a whole page: an empty optional means it was discarded, an empty vector that it was
    // accepted without rows.
    std::optional<std::vector<SkillReading>> scan(const cv::Mat& table) {
        return page.scan_table_image(table, kColumns, kWindow, kTableScreenY);
    }
    // Reads a single strip without the page rules, so nothing is discarded for its miss rate.
    // `index` moves the reported y by 25 per row and picks the image name, row_00.png for 0.
    std::optional<SkillReading> parse(const cv::Mat& strip, int index = 0) {
        return page.parse_skill_row(strip, kColumns, kWindow, kTableScreenY + index * kStripHeight,
                                    kStripHeight, index);
    }
    // The payloads in the order they were published, with other events skipped.
    std::vector<Json> debug_rows() const {
        std::vector<Json> rows;
        for (const auto& record : fixture.recorder.records()) {
            if (record.event == EVENT_DEBUG_ROW) rows.push_back(payload_as<Json>(record));
        }
        return rows;
    }

    ScanFixture fixture;
    std::shared_ptr<ocr::ScanOrchestrator> orchestrator;
    ocr::PageReader& page;
};

class PageRules : public ::testing::Test {
protected:
    // Runs before the body of each test, so logging is set up by the time a LogCapture is made.
    PageRules() { log::init(true); }
};

TEST_F(PageRules, HalfTheTextRowsUnmatchedDiscardsThePage) {
    struct Case {
        int readable;
        int unreadable;
        std::optional<std::size_t> readings;  // nothing: discarded
        const char* warning;
    };
    // 5 misses of 10 is exactly 50% and already discards the page; 4 of 10 is 40% and passes. Were
    // the two empty rows added to the total, 5 of 12 would be about 42% and the first page would
    // wrongly pass.
    const Case cases[] = {
        {5, 5, std::nullopt,
         "[Vardant.OCR] Scan discarded: 5/10 content rows unmatched (50% miss rate >= 50% threshold)"},
        {6, 4, 6, nullptr},
        {0, 0, 0, nullptr},  // a page without text is accepted, empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unreadable);
        PageReader reader;
        // Two empty rows below the text rows count for nothing.
        cv::Mat table = table_of(named_rows(c.readable + c.unreadable), 2);
        // Spreads the unreadable rows over the odd indices, 1, 3, 5 and so on, between readable
        // ones. This needs 2 * unreadable to be no more than the number of text rows.
        for (int i = 0; i < c.unreadable; ++i) make_unreadable(table, 2 * i + 1);
        LogCapture logs;
        const auto readings = reader.scan(table);

        // Every matched row is reported, whatever becomes of its page.
        EXPECT_EQ(reader.debug_rows().size(), static_cast<std::size_t>(c.readable));
        const fs::path captured = reader.fixture.captured_dir();
        // Tests whether a count is present, not whether it is zero: the page without text expects
        // 0 readings and takes the other branch. A discarded page leaves no trace in events,
        // database, learnt names or found names.
        if (!c.readings) {
            EXPECT_FALSE(readings);
            EXPECT_TRUE(logs.contains(c.warning));
            EXPECT_EQ(reader.fixture.recorder.count(EVENT_SKILL_SCANNED), 0);
            EXPECT_TRUE(stored_snapshots(reader.fixture.database_path()).empty());
            EXPECT_EQ(png_count(captured / "skills"), 0);
            EXPECT_TRUE(reader.page.found_names().empty());
        } else {
            ASSERT_TRUE(readings);
            EXPECT_EQ(readings->size(), *c.readings);
            EXPECT_FALSE(logs.find_containing("Scan discarded"));
            const int n = static_cast<int>(*c.readings);
            EXPECT_EQ(reader.fixture.recorder.count(EVENT_SKILL_SCANNED), n);
            EXPECT_EQ(stored_snapshots(reader.fixture.database_path()).size(), *c.readings);
            EXPECT_EQ(png_count(captured / "skills"), n);
            // Equal to the number of readings just because named_rows repeats no name; found_names
            // is a set.
            EXPECT_EQ(reader.page.found_names().size(), *c.readings);
        }
        // Rank cells are learnt at once, before the page's fate is known.
        EXPECT_EQ(fs::exists(captured / "ranks" / "Skilled.png"), c.readable > 0);
    }
}

TEST_F(PageRules, AnAcceptedPageStoresAndPublishesEveryReadingInRowOrder) {
    // Declared before the reader because the options hold just a pointer to it, so it has to
    // outlive the fixture. It fixes the timestamp that the stored rows are compared with.
    FakeClock clock;
    ScanFixtureOptions options;
    options.clock = &clock;
    PageReader reader(std::move(options));
    // One name twice: two readings, both stored and published.
    const auto readings = reader.scan(
        table_of({row("First Aid", "Skilled", "1234"), row("First Aid", "Skilled", "2000", 100, 0),
                  row("Rifle", "Novice", "12", 10, 50)}));
    ASSERT_TRUE(readings);
    ASSERT_EQ(readings->size(), 3u);

    // The debug rows all come before the first skill_scanned: rows are reported while they are
    // read, but readings are published once the whole page has been accepted.
    const std::vector<std::string> order = {"debug_row",     "debug_row",     "debug_row",
                                            "skill_scanned", "skill_scanned", "skill_scanned"};
    EXPECT_EQ(reader.fixture.recorder.names(), order);
    const auto snapshots = stored_snapshots(reader.fixture.database_path());
    ASSERT_EQ(snapshots.size(), 3u);
    std::size_t published = 0;
    // Walks the published readings with one index into both the returned readings and the stored
    // rows, so the three must agree in order as well as in content.
    for (const auto& record : reader.fixture.recorder.records()) {
        if (record.event != EVENT_SKILL_SCANNED) continue;
        const auto& reading = payload_as<SkillReading>(record);
        const auto& expected = (*readings)[published];
        const auto& stored = snapshots[published];
        SCOPED_TRACE(published);
        EXPECT_EQ(reading.skill_name, expected.skill_name);
        EXPECT_EQ(reading.current_points, expected.current_points);
        EXPECT_EQ(stored.timestamp, "2024-01-01T00:00:00");  // no fraction when it is zero
        EXPECT_EQ(stored.name, expected.skill_name);
        EXPECT_EQ(stored.rank, expected.rank);
        EXPECT_EQ(stored.points, expected.current_points);
        EXPECT_EQ(stored.progress, expected.progress_percent);
        EXPECT_EQ(stored.category, "manual");
        ++published;
    }
    EXPECT_EQ(published, 3u);
    EXPECT_EQ((*readings)[0].skill_name, "First Aid");
    EXPECT_EQ((*readings)[1].skill_name, "First Aid");
    EXPECT_EQ((*readings)[1].current_points, 2000.0);
    EXPECT_EQ((*readings)[2].skill_name, "Rifle");
    // Two names for three readings: the repeated First Aid collapses in the set, though it was
    // stored and published twice.
    EXPECT_EQ(reader.page.found_names(), (std::set<std::string, std::less<>>{"First Aid", "Rifle"}));
    // Accepted names are learnt: a new exact lookup answers them.
    EXPECT_TRUE(fs::exists(reader.fixture.captured_dir() / "skills" / "First_Aid.png"));
    EXPECT_TRUE(fs::exists(reader.fixture.captured_dir() / "skills" / "Rifle.png"));
}

TEST_F(PageRules, PointsJoinDigitsAndBarAndRowsReportWhatTheyRead) {
    struct Case {
        SceneRow row;
        // The digits give the whole points and the bar the fraction: 1234 + 107/214 = 1234.5. An
        // empty bar adds nothing, so the second case stays at 1234.0.
        double points;
        double progress;
        // "points" holds the digits alone, without the bar's fraction. "expected_rank" follows
        // from the points, not from the rank cell: 1234 gives Skilled in both cases, so the row
        // that shows Expert is not verified.
        Json debug_row;  // without "font_attempt"
        // A contradiction warns but changes nothing: the Expert row keeps its rank and its 1234
        // points. For the second warning the points are estimated from rank and bar, and Expert
        // with an empty bar gives 5000, far from 1234.
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {row("First Aid", "Skilled", "1234", 28, 107),
         1234.5,
         50.0,
         {{"type", "matched"},
          {"raw_text", "First Aid"},
          {"matched_name", "First Aid"},
          {"rank", "Skilled"},
          {"points", "1234"},
          {"progress", "50.00%"},
          {"rank_bar", "15.38%"},
          {"rank_verified", true},
          {"expected_rank", "Skilled"},
          {"y", 183},
          {"h", 25}},
         {}},
        {row("Rifle", "Expert", "1234", 0, 0),
         1234.0,
         0.0,
         {{"type", "matched"},
          {"raw_text", "Rifle"},
          {"matched_name", "Rifle"},
          {"rank", "Expert"},
          {"points", "1234"},
          {"progress", "0.00%"},
          {"rank_bar", "0.00%"},
          {"rank_verified", false},
          {"expected_rank", "Skilled"},
          {"y", 183},
          {"h", 25}},
         {"[Vardant.OCR] Rank mismatch: 'Expert' vs expected 'Skilled' for 1234.0 pts",
          "[Vardant.OCR] Points mismatch for Rifle: estimated=5000.0, OCR=1234 (rank=Expert, "
          "rank_bar=0.00%)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.name);
        PageReader reader;
        LogCapture logs;
        const auto reading = reader.parse(table_of({c.row}));
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->skill_name, c.row.name);
        EXPECT_EQ(reading->rank, c.row.rank);
        EXPECT_EQ(reading->current_points, c.points);
        EXPECT_EQ(reading->progress_percent, c.progress);
        EXPECT_EQ(reading->category, "manual");

        const auto rows = reader.debug_rows();
        ASSERT_EQ(rows.size(), 1u);
        Json published = rows[0];
        // Copied out before the erase, which would leave a reference dangling. The attempt is
        // checked on its own because its score depends on the rendering and can just be held to
        // the threshold.
        const Json attempt = published.at("font_attempt");
        published.erase("font_attempt");
        EXPECT_EQ(published, c.debug_row);
        EXPECT_EQ(attempt.at("name"), c.row.name);
        EXPECT_GE(attempt.at("score").get<double>(), ocr::SKILL_THRESHOLD);
        EXPECT_TRUE(attempt.at("template").is_object());
        for (const auto& line : c.warnings) EXPECT_TRUE(logs.contains(line)) << line;
        // Works both ways: the consistent row must log no mismatch at all.
        EXPECT_EQ(logs.find_containing("mismatch").has_value(), !c.warnings.empty());

        const cv::Mat image =
            ocr::read_png(reader.fixture.debug_dir() / "rows" / "row_00.png", ocr::PngChannels::color);
        // The 698 columns of the strip, and its 25 rows plus a 20-row label band.
        EXPECT_EQ(image.size(), cv::Size(698, 45));
    }
}

// A row strip is a view into the table crop: the label band under it must
// be black, not the next row's pixels.
TEST_F(PageRules, RowImagesShowTheStripOverABlackLabelBand) {
    PageReader reader;
    // Two rows are needed: under row 0 the table then holds the next row's pixels, which would
    // show up in the band if the view were extended instead of copied.
    const auto rows = sample_rows(2);
    ASSERT_TRUE(reader.scan(table_of(rows)));
    const cv::Mat image =
        ocr::read_png(reader.fixture.debug_dir() / "rows" / "row_00.png", ocr::PngChannels::color);
    ASSERT_EQ(image.size(), cv::Size(698, kStripHeight + 20));
    // The label's glyphs start lower down; the first rows of the band stay empty.
    const cv::Mat band = image(cv::Rect(0, kStripHeight, image.cols, 4));
    // countNonZero takes one channel, so reshape(1) lays the three side by side. Even bare panel
    // ground would be counted, since none of its channels is zero.
    EXPECT_EQ(cv::countNonZero(band.reshape(1)), 0);
}

TEST_F(PageRules, TheBrightnessTestNeedsFiftyTextPixels) {
    PageReader reader;
    struct Case {
        cv::Size block;
        const char* name;
        bool reads;
    };
    // 5 x 10 is exactly 50 pixels and passes; 7 x 7 is 49 and fails. Both blocks start at (20, 4)
    // and lie wholly inside the 242 x 17 cell that is tested.
    const Case cases[] = {{{5, 10}, "First Aid", true}, {{7, 7}, "Rifle", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block.area());
        // The strip has no rank or points text, so a row that passes still gives a reading, with
        // rank "Unknown" and 0 points.
        cv::Mat strip(kStripHeight, 698, CV_8UC3, kPanelGround);
        cv::rectangle(strip, cv::Rect(cv::Point(20, 4), c.block), cv::Scalar::all(200), cv::FILLED);
        // Learnt beforehand, so that only the brightness test stands between
        // the row and its reading.
        ASSERT_TRUE(reader.orchestrator->font_matcher().capture_skill(c.name, name_cell(strip)));
        LogCapture logs;
        const auto reading = reader.parse(strip);
        if (c.reads) {
            ASSERT_TRUE(reading);
            EXPECT_EQ(reading->skill_name, c.name);
            EXPECT_EQ(reading->rank, "Unknown");
            EXPECT_EQ(reading->current_points, 0.0);
        } else {
            // The learnt cell would match exactly, so the missing reading shows that the
            // brightness test runs first and alone decides.
            EXPECT_FALSE(reading);
            EXPECT_TRUE(logs.contains(
                "[Vardant.OCR] Row 0: brightness check failed (49 < 50 bright px, cell 242x17, max=200)"));
        }
    }
}

TEST_F(PageRules, ARankIsLearntAtAnyScoreOnlyOnce) {
    PageReader reader;
    auto& matcher = reader.orchestrator->font_matcher();
    // Two renderings of one non-rank text whose best rank, far below the
    // threshold, is the same rank.
    const cv::Mat first = table_of({row("First Aid", "8888")});
    cv::Mat second = table_of({row("Rifle", "8888")});
    // The old text is wiped before the redraw; otherwise both renderings would overlap. Starting
    // half a pixel over gives new pixels for the same text, and x = 278 is 6 columns into the rank
    // cell.
    cv::rectangle(second, kRankCell, kPanelGround, cv::FILLED);
    draw_text(second, "8888", {278, 3}, kWhite, 0.5);
    // Asked before any row is parsed, because parsing learns the first cell and would change the
    // answers.
    const auto best = matcher.best_rank_match(rank_cell(first));
    const auto best_second = matcher.best_rank_match(rank_cell(second));
    ASSERT_TRUE(best && best_second);
    ASSERT_EQ(best->name, best_second->name);
    // The checks up to the lookup keys establish the setup: both cells favour the same rank at a
    // score too low to accept. Their keys must differ, or the second cell would hit the entry
    // learnt from the first and read as that rank.
    ASSERT_NEAR(best->score, 0.3, 0.1);
    ASSERT_LT(best_second->score, ocr::RANK_THRESHOLD);
    ASSERT_NE(ocr::exact_lookup_key(rank_cell(first)), ocr::exact_lookup_key(rank_cell(second)));

    const fs::path ranks = reader.fixture.captured_dir() / "ranks";
    const fs::path file = ranks / (best->name + ".png");
    // This rank has no learnt image yet, so its best match is taken and saved despite a score near
    // 0.3. From then on the same pixels match exactly, with score 1.0.
    auto reading = reader.parse(first);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->rank, best->name);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(matcher.match_rank(rank_cell(first)), (ocr::FontMatch{best->name, 1.0}));

    // The second cell finds the rank already learnt, so the ordinary threshold applies and it
    // fails: the reading says "Unknown" and the debug row "?". The unchanged write time shows that
    // the first image was not replaced.
    const auto written = fs::last_write_time(file);
    reading = reader.parse(second, 1);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->rank, "Unknown");
    EXPECT_EQ(reader.debug_rows().back().at("rank"), "?");
    EXPECT_EQ(png_count(ranks), 1);
    EXPECT_EQ(fs::last_write_time(file), written);
}

TEST_F(PageRules, ASnapshotThatCannotBeStoredIsLoggedAndStillPublished) {
    PageReader reader;
    // Closed after the reader is built, so that storing fails while matching works as usual.
    reader.fixture.db->close();
    LogCapture logs;
    const auto readings = reader.scan(table_of(named_rows(2)));
    ASSERT_TRUE(readings);
    EXPECT_EQ(readings->size(), 2u);
    // One failure per reading: the first does not stop the second from being tried, published and
    // learnt.
    EXPECT_EQ(logs.count("[Vardant.OCR] Failed to store skill snapshot: database is closed"), 2u);
    EXPECT_EQ(reader.fixture.recorder.count(EVENT_SKILL_SCANNED), 2);
    EXPECT_EQ(png_count(reader.fixture.captured_dir() / "skills"), 2);
}

TEST_F(PageRules, WithoutPacksEveryPageWithTextIsDiscarded) {
    ScanFixtureOptions options;
    options.packs = false;
    PageReader reader(std::move(options));
    // The constructor did call calibrate, so this confirms that it had nothing to calibrate from.
    ASSERT_FALSE(reader.orchestrator->font_matcher().calibrated());
    LogCapture logs;
    EXPECT_FALSE(reader.scan(table_of(named_rows(3))));
    EXPECT_TRUE(logs.contains(
        "[Vardant.OCR] Scan discarded: 3/3 content rows unmatched (100% miss rate >= 50% threshold)"));
    EXPECT_TRUE(reader.debug_rows().empty());
    // Twelve empty rows have no content, so there is no miss rate to exceed the threshold: the
    // page is accepted as empty even though nothing could be matched.
    const auto empty_page = reader.scan(table_of({}, 12));
    ASSERT_TRUE(empty_page);
    EXPECT_TRUE(empty_page->empty());
    EXPECT_FALSE(reader.page.read_pagination(pagination_crop({{"1", kWhite}})));
}

TEST_F(PageRules, RowDebugImageFailureIsOnlyLogged) {
    PageReader reader;
    // A plain file takes the place of the debug folder, so the row images cannot be written
    // beneath it.
    write_file(reader.fixture.debug_dir(), "not a folder");
    LogCapture logs;
    const auto reading = reader.parse(table_of({row("First Aid")}));
    ASSERT_TRUE(reading);
    EXPECT_TRUE(logs.find_containing("[Vardant.OCR] Failed to save row debug: "));
}

TEST_F(PageRules, PaginationSplitsAtTheFirstDarkColumn) {
    PageReader reader;
    // The slash is drawn at 100 against 225 for the digits, which makes it the dim part between
    // two bright runs. The "/" in the result stands for that split.
    const cv::Scalar dim(100, 100, 100);
    struct Case {
        std::vector<std::pair<std::string, cv::Scalar>> parts;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{{"1", kWhite}, {"/", dim}, {"3", kWhite}}, "1/3"},
        {{{"2", kWhite}, {"/", dim}, {"5", kWhite}}, "2/5"},
        {{{"7", kWhite}}, "7"},  // one bright run: the single number
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.value_or("nothing"));
        EXPECT_EQ(reader.page.read_pagination(pagination_crop(c.parts)), c.expected);
    }
}

TEST_F(PageRules, TheTotalCheckRoundsHalvesToEven) {
    PageReader reader;
    struct Case {
        bool all_categories;
        std::string displayed;
        // The displayed number on the panel and the sum of points are compared as whole numbers,
        // so `sum` is given with a half to bring out the rounding.
        double sum;
        int shift;  // moves the "Total" region right
        // Three outcomes: true for a match, false for a real difference, nothing when no
        // comparison could be made.
        std::optional<bool> verified;
        const char* line;
    };
    // 1000.5 rounds to 1000 and 1001.5 to 1002. Rounding halves up would turn the first into 1001,
    // and cutting the fraction off would turn the second into 1001, so the four compared cases
    // rule out both.
    const Case cases[] = {
        {true, "1000", 1000.5, 0, true, "[Vardant.OCR] Total verified: 1000 matches displayed Total"},
        {true, "1002", 1001.5, 0, true, "[Vardant.OCR] Total verified: 1002 matches displayed Total"},
        {true, "1001", 1000.5, 0, false,
         "[Vardant.OCR] Total mismatch: OCR found 1000 points, display shows 1001 (diff: 1)"},
        {true, "1000", 1001.5, 0, false,
         "[Vardant.OCR] Total mismatch: OCR found 1002 points, display shows 1000 (diff: 2)"},
        {false, "1000", 1000.5, 0, std::nullopt,
         "[Vardant.OCR] Total verification skipped: ALL CATEGORIES not selected"},
        {true, "", 1000.5, 0, std::nullopt, "[Vardant.OCR] Total value not readable via FontMatcher"},
        {true, "1000", 1000.5, 300, std::nullopt, "[Vardant.OCR] Total region out of bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ocr::ScanLayout layout = total_layout();
        // A shift of 300 makes the region run from 770 to 1196, past the window's width of 906.
        // The layout is built anew for each case, so the shift does not carry over.
        layout.total_lx += c.shift;
        LogCapture logs;
        EXPECT_EQ(reader.page.verify_total(total_capture(c.all_categories, c.displayed), layout, c.sum),
                  c.verified);
        EXPECT_TRUE(logs.contains(c.line));
        // `!c.verified` is true for a missing result, not for a false one, so mismatches are left
        // out. Of the skipped cases, the one without ALL CATEGORIES is excluded because it has its
        // own message.
        if (c.all_categories && !c.verified) {
            EXPECT_TRUE(logs.contains("[Vardant.OCR] Total verification skipped: couldn't read Total value"));
        }
    }
}

}  // namespace
}  // namespace vardant::test
