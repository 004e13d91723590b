// From the screen reader to the account in one process: a real scan of a
// scripted Skills window on the window's bus, the program's scan summary and
// Mark Complete's handler around a real main window signed in to the fake
// service, whose account holds one of the scanned skills higher than read
// and skills the scan does not read.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <fstream>
#include <optional>

#include "client/app/scan_completion.h"
#include "client/app/ui_wiring_table.h"
#include "client/core/constants.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ocr/orchestrator.h"
#include "client/overlay/confirm_overlay.h"
#include "client/overlay/skills/scan_summary_overlay.h"
#include "client/skills/skill_data_manager.h"
#include "tests/overlay/program_wiring_rig.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/ocr/scan_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kDeadline = 60000;  // ms, for QTest::qWaitFor
constexpr const char* kSkills = "/api/tools/skills";
constexpr const char* kToken = "mark-complete-token";

// The reader's 40 reference skills as the public data, and an account that
// holds the first scanned skill far above its reading plus two skills the
// scan never reads.
fs::path account_fixtures(const fs::path& folder, const std::string& higher) {
    fs::create_directories(folder / "pub");
    fs::create_directories(folder / "site");
    for (const char* name : {"skills.json", "skill_ranks.json"})
        fs::copy_file(fixture_path("ocr/service/pub") / name, folder / "pub" / name);
    fs::copy_file(fixture_path("skills/e2e/pub/professions.json"), folder / "pub" / "professions.json");
    fs::copy_file(fixture_path("skills/service/site/skill_history.json"),
                  folder / "site" / "skill_history.json");
    Json account{{"skills", {{higher, 5000.0}, {"Unread One", 77.5}, {"Unread Two", 12.0}}},
                 {"updated_at", "2026-03-01T09:00:00Z"}};
    std::ofstream(folder / "site" / "skills.json") << account.dump();
    return folder;
}

class MarkCompleteFlow : public ::testing::Test {
protected:
    MarkCompleteFlow() {
        log::init(true);
        names = fixture.skill_names();
        for (int i = 0; i < 12; ++i)
            scene.rows.push_back(
                {names.at(4 + i), "Skilled", std::to_string(1100 + 37 * i), 20 + 9 * i, 30 + 11 * i, false});
        fake.start();
        fake.add_token(kToken);
        rig = std::make_unique<ProgramWiringRig>(fake, kToken, home.path(), app::make_ui_wiring());
        rig->wiring->create_overlays();
        recorder = std::make_unique<EventRecorder>(rig->harness->shell->bus());
        cancels.emplace(rig->harness->shell->bus(), ocr::ocr_cancel_event, [this] { ++cancel_count; });
        rig->game_in_front();
        summary = qobject_cast<overlay::ScanSummaryOverlay*>(rig->manager->scan_summary_.get());
        fixture.frames->show(render_scene(scene));
    }
    ~MarkCompleteFlow() override {
        if (orchestrator) {
            orchestrator->stop();
            (void)run.join_for(60s);
            orchestrator.reset();
        }
        cancels.reset();
        recorder.reset();
        // The sync's worker holds the page's manager until it is done.
        std::weak_ptr<skills::SkillDataManager> held = manager();
        rig.reset();
        wait_until([&] { return held.expired(); });
        fake.stop();
    }

    // The reader's run on the window's bus, as the program starts it.
    void start_run() {
        orchestrator = std::make_shared<ocr::ScanOrchestrator>(fixture.config, rig->harness->shell->bus(),
                                                               *fixture.db, fixture.environment());
        run = start_thread("ocr-scan", [o = orchestrator] { o->run_scan(); });
    }
    // Waits for the run's n-th completion and joins it.
    void finish_run(int n) {
        ASSERT_TRUE(recorder->wait_for(EVENT_OCR_COMPLETE, n, 60s));
        orchestrator->stop();
        ASSERT_TRUE(run.join_for(60s));
        orchestrator.reset();
    }
    // Names in the order the reader first published them since `from`.
    std::vector<std::string> first_reads(std::size_t from = 0) const {
        std::vector<std::string> order;
        const auto records = recorder->records();
        for (std::size_t i = from; i < records.size(); ++i) {
            if (records[i].event != EVENT_SKILL_SCANNED) continue;
            const std::string& name = payload_as<ocr::SkillReading>(records[i]).skill_name;
            if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
        }
        return order;
    }
    bool progress_since(std::size_t from) const {
        const auto records = recorder->records();
        for (std::size_t i = from; i < records.size(); ++i)
            if (records[i].event == EVENT_OCR_PROGRESS) return true;
        return false;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> order;
        for (const auto& reading : summary->skills()) order.push_back(reading.skill_name);
        return order;
    }
    std::shared_ptr<skills::SkillDataManager> manager() const {
        return rig && rig->harness->window->page_created_.contains(ui::PAGE_SKILLS)
                   ? app::skills_manager_of(rig->harness->window.get())
                   : nullptr;
    }
    overlay::ConfirmOverlay* question() const {
        auto* handler = summary->findChild<app::ScanCompletion*>();
        return handler ? handler->confirmation() : nullptr;
    }
    // The panel shows the run's first page: its readings arrive before its progress report.
    [[nodiscard]] bool panel_lists_a_page() {
        return QTest::qWaitFor(
            [&] {
                return progress_since(from_record) && summary->isVisible() &&
                       listed() == first_reads(from_record);
            },
            kDeadline);
    }

