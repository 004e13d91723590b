// The Professions, Progression and Scanning tabs of the Skills page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/ocr/scan_records.h"
#include "client/platform/file_system.h"
#include "client/ui/pages/skills/profession_card.h"
#include "client/ui/pages/skills/professions_tab.h"
#include "client/ui/pages/skills/progression_tab.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "tests/skills/skills_page_harness.h"

namespace vardant::test {
namespace {

// Searches the whole widget tree below the tab and returns null when no card has the name. The
// test looks a card up again after a filter change instead of keeping the earlier pointer.
ui::ProfessionCard* profession_card(ui::SkillsPage& page, const QString& name) {
    for (auto* card : page.professions_tab_->findChildren<ui::ProfessionCard*>()) {
        if (card->prof_name_ == name) return card;
    }
    return nullptr;
}

// The names come in the order of the child objects, which need not be the order on screen, so a
// caller sorts them before comparing.
QStringList profession_cards(ui::SkillsPage& page) {
    QStringList names;
    for (auto* card : page.professions_tab_->findChildren<ui::ProfessionCard*>()) names << card->prof_name_;
    return names;
}

// Gives each test its own harness with a page that is loaded and synced. A test that needs a page
// before its load uses the harness directly instead.
class SkillsTabs : public ::testing::Test {
protected:
    // The steps build on each other: the page must exist before its load can be awaited, and the
    // manager's sync is awaited separately after that. A failed ASSERT in SetUp keeps the test
    // body from running on a half-ready page.
    void SetUp() override {
        h.make_page();
        ASSERT_TRUE(h.wait_loaded());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().manager_->is_synced(); }));
        page().on_data_loaded(page().rank_thresholds_);  // the synced values shown
    }
    ui::SkillsPage& page() { return *h.page; }

    SkillsPageHarness h;
};

// Follows one profession from its card to the filtered table and then, through a click, to the
// Skills tab. The steps share the page's state, so the filter and sort set early still hold later.
TEST_F(SkillsTabs, ProfessionLevelsFiltersAndWeights) {
    page().tabs_->setCurrentIndex(ui::SKILLS_TAB_PROFESSIONS);
    ui::ProfessionCard* sniper = profession_card(page(), "Laser Sniper (Hit)");
    ASSERT_TRUE(sniper);
    // One value feeds three widgets: 9.17 gives level 9, the text 9.17, and 170 on the bar, which
    // is the fraction .17 in thousandths.
    EXPECT_EQ(sniper->level_line_->text(), "Level 9");
    EXPECT_EQ(sniper->level_value_->text(), "9.17");
    EXPECT_EQ(sniper->bar_->value(), 170);
    // The weight label exists only while a skill filter gives the weight a meaning, so it is null
    // here and has text after the filter is set.
    EXPECT_FALSE(sniper->weight_label_);

    page().professions_tab_->select_filter("Aim");
    QStringList shown = profession_cards(page());
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Evader", "Jammer", "Laser Sniper (Hit)"}));
    EXPECT_EQ(profession_card(page(), "Laser Sniper (Hit)")->weight_label_->text(), "w:50");
    EXPECT_EQ(profession_card(page(), "Evader")->weight_label_->text(), "w:0.5");

    // By name, Evader would come first, so Laser Sniper (Hit) in row 0 shows that the level order
    // reached the table.
    page().professions_tab_->sort_combo_->setCurrentIndex(1);  // Level
    page().professions_tab_->toggle_view();
    QTableWidget* table = page().professions_tab_->table_;
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "Laser Sniper (Hit)");
    EXPECT_EQ(table->item(0, 2)->text(), "9.17");
    EXPECT_EQ(table->item(0, 3)->text(), "3");

    // The spy records only what is emitted after its construction, so it must stand before the
    // click.
    QSignalSpy navigation(&page(), &ui::PageBase::navigation_changed);
    // Emitting the table's own signal replaces a real mouse click, so the row and column are exact
    // whatever the layout is.
    emit table->cellClicked(0, 2);
    ASSERT_EQ(navigation.count(), 1);
    // The first index picks the emission, the second its argument: a map that carries the target
    // tab and both filters.
    QVariantMap state = navigation.at(0).at(0).toMap();
    EXPECT_EQ(state.value("tab"), QVariant(0));
    EXPECT_EQ(state.value("skill_filter"), QVariant("Laser Sniper (Hit)"));
    EXPECT_EQ(state.value("prof_filter"), QVariant("Aim"));
    // The Skills tab lists the profession's skills, each with its weight.
    ASSERT_TRUE(h.card("Rifle"));
    // Weight 0 does not hide a skill: Rifle is listed with w:0, while Dodge has no card at all
    // under this filter.
    EXPECT_EQ(h.card("Rifle")->weight_label_->text(), "w:0");
    EXPECT_EQ(h.card("Agility")->weight_label_->text(), "w:50");
    EXPECT_FALSE(h.card("Dodge"));
}

