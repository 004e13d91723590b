// Figures of the scan loop's work on a 1920 x 1080 capture: a page read cold
// and warm, pack loading, the detector's searches and the cell matchers.
// Debug images are always written (the switch is a compile-time constant), so
// BM_DebugImages_Page measures their share; a page without them costs
// BM_ScanPage_* minus that.
//
// BM_DetectIdle_1080p wants a 1920 x 1080 X server with the fake game window
// in front showing no Skills panel (see bench/ocr_idle_soak.sh); it skips
// without one.
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/game_frames.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/page_reader.h"
#include "client/ocr/screen_capturer.h"
#include "client/ocr/skills_window_detector.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/pack_builder.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vardant;

// skill_names() stops at this count and rank_names() cuts its list to the next one. The row
// indexes picked in Fixture must stay below both.
constexpr int kSkillCount = 165;
constexpr int kRankCount = 30;
// Top left corner of the panel within the capture. The scene, the bounds and the cells cut by
// Fixture are all placed from this point, so they move together.
const cv::Point kPanelAt(500, 250);

void write_text(const fs::path& path, const std::string& text) {
    // Binary mode writes the text as it is, without translating line ends. A stream does not
    // create folders, so the parent folder must exist already.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// 165 distinct names of one to three words, like the game's.
std::vector<std::string> skill_names() {
    // 16 first words times 12 second words give 192 pairs, more than the 162 needed after the
    // three fixed names. The list therefore ends early, at "Mutant Tailoring". Changing the order
    // of the words changes which names the scene's rows get.
    const std::vector<std::string> first{"Anatomy", "Rifle",  "Laser",   "Blueprint", "Combat", "Mining",
                                         "Textile", "Armor",  "Handgun", "Melee",     "Weapon", "Vehicle",
                                         "Animal",  "Mutant", "Robot",   "Surveying"};
    const std::vector<std::string> second{"Technology", "Sniper",    "Engineering", "Comprehension",
                                          "Reflexes",   "Tailoring", "Repairing",   "Dexterity",
                                          "Handling",   "Agility",   "Coolness",    "Courage"};
    std::vector<std::string> names{"First Aid", "Reputation", "Promoter Rating"};
    for (const auto& a : first) {
        for (const auto& b : second) {
            // Tested before each push, so the list stops at exactly kSkillCount names.
            if (names.size() == kSkillCount) return names;
            names.push_back(a + " " + b);
        }
    }
    // Reached only if the pairs run out before kSkillCount; the list would then be shorter than
    // the constant says.
    return names;
}

std::vector<std::string> rank_names() {
    const std::vector<std::string> words{"Novice",       "Apprentice", "Beginner",   "Amateur", "Skilled",
                                         "Journeyman",   "Adept",      "Expert",     "Master",  "Elite",
                                         "Veteran",      "Champion",   "Grand",      "Supreme", "Great",
                                         "Inept",        "Qualified",  "Competent",  "Able",    "Capable",
                                         "Professional", "Specialist", "Proficient", "Arch",    "Doyen",
                                         "Virtuoso",     "Sage",       "Eminence",   "Mentor",  "Paragon"};
    // The range ends at begin() + kRankCount, so the list above must hold at least that many
    // words. It now has exactly 30.
    return {words.begin(), words.begin() + kRankCount};
}

// A package folder with the panel templates, the packs and fresh caches, and
// the capture of a page of twelve rows at (500, 250) of a 1920 x 1080 screen.
struct Fixture {
    // Members are initialised in the order they are declared: `package` is made from `root`, so
    // `root` has to stay ahead of it. The temporary folder also has to last as long as the
    // benchmarks that read from it.
    test::TempDir root{"vardant-bench-scan"};
    fs::path package = root / "package";
    std::vector<std::string> names = skill_names();
    std::vector<std::string> ranks = rank_names();
    test::PanelScene scene;
    cv::Mat capture;
    // The same rectangle serves as screen and as image coordinates, because the capture starts at
    // the screen's origin.
    cv::Rect bounds{kPanelAt.x, kPanelAt.y, test::kPanelSize.width, test::kPanelSize.height};

    Fixture() {
        // Both folders are made first, since the packs and the JSON files are written into them
        // below.
        fs::create_directories(package / "assets" / "stpk");
        fs::create_directories(package / "data");

        scene.capture = cv::Size(1920, 1080);
        scene.panel = kPanelAt;
        // The twelve rows below add up to 1722654 points, so this total is a text to be read and
        // not their sum.
        scene.total = "1234567";
        for (int i = 0; i < 12; ++i) {
            test::SceneRow row;
            // Steps of 13 spread the rows over the list: row 0 gets names[3], "Anatomy
            // Technology", and row 5 gets names[68], "Mining Tailoring". Row 11 uses index 146,
            // still below 165.
            row.name = names[static_cast<std::size_t>(3 + i * 13)];
            // Row 5 gets ranks[10], "Veteran"; the highest index used is 22 of 29.
            row.rank = ranks[static_cast<std::size_t>(i * 2)];
            // The points run from 100000 in row 0 to 187109 in row 11, so each row has six
            // different-looking digits to read at the same width.
            row.points = std::to_string(100000 + 7919 * i);
            row.rank_bar_columns = 20 + 11 * i;
            row.points_bar_columns = 30 + 15 * i;
            // Rows 0, 4 and 8 have orange points; the others do not.
            row.orange_points = i % 4 == 0;
            scene.rows.push_back(row);
        }
        // Needs the finished scene, so it comes after the rows. This one picture is what the
        // benchmarks on the fixture read from.
        capture = test::render_scene(scene);
        test::write_scene_templates(scene, package / "assets");

        const test::GlyphRenderer renderer;
        // The packs are built from the same lists as the rows, so each name and rank drawn on the
        // page has an entry in its pack.
        test::build_text_pack(renderer, names, 13).write(package / "assets" / "stpk" / "skill_names.stpk");
        test::build_text_pack(renderer, ranks, 13).write(package / "assets" / "stpk" / "skill_ranks.stpk");
        test::build_digit_pack(renderer, 13, 8, 12, 4).write(package / "assets" / "stpk" / "digits.stpk");

        Json skills = Json::array();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Ids start at 100, so an id is not the same number as a position in the list:
            // names[0] has id 100 and names[164] has id 264.
            skills.push_back(Json{{"id", 100 + static_cast<int>(i)},
                                  {"name", names[i]},
                                  {"category", "Misc"},
                                  {"hidden", false}});
        }
        Json thresholds = Json::array();
        for (std::size_t i = 0; i < ranks.size(); ++i) {
            // The thresholds grow with the square of the index: 0, 100, 400 and so on up to 84100
            // for the thirtieth rank. They rise strictly, so no two ranks share one.
            thresholds.push_back(Json{{"name", ranks[i]}, {"threshold", static_cast<int>(i * i * 100)}});
        }
        write_text(package / "data" / "skill_reference.json", write_json(skills));
        write_text(package / "data" / "skill_ranks.json", write_json(thresholds));
    }
    // Grey cells of row `i`, cut the way the row reader cuts them: the text
    // part of the row, name area without its trimmed 30 columns.
    cv::Mat gray_cell(int i, int x0, int x1) const {
        cv::Mat gray;
        cv::cvtColor(capture, gray, cv::COLOR_BGR2GRAY);
        const int top = kPanelAt.y + test::kFirstRowTop + test::kRowHeight * i;
        // A rectangle of a Mat is a view into the whole picture. clone() gives the cell compact
        // memory of its own, so the full grey image can be freed.
        return gray(cv::Rect(kPanelAt.x + x0, top, x1 - x0, test::kTextRows)).clone();
    }
    cv::Mat color_cell(int i, int x0, int x1) const {
        const int top = kPanelAt.y + test::kFirstRowTop + test::kRowHeight * i;
        // Without clone() the cell would share its pixels with the fixture's capture, and a write
        // to one would change the other.
        return capture(cv::Rect(kPanelAt.x + x0, top, x1 - x0, test::kTextRows)).clone();
    }
    // Columns are counted from the panel's left edge. The name cell stops at 440 and the rank cell
    // starts at 470; the gap between them is the 30 trimmed columns.
    cv::Mat name_cell(int i) const { return gray_cell(i, 198, 440); }
    cv::Mat rank_cell(int i) const { return gray_cell(i, 470, 652); }

    ocr::FontMatcherFolders font_folders(const fs::path& work) const {
        // The packs are shared, but captured templates go below `work`. Benchmarks with different
        // working folders therefore do not see each other's captures.
        return {package / "assets" / "stpk", work / "data" / "captured_templates"};
    }
};

