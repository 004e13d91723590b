// The scan loop's shared state under ThreadSanitizer: region changes and a
// cancel arrive on other threads while the loop monitors, re-detects and reads.
#include "client/core/constants.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/skills_window_detector.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/scan_fixture.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>

#include <atomic>

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

cv::Mat panel_at(cv::Point panel) {
    PanelScene scene;
    scene.panel = panel;
    scene.rows = sample_rows();
    return render_scene(scene);
}

TEST(ScanThreads, RegionChangesWhileTheLoopMonitors) {
    // OpenCV's own pool is not instrumented; the orchestrator's threads are the subject.
    cv::setNumThreads(0);
    log::init(true);
    LogCapture log;
    ScanFixtureOptions options;
    options.packs = false;  // every tick then reads and discards its page
    ScanFixture fixture(std::move(options));
    auto orchestrator = fixture.make_orchestrator();
    const cv::Mat home = panel_at({200, 100});
    const cv::Mat moved = panel_at({260, 140});
    PanelScene empty;
    empty.panel.reset();
    const cv::Mat gone = render_scene(empty);
    fixture.frames->show(home);

    auto run = start_thread("ocr-scan", [orchestrator] { orchestrator->run_scan(); });
    ASSERT_TRUE(fixture.recorder.wait_for(EVENT_DEBUG_REGIONS, 1, 60s));

    // Changes keep arriving on the publisher's thread while the loop loses the
    // panel, searches the whole window, settles and re-locates it.
    std::atomic<bool> done{false};
    std::atomic<int> published{0};
    auto publisher = start_thread("roi-publisher", [&] {
        while (!done.load()) {
            const int i = published++ % 50;
            Json regions = {{"table", Json::array({-218, 71, 698, 200 + i})},
                            {"rank_bar", Json::array({54, 0, 182 - i, 0})}};
            fixture.bus.publish(ocr::roi_config_changed_event, regions);
        }
    });
    const char* const redetected[] = {"[Vardant.OCR] Skills panel re-detected at (320,190) 906x555",
                                      "[Vardant.OCR] Skills panel re-detected at (380,230) 906x555"};
    for (int round = 0; round < 2; ++round) {
        fixture.frames->show(gone);
        ASSERT_TRUE(wait_until([&] { return fixture.recorder.count(EVENT_OCR_OVERLAYS_HIDE) > round; }, 60s));
        fixture.frames->show(home);
        ASSERT_TRUE(
            wait_until([&] { return log.count(redetected[0]) > static_cast<std::size_t>(round); }, 60s));
    }
    fixture.frames->show(moved);
    EXPECT_TRUE(log.wait_for(redetected[1], 60s));
    done = true;
    EXPECT_TRUE(publisher.join_for(60s));
    EXPECT_GT(published.load(), 0);

    auto canceller = start_thread("gui", [&fixture] { fixture.bus.publish(ocr::ocr_cancel_event); });
    EXPECT_TRUE(fixture.recorder.wait_for(EVENT_OCR_COMPLETE, 1, 60s));
    EXPECT_TRUE(canceller.join_for(60s));
    orchestrator->stop();
    EXPECT_TRUE(run.join_for(60s));
}

}  // namespace
}  // namespace vardant::test