TEST_F(SkillsTabs, ProgressionBoundsAndTexts) {
    using namespace std::chrono;
    // The fixed time makes the lower bound of the request exact: one week before 2026-03-08
    // 12:00:00.25 is 2026-03-01 12:00:00.25, sent with six decimals. The quarter second shows that
    // the fraction is kept.
    h.clock.set_utc(sys_days{year{2026} / 3 / 8} + hours(12) + microseconds(250000));
    ui::ProgressionTab& tab = *page().progression_tab_;
    EXPECT_EQ(tab.period_combo_->currentText(), "3m");
    EXPECT_EQ(tab.skill_combo_->itemText(0), "All");

    // The value All adds no parameter, so the first case asks for the bare path. In the others the
    // colons and the plus sign of the time are percent-encoded, since a raw plus in a query can be
    // read as a space.
    struct Case {
        const char* period;
        const char* skill;
        const char* query;  // the request's target after the path
        const char* status;
        int rows;
    } cases[] = {
        {"All", "All", "", "Loaded 3 records across 2 skills.", 3},
        {"1w", "Aim", "?skill=Aim&from=2026-03-01T12%3A00%3A00.250000%2B00%3A00",
         "Loaded 2 records across 1 skills.", 2},
        {"1w", "Nobody", "?skill=Nobody&from=2026-03-01T12%3A00%3A00.250000%2B00%3A00",
         "No history data found.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // Requests of the page load or of the case before would otherwise break the count of
        // exactly one below.
        h.service.fake.clear_requests();
        tab.period_combo_->setCurrentText(c.period);
        tab.skill_combo_->setEditText(c.skill);
        tab.load_button_->click();
        // This check also guards the wait below: the button is disabled during a load and enabled
        // at its end, so a click that started nothing would let the wait return at once.
        EXPECT_FALSE(tab.load_button_->isEnabled());
        EXPECT_EQ(tab.status_label_->text(), "Loading...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab.load_button_->isEnabled(); }));
        EXPECT_EQ(tab.status_label_->text(), c.status);
        EXPECT_EQ(tab.table_->rowCount(), c.rows);
        auto requests = h.service.fake.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, std::string("/api/tools/skills/history") + c.query);
        EXPECT_EQ(tab.skill_combo_->count(), 13);  // typed text never joins the list
    }
    // The last case left the table empty, so everything is loaded again before cells are read;
    // item() gives null for a row that does not exist.
    tab.period_combo_->setCurrentText("All");
    tab.skill_combo_->setEditText("All");
    tab.load_button_->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.load_button_->isEnabled(); }));
    // The first row has a time of day and the second only a date, so both forms of the date column
    // are covered.
    EXPECT_EQ(tab.table_->item(0, 0)->text(), "2026-03-01 12:34:56");
    EXPECT_EQ(tab.table_->item(1, 0)->text(), "2026-03-02");
    EXPECT_EQ(tab.table_->item(1, 2)->text(), "30.00");
}

ocr::SkillReading reading(const char* name, bool mismatch, double points = 10) {
    ocr::SkillReading r;
    r.skill_name = name;
    r.rank = "Inept";
    r.rank_threshold = 40;
    r.estimated_points = 77;
    r.current_points = points;
    r.is_mismatch = mismatch;
    return r;
}

