// A real scan on the page's bus: the screen reader reads a scripted panel,
// the Scanning tab shows one row per skill, and no held value changes.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>

#include <set>

#include "client/core/constants.h"
#include "client/core/thread.h"
#include "client/ocr/orchestrator.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "tests/skills/skills_page_harness.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/ocr/scan_fixture.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

TEST(SkillsPageScan, AScanFillsOneRowPerSkillAndChangesNoValue) {
    ScanFixture fixture;
    SkillsPageHarness h;
    ui::wire_signals(h.app_signals, fixture.bus);
    ui::SkillsPage& page = h.make_page();
    ASSERT_TRUE(h.wait_loaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.manager_->is_synced(); }));
    const auto held = page.manager_->skill_values();

    // Twelve of the reader's reference skills, as its own loop tests show them.
    const std::vector<std::string> names = fixture.skill_names();
    PanelScene scene;
    for (int i = 0; i < 12; ++i) {
        scene.rows.push_back(
            {names.at(4 + i), "Skilled", std::to_string(1100 + 37 * i), 20 + 9 * i, 30 + 11 * i, false});
    }
    fixture.frames->show(render_scene(scene));
    ui::ScanningTab& tab = *page.scanning_tab_;
    tab.manual_scan_button_->click();  // enabled again by the completion
    auto orchestrator = fixture.make_orchestrator();
    auto run = start_thread("ocr-scan", [orchestrator] { orchestrator->run_scan(); });
    ASSERT_TRUE(fixture.recorder.wait_for(EVENT_OCR_PROGRESS, 1, 60s));
    fixture.bus.publish(ocr::ocr_cancel_event);
    auto completion = fixture.recorder.wait_for(EVENT_OCR_COMPLETE, 1, 60s);
    ASSERT_TRUE(completion);
    const auto& result = payload_as<ocr::SkillScanResult>(*completion);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.manual_scan_button_->isEnabled(); }));
    orchestrator->stop();
    EXPECT_TRUE(run.join_for(60s));

    // A name read twice (a weak match) is one row, updated in place.
    std::set<std::string> distinct;
    int warnings = 0;
    for (const auto& record : fixture.recorder.records()) {
        if (record.event != EVENT_SKILL_SCANNED) continue;
        const auto& reading = payload_as<ocr::SkillReading>(record);
        distinct.insert(reading.skill_name);
        warnings += reading.is_mismatch ? 1 : 0;
    }
    EXPECT_GE(distinct.size(), 10u);
    EXPECT_EQ(tab.results_table_->rowCount(), static_cast<int>(distinct.size()));
    EXPECT_EQ(tab.scan_warning_count_, warnings);
    EXPECT_EQ(
        tab.results_group_->title(),
        QStringLiteral("Scan Results (%1/%2 skills)").arg(result.total_found).arg(result.total_expected));
    EXPECT_EQ(page.manager_->skill_values(), held);
}

}  // namespace
}  // namespace vardant::test