const Fixture& fixture() {
    // Built on the first call, which renders the scene and writes the packs. A benchmark has to
    // make that call outside its timed part, or the first one to run would pay for it.
    static const Fixture instance;
    return instance;
}

// A calibrated matcher without captured templates (the benchmark library
// may call a benchmark more than once: nothing of an earlier call remains).
std::unique_ptr<ocr::FontMatcher> ready_matcher(const fs::path& work) {
    const Fixture& f = fixture();
    // Cleared before the matcher is made, so that it starts from an empty folder.
    fs::remove_all(work);
    auto matcher = std::make_unique<ocr::FontMatcher>(f.names, f.ranks, f.font_folders(work));
    matcher->pre_initialize();
    matcher->calibrate();
    return matcher;
}

// The scanner of one benchmark: settings, bus, database and working folder of
// its own, the capture served by a frame source.
struct Scanner {
    // The order of the members matters: the orchestrator is built from the config, the bus and the
    // database, so it is declared after them and destroyed before them.
    fs::path work;
    AppConfig config;
    EventBus bus;
    std::unique_ptr<Database> db;
    std::unique_ptr<ocr::ScanOrchestrator> orchestrator;
    ocr::ScanLayout layout;

    explicit Scanner(const std::string& name) {
        const Fixture& f = fixture();
        // The name picks the working folder, which is emptied on the next line. Two scanners alive
        // at once would need different names.
        work = f.root / name;
        fs::remove_all(work);
        fs::create_directories(work);
        db = std::make_unique<Database>(work / "data" / "vardant_client.db");
        build();
    }
    // A new orchestrator over a working folder without captured templates.
    void build() {
        const Fixture& f = fixture();
        // The old orchestrator goes first, so nothing is still working with the folder when it is
        // removed. On the first call there is none and this does nothing.
        orchestrator.reset();
        fs::remove_all(work / "data" / "captured_templates");
        // The window lies at 0, 0 and is as large as the capture, so window, screen and image
        // coordinates agree.
        auto frames = std::make_shared<test::FrameSource>(ocr::GameWindow{42, 0, 0, 1920, 1080});
        frames->show(f.capture);
        ocr::ScanEnvironment environment;
        environment.frames = frames;
        environment.package_dir = f.package;
        environment.working_dir = work;
        // A request fails at once with an exception, so no network time can enter the figures. The
        // reference data is in the package folder that Fixture wrote.
        environment.fetcher = [](const ocr::ReferenceRequest&) -> std::string {
            throw std::runtime_error("no requests in benchmarks");
        };
        orchestrator = std::make_unique<ocr::ScanOrchestrator>(config, bus, *db, environment);
        // Calibration is done here and not in read_page(). BM_ScanPage_Cold calls build() with the
        // timer paused, so its figure leaves calibration out.
        orchestrator->font_matcher().calibrate();
        layout = orchestrator->compute_layout(f.bounds);
    }

