// The Skills page in process on the fake service: loading, the sign-in sync,
// navigation between the tabs, corrections from cards and rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>

#include "client/api/http_client.h"
#include "client/core/auth_state.h"
#include "client/ocr/scan_records.h"
#include "client/ui/pages/skills/professions_tab.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "tests/skills/skills_page_harness.h"

namespace vardant::test {
namespace {

// Runs the Skills page in process against the fake service and checks both what its widgets show
// and which requests reach the service. Each test builds a SkillsPageHarness, lets it make the
// page and then drives the page through its widgets, its signals or the bus. Reference data and
// account values arrive separately through the event loop, so tests that depend on the held values
// also wait for the sync. The two helpers turn a combo box and a table into something that can be
// compared or searched.
QStringList combo_items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// Compares the text of column 0 and returns the first match, or -1 when no row has the name. A
// cell without an item is a null pointer, hence the check before the text is read.
int row_of(const QTableWidget* table, const QString& name) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == name) return row;
    }
    return -1;
}

TEST(SkillsPageFlows, LoadsReferenceDataAndTheAccountValues) {
    SkillsPageHarness h;
    ui::SkillsPage& page = h.make_page();
    auto notices = page.skills_tab_->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(),
                            [](QLabel* label) { return label->text() == "Loading..."; }));
    EXPECT_TRUE(h.service.fake.requests().empty());  // nothing before the load
    ASSERT_TRUE(h.wait_loaded());
    // wait_loaded covers the reference data and also succeeds signed out, so the account's points
    // need a wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.card("Aim")->points_label_->text() == "1234.90"; }));

    // One request each, although the cards and the filters of both tabs are built from this data.
    EXPECT_EQ(h.service.count("GET", "/pub/skills"), 1u);
    EXPECT_EQ(h.service.count("GET", "/pub/professions"), 1u);
    EXPECT_EQ(h.service.count("GET", "/pub/enumerations/Skill%20Ranks"), 1u);
    EXPECT_EQ(h.service.count("GET", "/api/tools/skills"), 1u);

    EXPECT_EQ(combo_items(page.skills_tab_->filter_combo_),
              (QStringList{"All", "Animal Looter", "Dodger", "Evader", "Jammer", "Laser Sniper (Hit)",
                           "Mutant Looter", "Robot Looter", "Trader", "Wanderer"}));
    // The names come from the service and are listed as they are, markup included. Evade, which
    // has no card below, is missing here too.
    QStringList skills{"All",
                       "<b>x</b>",
                       "Agility",
                       "Aim",
                       "Anatomy",
                       "Coolness",
                       "Dodge",
                       "Jamming",
                       "Perception",
                       "Rifle",
                       "Scourging",
                       "Strength",
                       QString::fromUtf8("Zoölogy")};
    EXPECT_EQ(combo_items(page.professions_tab_->filter_combo_), skills);

    ui::SkillCard* aim = h.card("Aim");
    EXPECT_EQ(aim->rank_label_->text(), "Skilled");  // 1000 <= 1234.9 < 2000
    // Progress within the rank: 1234.9 - 1000 = 234.9 of the 1000 points up to 2000, cut to 234
    // and not rounded up.
    EXPECT_EQ(aim->bar_->value(), 234);
    EXPECT_FALSE(aim->graphicsEffect());
    ASSERT_TRUE(h.card("Strength"));
    EXPECT_TRUE(h.card("Strength")->graphicsEffect());  // not held: dimmed
    EXPECT_FALSE(h.card("Evade"));                      // hidden
}

TEST(SkillsPageFlows, ASignInSyncsOnceForTheRun) {
    SkillsPageHarness h(false);
    h.make_page();
    ASSERT_TRUE(h.wait_loaded());
    EXPECT_EQ(h.service.count("GET", "/api/tools/skills"), 0u);

    // The token is stored before the signal goes out, because the sync that the signal starts
    // reads the account with it.
    h.service.tokens.set_token(std::string(kTestToken));
    AuthState signed_in;
    signed_in.authenticated = true;
    emit h.app_signals.auth_state_changed(signed_in);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.card("Aim")->points_label_->text() == "1234.90"; }));
    EXPECT_EQ(h.service.count("GET", "/api/tools/skills"), 1u);
    // Signing out and in again must not start a second sync in the same run, so the count stays at
    // 1.
    emit h.app_signals.auth_state_changed(AuthState{});
    emit h.app_signals.auth_state_changed(signed_in);
    // Gives the event loop a turn, so that a sync wrongly queued by the signals could still show
    // up in the count.
    QTest::qWait(0);
    EXPECT_EQ(h.service.count("GET", "/api/tools/skills"), 1u);
}