    ScopedHome home;
    TempDir fixtures_dir{"vardant-mark-complete"};
    ScanFixture fixture;
    std::vector<std::string> names;
    PanelScene scene;
    fake::FakeService fake{
        fake::FakeServiceOptions{account_fixtures(fixtures_dir.path(), fixture.skill_names().at(4)), true}};
    LogCapture log;
    std::unique_ptr<ProgramWiringRig> rig;
    std::unique_ptr<EventRecorder> recorder;
    std::atomic<int> cancel_count = 0;
    std::optional<Subscription> cancels;
    overlay::ScanSummaryOverlay* summary = nullptr;
    std::shared_ptr<ocr::ScanOrchestrator> orchestrator;
    ThreadHandle run;
    std::size_t from_record = 0;
};

TEST_F(MarkCompleteFlow, ADropIsAskedAboutAfterTheAccountIsReadAndSyncAnywayUploadsATrackedVersion) {
    ASSERT_NE(summary, nullptr);
    ASSERT_FALSE(rig->harness->window->page_created_.contains(ui::PAGE_SKILLS));
    QSignalSpy accepted(summary, &overlay::ScanSummaryOverlay::scan_marked_complete);
    // Queued after the panel's own handling of each completion.
    int completions = 0;
    QObject::connect(
        summary, &overlay::ScanSummaryOverlay::complete_received, summary, [&] { ++completions; },
        Qt::QueuedConnection);

    // First run: Mark Complete while the reader is still at work ends it.
    start_run();
    ASSERT_TRUE(panel_lists_a_page()) << "listed " << listed().size() << " of " << first_reads().size();
    const std::vector<std::string> first = listed();
    ASSERT_GE(first.size(), 10u);
    ASSERT_EQ(first.front(), names.at(4));
    ASSERT_FALSE(summary->cancel_button()->isHidden());
    summary->complete_button()->click();
    EXPECT_EQ(cancel_count, 1);
    EXPECT_EQ(accepted.count(), 1);
    finish_run(1);
    EXPECT_FALSE(summary->isVisible());

    // The page is built for the handler, the account read, then the question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }, kDeadline));
    EXPECT_TRUE(rig->harness->window->page_created_.contains(ui::PAGE_SKILLS));
    EXPECT_GE(fake.requests_to("GET", kSkills).size(), 1u) << "the account is read before the comparison";
    QPointer<overlay::ConfirmOverlay> box = question();
    ASSERT_EQ(box->detail_lines().size(), 1u);
    EXPECT_EQ(box->detail_lines()[0]->text(),
              QString::fromStdString("  " + names.at(4) + ": 5000 \u2192 1100 (-3900)"));
    const auto held = manager()->get_all_values();
    box->cancel_button()->click();
    EXPECT_TRUE(fake.requests_to("PUT", kSkills).empty());
    EXPECT_EQ(manager()->get_all_values(), held);
    EXPECT_EQ(held.at(names.at(4)), 5000.0);

    // Second run, the Skills window closed and reopened in between (so the
    // dismissed panel shows again); ended by the reader, then accepted.
    rig->harness->shell->bus().publish(ocr::ocr_overlays_hide_event);
    from_record = recorder->records().size();
    start_run();
    ASSERT_TRUE(panel_lists_a_page());
    const std::vector<std::string> second = listed();
    const double higher_read = summary->skills().front().current_points;
    rig->harness->shell->bus().publish(ocr::ocr_cancel_event);
    finish_run(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 2; }, kDeadline));
    ASSERT_TRUE(summary->cancel_button()->isHidden());
    summary->complete_button()->click();
    EXPECT_EQ(cancel_count, 2) << "a finished run is not cancelled again";
    EXPECT_EQ(accepted.count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr && question() != box; }, kDeadline));
    question()->confirm_button()->click();
    const std::string synced =
        "[Vardant.App] Scan results synced: " + std::to_string(second.size()) + " changes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(synced); }, kDeadline)) << synced;
    const auto puts = fake.requests_to("PUT", kSkills);
    ASSERT_EQ(puts.size(), 1u);
    const Json body = Json::parse(puts.front().body);
    EXPECT_EQ(body["trackImport"], true);
    EXPECT_EQ(body["skills"]["Unread One"], 77.5);
    EXPECT_EQ(body["skills"]["Unread Two"], 12.0);
    EXPECT_EQ(body["skills"][names.at(4)], higher_read) << "the reading replaces the account's higher value";
    EXPECT_EQ(body["skills"].size(), second.size() + 2);
    for (const auto& reading : summary->skills()) ADD_FAILURE() << "not reset: " << reading.skill_name;

    // Third run reads what the account now holds: nothing to sync.
    rig->harness->shell->bus().publish(ocr::ocr_overlays_hide_event);
    from_record = recorder->records().size();
    start_run();
    ASSERT_TRUE(panel_lists_a_page());
    EXPECT_EQ(listed(), second);
    summary->complete_button()->click();
    EXPECT_EQ(cancel_count, 3);
    finish_run(3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log.contains("[Vardant.App] Scan complete \u2014 no changes to sync"); }, kDeadline));
    EXPECT_EQ(fake.requests_to("PUT", kSkills).size(), 1u);
}

}  // namespace
}  // namespace vardant::test