    // One tick that reads a page: the crops, the first row's page-change
    // match, the rows with their snapshots and captures, the pagination, the
    // total check and the detection image.
    std::size_t read_page() {
        const Fixture& f = fixture();
        const cv::Mat& image = f.capture;
        const cv::Rect table = layout.table_rect();
        // A view into the capture, without a copy of the pixels.
        const cv::Mat crop = image(table);
        cv::Mat first_row;
        // The name column is cut from x = 0 of the table, as the table's left edge is where that
        // column starts. The matcher is given this cell in grey.
        cv::cvtColor(
            crop(cv::Rect(0, 0, layout.col_ranges.at("name").end - layout.col_ranges.at("name").start,
                          layout.row_height)),
            first_row, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(orchestrator->font_matcher().match_skill_name(first_row));
        const auto readings = orchestrator->page_reader().scan_table_image(
            crop, layout.col_ranges, layout.window_bounds, layout.table_sy);
        // Stays 0.0 when the table could not be read. The pagination, the total check and the
        // debug image still run then, so a failed page is not cut short.
        double sum = 0.0;
        if (readings) {
            for (const auto& r : *readings) sum += r.current_points;
        }
        const cv::Rect pagination = layout.pagination_rect();
        benchmark::DoNotOptimize(orchestrator->page_reader().read_pagination(image(pagination)));
        benchmark::DoNotOptimize(orchestrator->page_reader().verify_total(image, layout, sum));
        orchestrator->detector().save_debug_image(image, 0, 0, f.bounds);
        // 0 stands for an unreadable table. The callers compare the count with the 12 rows of the
        // scene.
        return readings ? readings->size() : 0;
    }
};

void BM_ScanPage_Cold(benchmark::State& state) {
    Scanner scanner("page_cold");
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Throws away the templates captured in the pass before. Without it only the first pass
        // would be cold.
        scanner.build();
        state.ResumeTiming();
        rows = scanner.read_page();
    }
    state.counters["rows"] = static_cast<double>(rows);
    // A label does not stop the run: the time is still reported, but marked as coming from a page
    // that was not read in full.
    if (rows != 12) state.SetLabel("the page did not read 12 rows");
}
// The number of passes is fixed, so the untimed rebuild happens ten times and not as often as the
// library would need to fill its minimum time.
BENCHMARK(BM_ScanPage_Cold)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScanPage_Warm(benchmark::State& state) {
    Scanner scanner("page_warm");
    scanner.read_page();  // captures every row's name
    std::size_t rows = 0;
    for (auto _ : state) rows = scanner.read_page();
    state.counters["rows"] = static_cast<double>(rows);
    // Shows next to the time how many names had been captured, which tells whether the run was
    // really warm.
    state.counters["captured"] = scanner.orchestrator->font_matcher().captured_skill_count();
    if (rows != 12) state.SetLabel("the page did not read 12 rows");
}
BENCHMARK(BM_ScanPage_Warm)->Unit(benchmark::kMillisecond);

