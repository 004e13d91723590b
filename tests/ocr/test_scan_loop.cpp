// The scan loop against scripted frames: the wait for the panel and its time
// limit, stabilising, failed checks and re-detection, revisits, progress,
// region changes, cancel, and the program's restart loop around it.
#include "client/app/app.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/constants.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/scan_records.h"
#include "client/ocr/skills_window_detector.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/scan_fixture.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vardant::test {
namespace {

using namespace std::chrono_literals;
using ocr::ScanOrchestrator;
using ocr::ScanProgress;
using ocr::SkillScanResult;

// The fake game window's client area starts at (120, 90) on the screen.
const cv::Point kPanel(200, 100);
// Screen coordinates as x, y, width, height: the client area's (120, 90) plus kPanel's (200, 100)
// gives (320, 190).
const Json kBounds = Json::array({320, 190, 906, 555});
// The same panel drawn at (260, 140) inside the window: 120 + 260 = 380 and 90 + 140 = 230.
const Json kMovedBounds = Json::array({380, 230, 906, 555});

// Reference skills the scan counts, in list order.
std::vector<std::string> counted_names() {
    // The reference list has 40 skills and two of them are excluded, which is where the 38 in the
    // results below comes from.
    std::vector<std::string> names;
    for (const auto& skill : fixture_skill_reference()) {
        auto name = skill.at("name").get<std::string>();
        if (!ocr::is_excluded_skill(name)) names.push_back(std::move(name));
    }
    return names;
}

// Counted names whose rows read in a plain scene. In the stand-in font the
// word gap of "Cinder Forging" and "Harbor Lore" is one column wider than
// the matcher's text-run limit, so only one word is matched and the row reads
// as another skill; that is the matcher's rule, not the loop's.
std::vector<std::string> readable_names() {
    // Removing names shifts the indexes behind them, so a page index refers to this shortened list
    // and not to the reference list.
    auto names = counted_names();
    std::erase_if(names,
                  [](const std::string& name) { return name == "Cinder Forging" || name == "Harbor Lore"; });
    return names;
}

// Twelve plain skills from the reference list, starting at `first` of the readable names.
std::vector<SceneRow> page_rows(int first) {
    // Points and bars differ from row to row, so no two rows look alike. at() throws if a page
    // would run past the end of the names.
    const auto names = readable_names();
    std::vector<SceneRow> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back(
            {names.at(first + i), "Skilled", std::to_string(1100 + 37 * i), 20 + 9 * i, 30 + 11 * i, false});
    }
    return rows;
}

// The pages take the names 4 to 15 and 16 to 27. They share none, so reading both gives 24
// different skills.
constexpr int kPage1 = 4;  // past the names that test the matcher's limits
constexpr int kPage2 = 16;

cv::Mat page(int first, cv::Point panel = kPanel) {
    PanelScene scene;
    scene.panel = panel;
    scene.rows = page_rows(first);
    return render_scene(scene);
}

// A game window without the panel, used for a closed panel and for a failed check.
cv::Mat no_panel() {
    PanelScene scene;
    scene.panel.reset();
    return render_scene(scene);
}

// The fixture's frames, with batches queued atomically against captures and
// an optional fake clock moved by every look at the window and every capture.
class TestFrames final : public ocr::GameFrames {
public:
    // Without a clock the two steps have no effect and time runs as the fixture's environment has
    // it.
    explicit TestFrames(std::shared_ptr<FrameSource> inner, FakeClock* clock = nullptr)
        : inner_(std::move(inner)), clock_(clock) {}

    // Sets how far the fake clock moves at each look and each capture. Time then depends only on
    // what the loop does, not on the speed of the machine.
    void steps(std::chrono::milliseconds per_look, std::chrono::milliseconds per_capture) {
        std::lock_guard lock(mutex_);
        per_look_ = per_look;
        per_capture_ = per_capture;
    }
    // The lock is held over the whole batch. Otherwise the scanning thread could capture between
    // two pushes and see only part of the sequence.
    void queue(const std::vector<cv::Mat>& frames) {
        std::lock_guard lock(mutex_);
        for (const auto& frame : frames) inner_->push(frame);
    }