TEST(SkillsPageFlows, AClickLeadsToTheProfessionsOnlyWithoutASecondClick) {
    SkillsPageHarness h;
    ui::SkillsPage& page = h.make_page();
    ASSERT_TRUE(h.wait_loaded());
    QSignalSpy navigation(&page, &ui::PageBase::navigation_changed);

    QTest::mouseDClick(h.card("Aim"), Qt::LeftButton);
    EXPECT_TRUE(h.card("Aim")->is_editing());
    // With the timer stopped, no delayed navigation can pull the user away from the editor that
    // the double click opened.
    EXPECT_FALSE(h.card("Aim")->click_timer_.isActive());
    EXPECT_EQ(navigation.count(), 0);
    EXPECT_EQ(page.tabs_->currentIndex(), ui::SKILLS_TAB_SKILLS);

    QTest::mouseClick(h.card("Dodge"), Qt::LeftButton);
    EXPECT_EQ(navigation.count(), 0);  // not before the interval
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation.count() == 1; }));
    // The first argument of the first emission is the state map. The filter of the tab that was
    // left is present but null.
    QVariantMap state = navigation.at(0).at(0).toMap();
    EXPECT_EQ(state.value("tab"), QVariant(1));
    EXPECT_TRUE(state.value("skill_filter").isNull());
    EXPECT_EQ(state.value("prof_filter"), QVariant("Dodge"));
    EXPECT_EQ(page.tabs_->currentIndex(), ui::SKILLS_TAB_PROFESSIONS);
    EXPECT_EQ(page.professions_tab_->filter_combo_->currentText(), "Dodge");

    // Back in the history: nothing emitted, an unlisted filter keeps the box's text.
    page.set_sub_state(QVariantMap{{"tab", 0}, {"skill_filter", "Nobody"}, {"prof_filter", QVariant()}});
    // Still the one emission from the click: restoring a state must not be reported as a new
    // navigation.
    EXPECT_EQ(navigation.count(), 1);
    EXPECT_EQ(page.tabs_->currentIndex(), ui::SKILLS_TAB_SKILLS);
    // The requested name is kept in the field even though the box has no such entry and goes on
    // showing "All".
    EXPECT_EQ(page.skill_filter_profession_, QString("Nobody"));
    EXPECT_EQ(page.skills_tab_->filter_combo_->currentText(), "All");
    // The null value in the map clears the filter, it does not become an empty name.
    EXPECT_EQ(page.prof_filter_skill_, std::nullopt);
}

TEST(SkillsPageFlows, CorrectionsFromCardsAndRows) {
    SkillsPageHarness h;
    ui::SkillsPage& page = h.make_page();
    ASSERT_TRUE(h.wait_loaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.manager_->is_synced(); }));
    ui::SkillCard* aim = h.card("Aim");
    aim->start_editing();
    aim->editor_->setValue(1250.5);
    // setValue alone does not emit editingFinished, so the test emits it to commit the value.
    emit aim->editor_->editingFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.service.uploads().size() == 1; }));
    Json upload = h.service.uploads()[0];
    EXPECT_EQ(upload["trackImport"], false);
    // The body holds every held value, not just the corrected one: Agility goes along unchanged.
    EXPECT_EQ(upload["skills"], Json::parse(R"({"Agility": 30.5, "Aim": 1250.5})"));
    EXPECT_EQ(aim->points_label_->text(), "1250.50");

    page.skills_tab_->toggle_view();
    QTableWidget* table = page.skills_tab_->table_;
    int row = row_of(table, "Agility");
    ASSERT_GE(row, 0);
    // "abc" is no number, but "nan" and "inf" do parse as floating point, so a check for a
    // successful parse would let them in.
    for (const char* text : {"abc", "nan", "inf"}) {
        // Runs what the previous pass left in the event queue before the cell is opened again.
        QTest::qWait(0);
        emit table->cellDoubleClicked(row, 3);
        table->item(row, 3)->setText(text);
        // Read back without an event loop turn: the old value must be restored while setText is
        // still running.
        EXPECT_EQ(table->item(row, 3)->text(), "30.50") << text;
    }
    emit table->cellDoubleClicked(row, 3);
    table->item(row, 3)->setText("31");
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.service.uploads().size() == 2; }));
    EXPECT_EQ(h.service.uploads()[1]["skills"]["Agility"], 31.0);
    // The cell is editable only for the edit itself; once a value is accepted the flag is gone
    // again.
    EXPECT_FALSE(table->item(row, 3)->flags() & Qt::ItemIsEditable);
}