// The debug images of one page read. Arg 0: "detection.png" and the twelve
// row images; 1: "detection.png" only; 2: the row images only.
void BM_DebugImages_Page(benchmark::State& state) {
    Scanner scanner("debug_images");
    const Fixture& f = fixture();
    const auto& layout = scanner.layout;
    // Columns in `cells` are counted from the start of the name column, because the strips below
    // begin at the table's left edge. With the columns used by name_cell() and rank_cell(), the
    // rank would start at 470 - 198 = 272.
    ocr::PageReader::RowDebugCells cells;
    // Takes off the same 30 columns that name_cell() leaves out, so 470 - 198 - 30 gives a name
    // cell of 242 columns.
    cells.name_end = layout.col_ranges.at("name").end - layout.col_ranges.at("name").start - 30;
    cells.rank_start = layout.col_ranges.at("rank").start - layout.col_ranges.at("name").start;
    cells.rank_end = layout.col_ranges.at("rank").end - layout.col_ranges.at("name").start;
    cells.points_start = layout.col_ranges.at("points").start - layout.col_ranges.at("name").start;
    cells.points_end = layout.col_ranges.at("points").end - layout.col_ranges.at("name").start;
    cells.text_height = test::kTextRows;
    cells.bar_top = test::kBarTop;
    cells.bar_bottom = test::kBarTop + test::kBarRows;
    cells.rank_bar_start = cells.rank_start;
    cells.rank_bar_end = cells.rank_end;
    cells.points_bar_start = cells.points_start;
    cells.points_bar_end = cells.points_end + 25;
    // Fixed results stand in for the matchers, so the figure holds the making of the images and no
    // recognition.
    const ocr::PageReader::RowDebugResults results{"First Aid", 1.0, "Novice", 1.0, "123456", 45.5, 12.25};
    std::vector<cv::Mat> strips;
    for (int i = 0; i < 12; ++i) {
        // One strip per row, each a view into the capture taken row_height further down. They are
        // cut before the loop, so cutting them is not timed.
        strips.push_back(f.capture(cv::Rect(layout.panel_ix + layout.table_lx,
                                            layout.panel_iy + layout.table_ly + layout.row_height * i,
                                            layout.table_lw, layout.row_height)));
    }
    // Argument 0 passes both tests, so it times the two kinds of image together; 1 and 2 each
    // switch one kind off.
    const bool detection = state.range(0) != 2;
    const bool rows = state.range(0) != 1;
    for (auto _ : state) {
        if (detection) scanner.orchestrator->detector().save_debug_image(f.capture, 0, 0, f.bounds);
        if (rows) {
            for (int i = 0; i < 12; ++i)
                scanner.orchestrator->page_reader().save_row_debug(i, strips[i], cells, results);
        }
    }
}
BENCHMARK(BM_DebugImages_Page)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FontInit(benchmark::State& state) {
    const Fixture& f = fixture();
    const fs::path work = f.root / "font_init";
    for (auto _ : state) {
        // A new matcher in each pass makes the initialisation start over. Its construction and
        // destruction are timed with it, while calibrate() is not called here.
        ocr::FontMatcher matcher(f.names, f.ranks, f.font_folders(work));
        matcher.pre_initialize();
        benchmark::DoNotOptimize(matcher.font_size());
    }
}
BENCHMARK(BM_FontInit)->Unit(benchmark::kMillisecond);