    // Takes no lock and moves no time: the steps count looks at the foreground and captures only.
    std::optional<ocr::GameWindow> find_window() override { return inner_->find_window(); }
    cv::Mat capture_window(std::int64_t id, const cv::Rect& geometry) override {
        std::lock_guard lock(mutex_);
        // The time passes before the frame is taken, so the loop sees the later time together with
        // this frame.
        if (clock_) clock_->advance(per_capture_);
        return inner_->capture_window(id, geometry);
    }
    cv::Mat capture_region(const cv::Rect& rect) override {
        std::lock_guard lock(mutex_);
        return inner_->capture_region(rect);
    }
    bool is_foreground() override {
        std::lock_guard lock(mutex_);
        // The loop asks this once per attempt while it waits for the panel, which lets the tests
        // choose the time at which an attempt starts.
        if (clock_) clock_->advance(per_look_);
        return inner_->is_foreground();
    }

private:
    std::shared_ptr<FrameSource> inner_;
    // Not owned, and null when the test runs on real time.
    FakeClock* clock_;
    // Guards the two steps and the order of captures and pushes, as the test and the scanning
    // thread both come here.
    std::mutex mutex_;
    std::chrono::milliseconds per_look_{0};
    std::chrono::milliseconds per_capture_{0};
};

// A test calls make(), puts frames on show, starts the run on its own thread and then follows it
// through published events and log lines. The run ends by cancel() or by its own limit, and
// finish() joins it and takes everything down, so make() can be called again for the next case.
class ScanLoop : public ::testing::Test {
protected:
    ScanLoop() { log::init(true); }
    // A failed assertion leaves the test early, so the thread is stopped and joined here, before
    // the members it uses are destroyed.
    ~ScanLoop() override { finish(); }

    void make(ScanFixtureOptions options = {}, bool fake_clock = false) {
        if (fake_clock) options.clock = &clock_;
        fixture_ = std::make_unique<ScanFixture>(std::move(options));
        frames_ = std::make_shared<TestFrames>(fixture_->frames, fake_clock ? &clock_ : nullptr);
        auto env = fixture_->environment();
        // The wrapper replaces the fixture's frames in the environment before the orchestrator is
        // built, so that its captures pass the wrapper's lock and clock.
        env.frames = frames_;
        orchestrator_ =
            std::make_shared<ScanOrchestrator>(fixture_->config, fixture_->bus, *fixture_->db, env);
    }

    // One run_scan on its own thread.
    void start_run() {
        thread_ = start_thread("ocr-scan", [orchestrator = orchestrator_, error = error_] {
            try {
                // The thread holds its own references to the orchestrator and the error text, so
                // both outlive a join that runs out of time. An exception must not leave the
                // thread; its text is kept for finish().
                orchestrator->run_scan();
            } catch (const std::exception& e) {
                *error = e.what();
            }
        });
    }

    // The run's result, once it published one.
    SkillScanResult completed(int n = 1) {
        // Waits for the n-th event since make(), not for the next one. Running out of time throws,
        // which fails the test instead of leaving it with a made-up result.
        const auto record = fixture_->recorder.wait_for(EVENT_OCR_COMPLETE, n, 60s);
        if (!record) throw std::runtime_error("no ocr_complete #" + std::to_string(n));
        return payload_as<SkillScanResult>(*record);
    }
    ScanProgress progress(int n) {
        const auto record = fixture_->recorder.wait_for(EVENT_OCR_PROGRESS, n, 60s);
        if (!record) throw std::runtime_error("no ocr_progress #" + std::to_string(n));
        return payload_as<ScanProgress>(*record);
    }
    Json regions(int n) {
        const auto record = fixture_->recorder.wait_for(EVENT_DEBUG_REGIONS, n, 60s);
        if (!record) throw std::runtime_error("no debug_regions #" + std::to_string(n));
        return payload_as<Json>(*record);
    }
    // Goes through the bus as a real cancel would; the run then ends and still publishes its
    // readings.
    void cancel() { fixture_->bus.publish(ocr::ocr_cancel_event); }
    int count(std::string_view event) const { return fixture_->recorder.count(event); }