TEST(SkillsPageFlows, OutsideNamesShowAsPlainText) {
    SkillsPageHarness h;
    ui::SkillsPage& page = h.make_page();
    ASSERT_TRUE(h.wait_loaded());
    ui::SkillCard* card = h.card("<b>x</b>");
    ASSERT_TRUE(card);
    auto labels = card->findChildren<QLabel*>();
    // A QLabel guesses the format by default and would show this name as a bold x, so the plain
    // format is checked along with the text.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == "<b>x</b>" && label->textFormat() == Qt::PlainText;
    }));
    page.skills_tab_->toggle_view();
    EXPECT_GE(row_of(page.skills_tab_->table_, "<b>x</b>"), 0);
}

TEST(SkillsPageFlows, ScanReadingsFillTheScanningTabAndChangeNoValue) {
    SkillsPageHarness h;
    ui::SkillsPage& page = h.make_page();
    ASSERT_TRUE(h.wait_loaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.manager_->is_synced(); }));
    auto before = page.manager_->skill_values();
    // Aim comes twice, so three readings must give two rows, with the second Aim reading
    // overwriting 2000.00 in row 0.
    for (auto [name, points] : {std::pair{"Aim", 2000.0}, {"Rifle", 5.0}, {"Aim", 2001.0}}) {
        ocr::SkillReading reading;
        reading.skill_name = name;
        reading.current_points = points;
        h.bus.publish(ocr::skill_scanned_event, reading);
    }
    ui::ScanningTab& scanning = *page.scanning_tab_;
    // Waits for the last reading's value, since row 0 may still be empty or hold the first one.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return scanning.results_table_->item(0, 3) &&
               scanning.results_table_->item(0, 3)->text() == "2001.00";
    }));
    EXPECT_EQ(scanning.results_table_->rowCount(), 2);
    EXPECT_EQ(page.manager_->skill_values(), before);
}

// Shown before its load, the grid once fetched the skill list on the GUI
// thread: the window froze for as long as the service took.
TEST(SkillsPageFlows, ThePageShownBeforeItsLoadAsksNothingOnTheGuiThread) {
    std::vector<std::string> on_gui_thread;
    // Installed before the harness exists, so that requests made while the page is being built are
    // caught as well.
    api::set_gui_thread_request_reporter([&](const api::GuiThreadRequest& request) {
        on_gui_thread.push_back(request.url + " from " + request.caller);
    });
    SkillsPageHarness h;
    // The hour's delay keeps the automatic load out of the test, which starts the load itself
    // further down.
    ui::SkillsPage& page = h.make_page(std::chrono::hours(1));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.resize(1400, 800);  // more cards per row: the grid is built again
    page.on_tab_changed(ui::SKILLS_TAB_PROFESSIONS);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.service.fake.requests().empty());
    auto notices = page.skills_tab_->findChildren<QLabel*>();
    // The notice has to be visible, not merely exist: the user must see why the grid is empty.
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](QLabel* label) {
        return label->isVisible() && label->text() == "Loading...";
    }));

    page.initial_load();
    ASSERT_TRUE(h.wait_loaded());
    // The same tab change once more, now with data to show: filling the tab must not fetch on this
    // thread either.
    page.on_tab_changed(ui::SKILLS_TAB_PROFESSIONS);
    api::set_gui_thread_request_reporter({});
    // Comparing with an empty list makes a failure print the URLs and their callers.
    EXPECT_EQ(on_gui_thread, std::vector<std::string>{});
}

}  // namespace
}  // namespace vardant::test