void BM_DetectIdle_1080p(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under a 1920x1080 X server with the fake game window");
        return;
    }
    const Fixture& f = fixture();
    auto frames = ocr::make_screen_game_frames(std::make_shared<ocr::ScreenCapturer>());
    // Checked once before the loop, so a missing window ends in a clear message instead of a time
    // for finding nothing.
    if (!frames->find_window()) {
        state.SkipWithError("no game window on the display");
        return;
    }
    // The frames come from the real screen; the fixture supplies just the templates and a folder
    // for debug images.
    ocr::SkillsWindowDetector detector(frames, {f.package / "assets", f.root / "detect_idle_debug"});
    for (auto _ : state) {
        // The search depends on the foreground check. If the game window is not in front, a pass
        // costs no more than that check, so a very low figure may mean that no search ran.
        if (detector.is_game_foreground()) benchmark::DoNotOptimize(detector.detect());
    }
}
BENCHMARK(BM_DetectIdle_1080p)->Unit(benchmark::kMillisecond);

// Holds a detector for the benchmarks that hand it an image themselves. The frame source gets a
// window but no picture, since these calls pass the fixture's capture as an argument. `frames`
// must be declared before `detector`, which is initialised from it.
struct DetectorOnCapture {
    std::shared_ptr<test::FrameSource> frames =
        std::make_shared<test::FrameSource>(ocr::GameWindow{42, 0, 0, 1920, 1080});
    ocr::SkillsWindowDetector detector{frames,
                                       {fixture().package / "assets", fixture().root / "detector_debug"}};
    cv::Mat gray;
    DetectorOnCapture() { cv::cvtColor(fixture().capture, gray, cv::COLOR_BGR2GRAY); }
};

void BM_TitleSearch_1080p(benchmark::State& state) {
    DetectorOnCapture d;
    for (auto _ : state) {
        // The grey image is prepared in the constructor, so its conversion is not part of the
        // time. The zeros are the capture's origin on the screen.
        benchmark::DoNotOptimize(d.detector.find_by_template(d.gray, fixture().capture, 0, 0));
    }
}
BENCHMARK(BM_TitleSearch_1080p)->Unit(benchmark::kMillisecond);