// Drives the tab through the application's signals in the order of a scan: readings, progress, a
// manual start, a page change and the completion. Each step checks the title or counts left by the
// steps before it.
TEST_F(SkillsTabs, ScanningRowsWarningsAndTitles) {
    ui::ScanningTab& tab = *page().scanning_tab_;
    // The colour follows a skill's last reading, while the warnings add up over all readings. Aim
    // ends on a mismatch and is coloured; Rifle ends on a match and is not. Their 2 and 1
    // mismatches give the 3 warnings checked below.
    struct Case {
        std::vector<bool> mismatches;
        bool warned;
        const char* info;
    } cases[] = {{{true, false, true}, true, "1 read, 2 warnings"},
                 {{true, false, false}, false, "1 read, 3 warnings"}};
    const char* names[] = {"Aim", "Rifle"};
    int index = 0;
    for (const auto& c : cases) {
        const char* name = names[index++];
        for (bool mismatch : c.mismatches) emit h.app_signals.skill_scanned(reading(name, mismatch));
        // Repeated readings of one skill share a row, looked up by name; six readings therefore
        // leave two rows.
        int row = tab.scan_skill_rows_.at(name);
        QTableWidgetItem* item = tab.results_table_->item(row, 0);
        EXPECT_EQ(item->foreground().color() == QColor::fromRgb(ui::SCAN_WARNING_COLOR), c.warned) << name;
        EXPECT_EQ(tab.results_table_->item(row, 2)->text(), "40");
        EXPECT_EQ(tab.results_table_->item(row, 3)->text(), "10.00");
    }
    EXPECT_EQ(tab.info_label_->text(), "2 read, 3 warnings");
    EXPECT_EQ(tab.results_group_->title(), "Scan Results (2 skills read)");

    ocr::ScanProgress progress;
    progress.total_skills_expected = 40;
    progress.skills_found = 12;
    emit h.app_signals.ocr_progress(progress);
    EXPECT_EQ(tab.results_group_->title(), "Scan Results (12/40 skills)");
    tab.manual_scan_button_->click();
    EXPECT_EQ(tab.results_group_->title(), "Scan Results (scanning...)");
    EXPECT_FALSE(tab.manual_scan_button_->isEnabled());
    emit h.app_signals.ocr_page_changed();
    // Neither the manual start nor the page change clears the rows already read.
    EXPECT_EQ(tab.results_table_->rowCount(), 2);

    ocr::SkillScanResult result;
    result.total_found = 24;
    result.total_expected = 40;
    // The held value, as a Mark Complete would have stored it, shows after the completion.
    page().manager_->apply_scan_results({reading("Strength", false, 77)});
    emit h.app_signals.ocr_complete(result);
    EXPECT_TRUE(tab.manual_scan_button_->isEnabled());
    EXPECT_EQ(tab.results_group_->title(), "Scan Results (24/40 skills)");
    EXPECT_EQ(tab.info_label_->text(), "24/40 read, 3 warnings");
    EXPECT_EQ(h.card("Strength")->points_label_->text(), "77.00");
}

// With the load put off for an hour, the page sends nothing by itself, so a request seen here
// could only come from the completion.
TEST(SkillsScanningTab, ACompletionWithoutRowsRefreshesNothing) {
    SkillsPageHarness h;
    ui::SkillsPage& page = h.make_page(std::chrono::hours(1));  // never loads
    ocr::SkillScanResult result;
    emit h.app_signals.ocr_complete(result);
    EXPECT_TRUE(h.service.fake.requests().empty());  // a refresh would have read the metadata
    EXPECT_EQ(page.scanning_tab_->info_label_->text(), "0/0 read, 0 warnings");
}

// Readings come only from a running screen reader: without one, a manual
// scan says so at once instead of waiting for a completion that never comes.
TEST(SkillsScanningTab, AManualScanWithoutTheScreenReaderEndsAtOnce) {
    SkillsPageHarness h;
    // The reason given here must appear word for word in the tab's info text below.
    h.screen_reader.set_failed("No skill data available");
    ui::ScanningTab& tab = *h.make_page(std::chrono::hours(1)).scanning_tab_;
    tab.manual_scan_button_->click();
    EXPECT_EQ(tab.results_group_->title(), "Scan Results (screen reader not running)");
    EXPECT_EQ(tab.info_label_->text(),
              "No scan was started: the screen reader is not running (No skill data available).");
    EXPECT_TRUE(tab.manual_scan_button_->isEnabled());

    // The same page now starts a scan, so the reader's state is looked at on each click and not
    // kept from the page's construction.
    h.screen_reader.set_running();
    tab.manual_scan_button_->click();
    EXPECT_EQ(tab.results_group_->title(), "Scan Results (scanning...)");
    EXPECT_FALSE(tab.manual_scan_button_->isEnabled());
}

TEST_F(SkillsTabs, DebugBoxSavesAndPublishesTheLiveSettings) {
    // Declared before the subscription, whose callback holds a reference to it, so the vector is
    // destroyed after the subscription.
    std::vector<AppConfig*> published;
    Subscription subscription(h.bus, config_changed_event,
                              [&](AppConfig* config) { published.push_back(config); });
    page().scanning_tab_->debug_check_->setChecked(true);
    ASSERT_EQ(published.size(), 1u);
    // Comparing addresses shows that subscribers get the service's own settings object and not a
    // copy.
    EXPECT_EQ(published[0], &h.service.config);
    EXPECT_TRUE(h.service.config.scan_overlay_debug());
    // Reading the file back from the test's home folder checks the saved form separately from the
    // value in memory.
    auto saved = Json::parse(platform::read_file_bytes(h.service.home.path() / "config.json"));
    EXPECT_EQ(saved["scan_overlay_debug"], true);
}

}  // namespace
}  // namespace vardant::test