    // The order matters: ask the run to stop, join its thread, and only then read the error text
    // it may have written. The orchestrator is released before the fixture, whose bus, settings
    // and database it was given. A second call finds nothing left to stop, so the destructor may
    // follow an explicit call.
    void finish() {
        if (orchestrator_) orchestrator_->stop();
        if (thread_.valid()) {
            EXPECT_TRUE(thread_.join_for(60s)) << "the run did not end";
        }
        EXPECT_EQ(*error_, "");
        thread_ = ThreadHandle();
        orchestrator_.reset();
        frames_.reset();
        fixture_.reset();
    }

    // Declared before the fixture and the frames, which keep a pointer to it, and therefore
    // destroyed after them.
    FakeClock clock_;
    LogCapture log_;
    std::unique_ptr<ScanFixture> fixture_;
    std::shared_ptr<TestFrames> frames_;
    std::shared_ptr<ScanOrchestrator> orchestrator_;
    // Shared with the thread, which may still write to it; empty means that no exception ended the
    // run.
    std::shared_ptr<std::string> error_ = std::make_shared<std::string>();
    ThreadHandle thread_;
};

TEST(ScanRegions, ConverterTruncatesDropsAndRejects) {
    // Two kinds of bad entry are told apart. A value that is no list or has not exactly four
    // elements is skipped and the others are kept; four elements with one that is no number, or
    // does not fit, reject the whole setting.
    const auto overrides = ocr::roi_overrides_from_json(Json::parse(R"({
        "table": [-218.9, 71.2, 698, 316.99],
        "total": [1, 2, 3],
        "indicator": "nope",
        "rank_bar": [54, 0, 182, 0, 5],
        "points_bar": [236, -0.5, 245, 0]})"));
    // Fractions are cut towards zero: -218.9 becomes -218 and not -219, and -0.5 becomes 0.
    const ocr::RoiOverrides expected = {{"table", {-218, 71, 698, 316}}, {"points_bar", {236, 0, 245, 0}}};
    EXPECT_EQ(overrides, expected);

    for (const char* bad :
         {R"({"table": ["a", 1, 2, 3]})", R"({"table": [true, 1, 2, 3]})", R"({"table": [null, 1, 2, 3]})",
          R"({"table": [1e30, 1, 2, 3]})", R"([1, 2, 3, 4])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ocr::roi_overrides_from_json(Json::parse(bad)), std::invalid_argument);
    }
}

TEST_F(ScanLoop, MalformedRegionSettingFailsConstruction) {
    ScanFixtureOptions options;
    options.scan_roi_overrides = Json::parse(R"({"table": ["a", 1, 2, 3]})");
    // The exception leaves make() before the orchestrator is assigned, so finish() has no run to
    // stop.
    EXPECT_THROW(make(std::move(options)), std::invalid_argument);
}

// Attempts while waiting for the panel: the limit counts from the start of the
// wait on the injected clock, background attempts included.
TEST_F(ScanLoop, WaitForThePanelEndsAtTheLimit) {
    struct Case {
        const char* what;
        bool foreground;
        // Added to the clock at each look, and there is one look per attempt. With 59.9 s the
        // third attempt starts at 119.8 s, just inside the limit of 120 s; with 60 s it would
        // start exactly at the limit and no longer takes place.
        std::chrono::milliseconds per_look;
        bool found;
        int captures;
    };
    const Case cases[] = {
        {"third attempt starts at 119.8 s and finds the panel", true, 59900ms, true, 3},
        {"third attempt starts at 120 s and ends the run", true, 60000ms, false, 2},
        {"game in the background: no detection, the limit runs on", false, 30000ms, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake clock is not set back between the cases, so this also shows that the limit
        // counts from the start of the wait and not from zero.
        make({}, true);
        fixture_->frames->set_foreground(c.foreground);
        // Only the third capture shows the panel, so finding it requires that the third attempt is
        // made.
        frames_->queue({no_panel(), no_panel(), page(kPage1)});
        frames_->steps(c.per_look, 0ms);
        start_run();
        if (c.found) {
            ASSERT_TRUE(log_.wait_for("[Vardant.OCR] Skills window found at (320,190) 906x555"));
            EXPECT_TRUE(log_.find_containing("Skills window detected at (320, 190, 906, 555) (attempt 3, "));
            // A found panel would be monitored without end, so the run has to be cancelled here.
            cancel();
            completed();
        } else {
            const SkillScanResult result = completed();
            EXPECT_TRUE(log_.contains("[Vardant.OCR] Timed out after 120s — skills window not found"));
            EXPECT_TRUE(result.skills.empty());
            EXPECT_EQ(result.total_found, 0);
            // Nothing was read, so all 38 counted skills are missing.
            EXPECT_EQ(result.missing_skills.size(), 38u);
            // Compared only for the runs that found no panel, as monitoring goes on capturing.
            EXPECT_EQ(fixture_->frames->captures(), c.captures);
        }
        // The run must have ended before the next make() replaces the fixture under it; the log is
        // cleared so that old lines cannot satisfy the next case.
        finish();
        log_.clear();
    }
}

// A panel gone before it settled must not hold the run: after the limit the
// wait starts afresh, and its own limit ends the run.
TEST_F(ScanLoop, PanelThatNeverStabilisesStillCompletes) {
    make({}, true);
    frames_->queue({page(kPage1), no_panel()});
    // One capture costs 4 s, more than the 1 s a panel has to settle, so the settling limit is
    // passed after very few frames. The looks then carry the new wait to its own limit.
    frames_->steps(30000ms, 4000ms);
    start_run();
    const SkillScanResult result = completed();
    // The position of this line is the starting point for the searches below, which proves that
    // the new wait and its time-out came after it.
    const auto unstable = log_.find("[Vardant.OCR] Skills window not stable after 1s — waiting again");
    ASSERT_TRUE(unstable);
    EXPECT_TRUE(log_.find("[Vardant.OCR] Waiting for skills window... Open it in-game to begin scanning.",
                          *unstable));
    EXPECT_TRUE(log_.find("[Vardant.OCR] Timed out after 120s — skills window not found", *unstable));
    EXPECT_FALSE(log_.find_containing("Skills window found at"));
    EXPECT_TRUE(result.skills.empty());
}

TEST_F(ScanLoop, ReadsAPageOnceWhileItStaysOnScreen) {
    make();
    fixture_->frames->show(page(kPage1));
    start_run();
    const Json first_regions = regions(1);
    EXPECT_EQ(first_regions["window"], kBounds);
    EXPECT_EQ(first_regions["table"], Json::array({518, 273, 703, 316}));
    const ScanProgress first = progress(1);
    // Progress counts the whole reference list of 40, whereas the final result leaves out the
    // excluded skills and expects 38.
    EXPECT_EQ(first.total_skills_expected, 40);
    EXPECT_EQ(first.skills_found, 12);
    EXPECT_EQ(first.current_page, 1);
    EXPECT_TRUE(first.missing_names.empty());  // 28 unread
    EXPECT_TRUE(log_.wait_for("[Vardant.OCR] Scan #1: 12/40 skills found"));

    // The order of one page's events.
    const auto names = fixture_->recorder.names();
    const auto page_changed = std::find(names.begin(), names.end(), "ocr_page_changed");
    ASSERT_NE(page_changed, names.end());
    std::vector<std::string> after(page_changed, names.end());
    // One page gives 1 + 12 + 12 + 1 + 1 = 27 events; whatever came later is cut off. The smaller
    // size is taken because resize would fill a short list with empty names.
    after.resize(std::min<std::size_t>(after.size(), 27));
    std::vector<std::string> expected{"ocr_page_changed"};
    expected.insert(expected.end(), 12, "debug_row");
    // The skills are published only after the debug rows of the whole page, not in turns with
    // them.
    expected.insert(expected.end(), 12, "skill_scanned");
    expected.push_back("debug_row");
    expected.push_back("ocr_progress");
    EXPECT_EQ(after, expected);

    const int before = fixture_->frames->captures();
    // Twenty further captures of the same picture give the loop ample chance to read the page
    // again, which it must not do.
    ASSERT_TRUE(wait_until([&] { return fixture_->frames->captures() >= before + 20; }));
    EXPECT_EQ(count(EVENT_OCR_PAGE_CHANGED), 1);
    cancel();
    const SkillScanResult result = completed();
    EXPECT_EQ(result.skills.size(), 12u);
    EXPECT_EQ(result.total_found, 12);
    EXPECT_EQ(result.total_expected, 38);
}

// Failed panel checks: one costs a pause; two hide the overlays and find the
// panel again, by a quick re-location over the capture when it moved.
TEST_F(ScanLoop, FailedChecksAndReDetection) {
    struct Case {
        const char* what;
        std::vector<cv::Mat> frames;
        int hides;
        const char* redetected;  // null: no re-detection
        Json window;
        bool window_search;  // the game window looked up while re-detecting
    };
    // In the dragged case the first frame fails a check because the panel is gone, and the second
    // because it is not at the old place. The capture that failed already shows the new place, so
    // the game window need not be looked up.
    const Case cases[] = {
        {"one failed check", {no_panel(), page(kPage1)}, 0, nullptr, kBounds, false},
        {"two failed checks, back at the same place",
         {no_panel(), no_panel(), page(kPage1)},
         1,
         "[Vardant.OCR] Skills panel re-detected at (320,190) 906x555",
         kBounds,
         true},
        {"dragged inside the game window",
         {no_panel(), page(kPage1, {260, 140})},
         1,
         "[Vardant.OCR] Skills panel re-detected at (380,230) 906x555",
         kMovedBounds,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        fixture_->frames->show(page(kPage1));
        start_run();
        // The first page must have been read before the frames are queued; otherwise they would go
        // to the first detection and not to the checks while monitoring.
        progress(1);
        // Cleared after the first detection, so that the lines looked for below belong to the
        // re-detection alone.
        log_.clear();
        frames_->queue(c.frames);
        if (c.redetected) {
            ASSERT_TRUE(log_.wait_for(c.redetected));
            const auto warning = log_.find(
                "[Vardant.OCR] Skills panel moved or closed (2 consecutive failures), re-detecting...");
            ASSERT_TRUE(warning);
            EXPECT_EQ(log_.find_containing("Game window:", *warning).has_value(), c.window_search);
            // The second set of regions is the one published after the re-detection and must carry
            // the new position.
            EXPECT_EQ(regions(2)["window"], c.window);
            // The page is read again, its skills counted once.
            const ScanProgress again = progress(2);
            EXPECT_EQ(again.skills_found, 12);
            // Reading the same page again still raises the page number.
            EXPECT_EQ(again.current_page, 2);
        } else {
            const int before = fixture_->frames->captures();
            ASSERT_TRUE(wait_until([&] { return fixture_->frames->captures() >= before + 20; }));
            EXPECT_FALSE(log_.find_containing("Skills panel moved or closed"));
            EXPECT_EQ(count(EVENT_OCR_PAGE_CHANGED), 1);
        }
        EXPECT_EQ(count(EVENT_OCR_OVERLAYS_HIDE), c.hides);
        // That line belongs to a new wait. A panel that is found again continues the run without
        // one.
        EXPECT_FALSE(log_.find_containing("Skills window found at"));
        cancel();
        completed();
        finish();
    }
}

// Closed for good: hidden twice, a new wait, and the readings of the run stay.
TEST_F(ScanLoop, ClosedPanelKeepsTheReadingsAndWaitsAgain) {
    make();
    fixture_->frames->show(page(kPage1));
    start_run();
    progress(1);
    fixture_->frames->show(no_panel());
    ASSERT_TRUE(log_.wait_for("[Vardant.OCR] Skills window closed, waiting for it to reopen..."));
    EXPECT_TRUE(log_.contains("[Vardant.OCR] Panel not found after 1s — assuming closed"));
    EXPECT_TRUE(wait_until([&] { return count(EVENT_OCR_OVERLAYS_HIDE) == 2; }));
    // The run goes on while the panel is closed, so no result may be published yet.
    EXPECT_EQ(count(EVENT_OCR_COMPLETE), 0);

    fixture_->frames->show(page(kPage1));
    const ScanProgress again = progress(2);
    EXPECT_EQ(again.skills_found, 12);
    EXPECT_EQ(again.current_page, 2);
    EXPECT_EQ(log_.count("[Vardant.OCR] Skills window found at (320,190) 906x555"), 2u);
    cancel();
    const SkillScanResult result = completed();
    // The result keeps both readings of each skill, 2 x 12 = 24, while the total counts different
    // skills.
    EXPECT_EQ(result.skills.size(), 24u);
    EXPECT_EQ(result.total_found, 12);
}

// Found again by a full search but gone before it settled: closed, not stuck.
TEST_F(ScanLoop, ReDetectedPanelThatNeverSettlesCountsAsClosed) {
    make();
    fixture_->frames->show(page(kPage1));
    start_run();
    progress(1);
    // Two failed checks start the search, the next frames show the panel to be found, and the last
    // one takes it away before it has settled.
    frames_->queue({no_panel(), no_panel(), page(kPage1), page(kPage1), no_panel()});
    ASSERT_TRUE(log_.wait_for("[Vardant.OCR] Skills window closed, waiting for it to reopen..."));
    const auto unstable = log_.find("[Vardant.OCR] Skills window not stable after 1s — waiting again");
    ASSERT_TRUE(unstable);
    // Searched from the unstable line onwards: the panel counts as closed because it did not
    // settle.
    EXPECT_TRUE(log_.find("[Vardant.OCR] Skills window closed, waiting for it to reopen...", *unstable));
    EXPECT_FALSE(log_.find_containing("Skills panel re-detected"));
    EXPECT_TRUE(wait_until([&] { return count(EVENT_OCR_OVERLAYS_HIDE) == 2; }));
    cancel();
    // Only the first reading of the page is there; the short reappearance added nothing.
    EXPECT_EQ(completed().skills.size(), 12u);
}

TEST_F(ScanLoop, RevisitedPageIsPublishedAgainButCountedOnce) {
    make();
    fixture_->frames->show(page(kPage1));
    start_run();
    EXPECT_EQ(progress(1).skills_found, 12);
    fixture_->frames->show(page(kPage2));
    EXPECT_EQ(progress(2).skills_found, 24);
    fixture_->frames->show(page(kPage1));
    const ScanProgress third = progress(3);
    EXPECT_EQ(third.skills_found, 24);
    EXPECT_EQ(third.current_page, 3);
    // Three page visits with twelve rows each; the repeated page is published in full.
    EXPECT_EQ(count(EVENT_SKILL_SCANNED), 36);
    cancel();
    const SkillScanResult result = completed();
    EXPECT_EQ(result.skills.size(), 36u);
    EXPECT_EQ(result.total_found, 24);
    // 38 counted skills less the 24 that were read.
    EXPECT_EQ(result.missing_skills.size(), 14u);
}

// Progress names the unread skills only once at most ten are left.
TEST_F(ScanLoop, MissingNamesOnlyBelowElevenUnread) {
    const auto names = readable_names();
    // The page reads 12 skills, which leaves 11 of 23 unread and 10 of 22. The two sizes lie on
    // either side of the limit.
    for (const int size : {23, 22}) {
        SCOPED_TRACE(size);
        Json reference = Json::array();
        std::vector<std::string> unread;
        for (int i = 0; i < size; ++i) {
            // The reference starts with the names of the first page, so the twelve rows on screen
            // are its first twelve entries and the unread ones are the rest, in list order.
            const std::string name = names.at(kPage1 + i);
            reference.push_back({{"id", 500 + i}, {"name", name}, {"category", "Test"}, {"hidden", false}});
            if (i >= 12) unread.push_back(name);
        }
        ScanFixtureOptions options;
        options.skill_reference = reference;
        make(std::move(options));
        fixture_->frames->show(page(kPage1));
        start_run();
        const ScanProgress first = progress(1);
        EXPECT_EQ(first.skills_found, 12);
        EXPECT_EQ(first.missing_names, size == 22 ? unread : std::vector<std::string>{});
        cancel();
        completed();
        finish();
    }
}

// A region change while monitoring publishes the new rectangles at once; a
// malformed change is refused by the handler and changes nothing.
TEST_F(ScanLoop, RegionChangeWhileMonitoring) {
    make();
    fixture_->frames->show(page(kPage1));
    start_run();
    progress(1);
    ASSERT_EQ(regions(1)["table"], Json::array({518, 273, 703, 316}));
    // Only the height differs from the first regions, and 200.7 is cut to 200.
    fixture_->bus.publish(ocr::roi_config_changed_event, Json::parse(R"({"table": [-218, 71, 698, 200.7]})"));
    const Json changed = regions(2);
    EXPECT_EQ(changed["table"], Json::array({518, 273, 703, 200}));
    EXPECT_EQ(changed["window"], kBounds);

    // The height of 100 would show if the valid part of the setting were taken over; the checks
    // below still find 200 and no third publication.
    fixture_->bus.publish(ocr::roi_config_changed_event, Json::parse(R"({"table": ["a", 71, 698, 100]})"));
    EXPECT_EQ(count(EVENT_DEBUG_REGIONS), 2);
    EXPECT_EQ(orchestrator_->detector().resolve_roi("table")->height, 200);
    // The monitored page is not read again because of it.
    EXPECT_EQ(count(EVENT_OCR_PAGE_CHANGED), 1);
    cancel();
    completed();
}

TEST_F(ScanLoop, CancelPublishesTheReadingsSoFar) {
    make();
    fixture_->frames->show(page(kPage1));
    start_run();
    progress(1);
    cancel();
    const SkillScanResult result = completed();
    EXPECT_TRUE(log_.contains("[Vardant.OCR] Scan cancelled via EVENT_OCR_CANCEL"));
    // This line is waited for, since the result can arrive before the run has written it.
    EXPECT_TRUE(log_.wait_for("[Vardant.OCR] Monitoring stopped: 12/38 skills found"));
    EXPECT_EQ(result.skills.size(), 12u);
    EXPECT_EQ(result.total_expected, 38);
    // The page starts at the fifth readable name, so the first counted skill is not on it and
    // leads the missing ones.
    EXPECT_EQ(result.missing_skills.front(), counted_names().front());
    EXPECT_TRUE(result.scan_start && result.scan_end);
}

// The program's "ocr-scan" loop around the real orchestrator.
class RestartLoop : public ScanLoop {
protected:
    // No exception is caught here, unlike in start_run(): the restart loop logs a failing run
    // itself and goes on with the next.
    void start_loop() {
        thread_ = start_thread(
            "ocr-scan",
            [orchestrator = orchestrator_] {
                app::run_ocr_restart_loop(*orchestrator, app::OcrLoopTiming{1000ms, 5ms});
            },
            true);
    }
};

TEST_F(RestartLoop, FailingRunIsLoggedAndRunsAgain) {
    make();
    fixture_->frames->set_capture_throws(true);
    start_loop();
    // The second waiting line shows that a new run began after the first one failed.
    ASSERT_TRUE(wait_until([&] {
        return log_.count("[Vardant.OCR] Waiting for skills window... Open it in-game to begin scanning.") >=
               2;
    }));
    const auto error = log_.find_containing("[Vardant.App] OCR error: scripted capture failure");
    ASSERT_TRUE(error);
    EXPECT_TRUE(log_.find("[Vardant.App] OCR scan ended, will restart when SKILLS window reopens", *error));
    // A run that ends by an exception has no result to publish.
    EXPECT_EQ(count(EVENT_OCR_COMPLETE), 0);
    orchestrator_->stop();
    // The captures still fail at this point, so the loop would go on restarting; only the stop
    // request ends it.
    EXPECT_TRUE(thread_.join_for(20s));
}

TEST_F(RestartLoop, CancelEndsOnlyTheRunAndStopEndsTheLoop) {
    make();
    fixture_->frames->show(page(kPage1));
    start_loop();
    progress(1);
    cancel();
    ASSERT_TRUE(log_.wait_for("[Vardant.App] OCR finished: 12/38 skills"));
    // The next run finds the still open panel at once and counts afresh.
    const ScanProgress next = progress(2);
    EXPECT_EQ(next.skills_found, 12);
    EXPECT_EQ(next.current_page, 1);
    orchestrator_->stop();
    ASSERT_TRUE(thread_.join_for(20s));
    // The run that stop() ended still reports; the loop then ends without a restart.
    EXPECT_EQ(count(EVENT_OCR_COMPLETE), 2);
    // The one restart belongs to the cancelled run.
    EXPECT_EQ(log_.count("[Vardant.App] OCR scan ended, will restart when SKILLS window reopens"), 1u);
    // A loop that checked the flag just before stop() must not clear the request away.
    orchestrator_->clear_stop_request();
    // A wait of zero returns at once and only tells whether the request still stands.
    EXPECT_TRUE(orchestrator_->wait_for_stop_request(0ms));
}

TEST_F(ScanLoop, StarterWithoutSkillDataStartsNothing) {
    ScanFixtureOptions options;
    options.write_skill_reference = false;
    // Built directly and not through make(), because here the starter is to create the
    // orchestrator itself.
    fixture_ = std::make_unique<ScanFixture>(std::move(options));
    app::AppWiring wiring;
    // The factory throws inside the starter, as the orchestrator cannot be built without skill
    // data.
    wiring.scan_orchestrator = [&](AppServices& services) -> std::shared_ptr<ScanRunner> {
        return std::make_shared<ScanOrchestrator>(services.settings(), services.bus(), services.database(),
                                                  fixture_->environment());
    };
    AppServices services(fixture_->config, fixture_->bus, *fixture_->db, system_clock(), AppPaths::get());
    const WorkerList workers = app::start_ocr_pipeline(services, wiring);
    // The starter turns the exception into a log line and an empty list, so the program goes on
    // without any scanning thread.
    EXPECT_TRUE(workers.empty());
    const std::string cache = (fixture_->package_dir() / "data" / "skill_reference.json").string();
    EXPECT_TRUE(log_.contains(
        "[Vardant.App] OCR init failed: No skill data available. API unreachable and no cache at " + cache));
    EXPECT_FALSE(log_.find_containing("OCR pipeline ready"));
}

}  // namespace
}  // namespace vardant::test