void BM_QuickVerify_Band(benchmark::State& state) {
    DetectorOnCapture d;
    const Fixture& f = fixture();
    bool passed = false;
    for (auto _ : state) {
        // The bounds are the panel's true position, so this times a check that should succeed. The
        // last result is kept to label the run if it did not.
        passed = d.detector.quick_verify(f.capture, f.bounds.x, f.bounds.y, f.bounds.width, f.bounds.height);
    }
    if (!passed) state.SetLabel("quick_verify failed on the fixture");
}
BENCHMARK(BM_QuickVerify_Band)->Unit(benchmark::kMicrosecond);

// Names the result when it is not the expected one.
void label_match(benchmark::State& state, const std::optional<ocr::FontMatch>& match,
                 const std::string& want) {
    // Sets no label when the name is the expected one, so a label in the output means either no
    // match or a wrong one, the latter with its score.
    if (!match) {
        state.SetLabel("no match");
    } else if (match->name != want) {
        state.SetLabel("matched \"" + match->name + "\" " + std::to_string(match->score));
    }
}

// One name cell against the 165 names: cold by the templates of the pack,
// warm by the exact lookup of a captured template.
void match_skill_name(benchmark::State& state, bool warm) {
    // The cold and the warm run use different folders, so a template captured by one cannot reach
    // the other.
    const auto matcher = ready_matcher(fixture().root / (warm ? "match_warm" : "match_cold"));
    const cv::Mat cell = fixture().name_cell(5);
    // The reference stays valid because the fixture is static. Row 5 holds "Mining Tailoring".
    const std::string& want = fixture().scene.rows[5].name;
    // The test of `warm` comes first, so the cold run captures nothing. If the capture fails there
    // would be no template to look up, and the run is skipped instead of timing the wrong path.
    if (warm && !matcher->capture_skill(want, cell)) {
        state.SkipWithError("the cell could not be captured");
        return;
    }
    std::optional<ocr::FontMatch> match;
    for (auto _ : state) match = matcher->match_skill_name(cell);
    label_match(state, match, want);
}

void BM_MatchSkillName_Cold(benchmark::State& state) { match_skill_name(state, false); }
BENCHMARK(BM_MatchSkillName_Cold)->Unit(benchmark::kMicrosecond);

void BM_MatchSkillName_Warm(benchmark::State& state) { match_skill_name(state, true); }
BENCHMARK(BM_MatchSkillName_Warm)->Unit(benchmark::kMicrosecond);

void BM_MatchRank_Best(benchmark::State& state) {
    const auto matcher = ready_matcher(fixture().root / "match_rank");
    const cv::Mat cell = fixture().rank_cell(5);
    std::optional<ocr::FontMatch> match;
    for (auto _ : state) match = matcher->best_rank_match(cell);
    // Row 5 was drawn with ranks[10], "Veteran", so any other answer shows up as a label.
    label_match(state, match, fixture().scene.rows[5].rank);
}
BENCHMARK(BM_MatchRank_Best)->Unit(benchmark::kMicrosecond);

void BM_ReadPoints_6digits(benchmark::State& state) {
    const auto matcher = ready_matcher(fixture().root / "read_points");
    const Fixture& f = fixture();
    // Both cells cover the same columns of row 1, once in grey and once in colour, as
    // read_points() takes the two together. The row shows 107919 and is not one of the orange
    // ones.
    const cv::Mat gray = f.gray_cell(1, 652, 867);
    const cv::Mat color = f.color_cell(1, 652, 867);
    std::string digits;
    // A failed reading becomes an empty string, which differs from the row's points, so it is
    // labelled below as read "".
    for (auto _ : state) digits = matcher->read_points(gray, color).value_or("");
    if (digits != f.scene.rows[1].points) state.SetLabel("read \"" + digits + "\"");
}
BENCHMARK(BM_ReadPoints_6digits)->Unit(benchmark::kMicrosecond);

}  // namespace
