/*
 * Turns a shot name into a picture of one of the scan's overlays. The summary panel and the
 * highlight window are driven by events on a bus of their own, so nothing else in the shell takes
 * part. The highlight's events are not written by hand: record_page runs a real scan over a
 * rendered scene, keeps what it published for one page, and highlight_shot replays that over the
 * same capture. A null image stands for an unknown name as well as for a scan or window that was
 * not ready in time.
 */
#include "tools/screenshots/scan_overlay_shots.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/ocr/scan_records.h"
#include "client/overlay/confirm_overlay.h"
#include "client/overlay/skills/scan_highlight_overlay.h"
#include "client/overlay/skills/scan_summary_overlay.h"
#include "tests/skills/scan_reading.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/ocr/scan_fixture.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

// Puts rank and estimate next to the name and points for the table below, and hands them on in the
// order scan_reading expects.
ocr::SkillReading shot_reading(std::string name, std::string rank, double points, double estimated,
                               bool mismatch = false) {
    return test::scan_reading(std::move(name), points, mismatch, estimated, std::move(rank));
}

// sendEvent delivers at once, so both halves of the click are handled when this returns. `at` is
// in the window's own coordinates. The release reports no button held, since Qt's list of held
// buttons leaves out the one just let go.
void click(QWidget* window, QPoint at) {
    QMouseEvent down(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
}

QImage summary_shot(ShotContext& context, std::string_view name) {
    AppConfig& config = context.shell.config();
    config.set_position("scan_summary_overlay_position", {1400, 100});
    EventBus bus;
    overlay::ScanSummaryOverlay panel(
        overlay::ScanSummaryOverlayArgs{config, context.shell.config_path(), bus, nullptr, {}});
    ocr::ScanProgress progress;
    // The seven readings below are far fewer than 165, so the panel is pictured partway through a
    // scan unless the completion event follows.
    progress.total_skills_expected = 165;
    bus.publish(ocr::ocr_progress_event, progress);
    // Chosen to differ: small gaps on either side of the estimate (1003.4 and 998 against 1000),
    // an estimate of zero, one reading flagged as a mismatch (1840 against 1500) and a name too
    // long for its line.
    const ocr::SkillReading readings[] = {
        shot_reading("Aim", "Skilled", 1003.4, 1000),
        shot_reading("Anatomy", "Expert", 998, 1000),
        shot_reading("Athletics", "Adept", 2467.25, 2470),
        shot_reading("Bioregenesis", "Inept", 12.5, 0),
        shot_reading("Combat Reflexes", "Proficient", 1840.0, 1500, true),
        shot_reading("Handgun", "Competent", 731.1, 730.6),
        shot_reading("A skill whose name is far too long for its line", "Grand Master", 12004.5, 11980),
    };
    for (const auto& reading : readings) bus.publish(ocr::skill_scanned_event, reading);
    if (name == "scan_summary_complete") bus.publish(ocr::ocr_complete_event, ocr::SkillScanResult{});
    // Delivers whatever the publishes posted to this thread, so the panel has taken in the
    // readings before it is clicked or grabbed.
    QCoreApplication::sendPostedEvents();
    // The point is given within the title bar but the events go to the panel, hence the mapping.
    if (name == "scan_summary_collapsed") click(&panel, panel.title_bar()->mapTo(&panel, QPoint(60, 12)));
    if (!test::run_events_until_exposed(&panel)) return {};
    return compose_overlay_shot({&panel});
}

// What the reader publishes while it reads one page of a scripted Skills
// window, and the capture it read.
struct RecordedPage {
    QImage capture;
    QPoint window_at;
    Json regions;
    std::vector<Json> rows;
};

// Runs the scan on its own thread while this one waits for the first progress event, which marks
// the end of a page, and then cancels. Gives nothing if the scan did not get that far, did not
// end, or published no regions or rows.
std::optional<RecordedPage> record_page() {
    // The scan fixture copies our packs from here; a run from the build tree needs no set-up.
    if (qEnvironmentVariableIsEmpty("VARDANT_OCR_PACKS")) qputenv("VARDANT_OCR_PACKS", VARDANT_OCR_PACKS_DIR);
    test::ScanFixture fixture;
    const cv::Mat capture = test::render_scene(fixture.options.template_scene);
    fixture.frames->show(capture);
    auto orchestrator = fixture.make_orchestrator();
    ThreadHandle run = start_thread("ocr-scan", [orchestrator] { orchestrator->run_scan(); });
    const bool read = fixture.recorder.wait_for(EVENT_OCR_PROGRESS, 1, std::chrono::seconds(60)).has_value();
    fixture.bus.publish(ocr::ocr_cancel_event);
    (void)fixture.recorder.wait_for(EVENT_OCR_COMPLETE, 1, std::chrono::seconds(60));
    orchestrator->stop();
    if (!run.join_for(std::chrono::seconds(60)) || !read) return std::nullopt;

    RecordedPage page;
    const auto window = fixture.frames->find_window();
    if (window) page.window_at = QPoint(window->x, window->y);
    // This QImage only points at the matrix's memory, which goes when the function returns, so
    // copy() makes one that owns its pixels. The step is passed because a matrix row may be longer
    // than its pixels.
    page.capture = QImage(capture.data, capture.cols, capture.rows, static_cast<qsizetype>(capture.step),
                          QImage::Format_BGR888)
                       .copy();
    for (const auto& record : fixture.recorder.records()) {
        // The cancel can come after the next page has begun, so records past the first progress
        // event are left out. Of several region events before it, the last one counts.
        if (record.event == EVENT_OCR_PROGRESS) break;
        if (record.event == EVENT_DEBUG_REGIONS) page.regions = test::payload_as<Json>(record);
        if (record.event == EVENT_DEBUG_ROW) page.rows.push_back(test::payload_as<Json>(record));
    }
    if (page.regions.is_null() || page.rows.empty()) return std::nullopt;
    return page;
}

QImage highlight_shot(ShotContext& context, bool debug) {
    const std::optional<RecordedPage> page = record_page();
    if (!page) return {};
    AppConfig& config = context.shell.config();
    config.set_scan_overlay_debug(debug);
    // A fresh bus carries only the recorded events. The overlay is built before they are
    // published, so it is there to receive them.
    EventBus bus;
    overlay::ScanHighlightOverlay highlight(
        overlay::ScanHighlightOverlayArgs{config, bus, nullptr, nullptr, true, {}});
    bus.publish(ocr::debug_regions_event, page->regions);
    for (const Json& row : page->rows) bus.publish(ocr::debug_row_event, row);
    QCoreApplication::sendPostedEvents();
    // The window decides its own visibility from the game's focus; the shot
    // only wants its picture.
    highlight.show();
    if (!test::run_events_until_exposed(&highlight)) return {};
    // The capture is laid down where the scripted game window stood, so the highlights fall on the
    // rows they were read from.
    return compose_overlay_shot({&highlight}, page->capture, page->window_at);
}

// The same dialog as for a sync, with two drops: 10 points for Aim and 34.9 for Rifle.
QImage shrinkage_shot(ShotContext& context) {
    AppConfig& config = context.shell.config();
    QPointer<overlay::ConfirmOverlay> dialog = new overlay::ConfirmOverlay(
        overlay::ConfirmOverlayArgs{config, context.shell.config_path(), nullptr, "Skill Points Decreased",
                                    "", "Sync Anyway", "Cancel", nullptr});
    dialog->set_shrinkage_warning({{"Aim", 100.0, 90.0}, {"Rifle", 1234.9, 1200.0}});
    dialog->set_wants_visible(true);
    if (!test::run_events_until_exposed(dialog)) return {};
    QImage image = compose_overlay_shot({dialog.data()});
    delete dialog;
    return image;
}

}  // namespace

// The three summary names share one function, which looks at the name again to choose between
// running, collapsed and complete.
QImage scan_overlay_shot(ShotContext& context, std::string_view name) {
    if (name == "scan_summary" || name == "scan_summary_collapsed" || name == "scan_summary_complete")
        return summary_shot(context, name);
    if (name == "scan_highlight") return highlight_shot(context, false);
    if (name == "scan_highlight_debug") return highlight_shot(context, true);
    if (name == "confirm_shrinkage") return shrinkage_shot(context);
    return {};
}

}  // namespace vardant::tools
