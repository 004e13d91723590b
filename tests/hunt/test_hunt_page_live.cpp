// The hunt page's live view: the payload fixtures published on a real bus
// through the hunt events' descriptors, into the page through AppSignals.
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <optional>
#include <vector>

#include "client/chat_parser/chat_records.h"
#include "client/hunt/hunt_store.h"
#include "client/ui/widgets/empty_state.h"
#include "tests/hunt/hunt_page_fixture.h"

namespace vardant::test {
namespace {

const std::string kSession = "1a2b3c4d-0000-4000-8000-000000000001";
// Must equal the encounter id inside one_kill.jsonl: the details test stores combat rows under it
// and expects the page to select the same id.
const std::string kEncounter = "3c4d5e6f-0000-4000-8000-000000000003";

// Tests feed the page with JSON events, either the recorded lines of one_kill or small payloads
// built by the helpers below, and then read its labels, cards and tables. The clock belongs to the
// fixture, so rates and time windows come out the same on each run.
class HuntPageLive : public HuntPageTest {
protected:
    // one_kill: the session heard at 12:00:00, the rest at 12:00:20.
    void run_one_kill() {
        std::ifstream in(fixture_path("hunt/payloads/one_kill.jsonl"));
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            publish(Json::parse(line));
            // Moved on after the first line only, so the session start is heard at noon and the
            // kill 20 seconds later. The rate cards depend on this gap: one kill in 20 s is 3600 /
            // 20 = 180 kills per hour.
            if (first) clock().set_utc(at_noon_plus(20));
            first = false;
        }
    }

    // Builds a reduced payload with just the fields these tests need. The id is made of the mob
    // name and the end time, so two encounters of the same mob need different end times to stay
    // distinct.
    static Json encounter(const std::string& mob, double loot, double cost, const std::string& end_time) {
        return Json{{"id", "e-" + mob + end_time}, {"mob_name", mob},
                    {"loot_total_ped", loot},      {"cost", cost},
                    {"end_time", end_time},        {"loot_items", Json::array()}};
    }
    // Takes any Json, not just an object, so that a malformed payload can be sent too.
    void ended(const Json& payload) {
        publish(Json{{"event", "hunt_encounter_ended"}, {"payload", payload}});
    }
    void started() {
        publish(Json{{"event", "hunt_session_started"}, {"payload", {{"session_id", kSession}}}});
    }
};

TEST_F(HuntPageLive, BeforeAnySessionEverythingWaits) {
    auto& hunt_page = make_page();
    EXPECT_EQ(hunt_page.status_label_->text(), "Session starts automatically on combat");
    EXPECT_FALSE(hunt_page.stop_btn_->isEnabled());
    EXPECT_FALSE(hunt_page.end_hunt_btn_->isEnabled());
    for (const auto& [name, label] : hunt_page.hunt_cards_)
        EXPECT_EQ(label->text(), "-") << name.toStdString();
    for (const auto& [name, label] : hunt_page.session_cards_)
        EXPECT_EQ(label->text(), "-") << name.toStdString();
    // Only the first four tabs are pinned; later ones may change without failing this test.
    QStringList tabs;
    for (int i = 0; i < hunt_page.tabs_->count(); ++i) tabs << hunt_page.tabs_->tabText(i);
    EXPECT_EQ(tabs.mid(0, 4), (QStringList{"Current Hunt", "Current Session", "Analytics", "Overlay"}));
}

TEST_F(HuntPageLive, TheAnalyticsTablesSayWhereTheFiguresAre) {
    auto& hunt_page = make_page();
    struct Case {
        QTableWidget* table;
        const char* text;
    };
    for (const Case& c : {Case{hunt_page.analytics_hunts_table_, ui::NO_HUNT_STATISTICS_TEXT},
                          Case{hunt_page.analytics_tools_table_, ui::NO_TOOL_STATISTICS_TEXT}}) {
        SCOPED_TRACE(c.text);
        // The hint is looked up as a child of its table, so each table must own one.
        auto* empty = c.table->findChild<ui::EmptyState*>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), QString::fromUtf8(c.text));
        // isVisibleTo() tells whether the hint would show if the table did. isVisible() would be
        // false whenever the page or its tab is not on screen.
        EXPECT_TRUE(empty->isVisibleTo(c.table));
        // The row goes straight into the table, past the page's own code, so the hint has to
        // follow the table's row count by itself.
        c.table->insertRow(0);
        EXPECT_FALSE(empty->isVisibleTo(c.table));
    }
}

TEST_F(HuntPageLive, OneKillFillsEveryView) {
    auto& hunt_page = make_page();
    run_one_kill();
    // The figures come from one kill with loot 1.20, cost 0.12 and the 148.0 shown in the tree.
    // The return is 1.20 / 0.12 = 1000.0%, and DPP is 148 / (0.12 x 100) = 12.33, shown as 12.3.
    // The page was made without a markup resolver, so the MU figures equal the TT ones.
    const std::vector<std::pair<const char*, const char*>> hunt_cards{
        {"Kills", "1"},        {"Cost", "0.12"},         {"Loot (TT)", "1.20"},
        {"Loot (MU)", "1.20"}, {"TT Return", "1000.0%"}, {"MU Return", "1000.0%"},
        {"DPP", "12.3"},       {"Kills/h", "180"},       {"Globals", "0"},
        {"HoFs", "0"}};
    for (const auto& [name, value] : hunt_cards) EXPECT_EQ(hunt_card(name), value) << name;
    // With a single hunt the session's totals are the same as the hunt's.
    const std::vector<std::pair<const char*, const char*>> session_cards{
        {"Kills", "1"},         {"Hunts", "1"},          {"Cost", "0.12"}, {"Loot Total", "1.20"},
        {"Value (MU)", "1.20"}, {"Return %", "1000.0%"}, {"DPP", "12.3"},  {"Kills/h", "180"}};
    for (const auto& [name, value] : session_cards) EXPECT_EQ(session_card(name), value) << name;

    ASSERT_EQ(hunt_page.hunt_tree_->topLevelItemCount(), 1);
    QStringList tree;
    for (int c = 0; c < 7; ++c) tree << hunt_page.hunt_tree_->topLevelItem(0)->text(c);
    EXPECT_EQ(tree, (QStringList{"Hunt 1", "Unknown", "1", "148.0", "1.20", "0.12", "1000.0%"}));
    ASSERT_EQ(hunt_page.encounters_table_->rowCount(), 1);
    // The same kill with finer decimals than in the tree: 148.00 for 148.0 and 0.1200 for 0.12.
    EXPECT_EQ(row_texts(hunt_page.encounters_table_, 0),
              (QStringList{"Unknown", "interpolated", "148.00", "12.00", "3", "1", "1.20", "0.1200", "50%"}));
    ASSERT_EQ(hunt_page.kill_log_->rowCount(), 1);
    // The multiplier is loot over cost, 1.20 / 0.12 = 10.00x. The last cell is the mark for a
    // global, empty until one matches.
    EXPECT_EQ(row_texts(hunt_page.kill_log_, 0),
              (QStringList{"1", "Unknown", "1.20", "0.1200", "10.00x", ""}));
    for (auto* table : {hunt_page.hunt_loot_table_, hunt_page.session_loot_table_}) {
        ASSERT_EQ(table->rowCount(), 1);  // the blacklisted ammo has no row
        // "Default" is the markup source when there is no resolver, and it leaves the value at
        // 1.20.
        EXPECT_EQ(row_texts(table, 0), (QStringList{"Animal Oil Residue", "120", "1.20", "1.20", "Default"}));
    }
    EXPECT_EQ(hunt_page.status_label_->text(), "Hunt started: Unknown");
    EXPECT_TRUE(hunt_page.stop_btn_->isEnabled());
}

TEST_F(HuntPageLive, KillDetailsFromThePayloadAndTheStore) {
    // Stored before the page exists, and from the outside in: the session, its encounter, then the
    // encounter's combat rows, each naming the one before by id.
    hunt::insert_hunt_session(shell->services().database(), kSession, "2024-05-01T12:00:00");
    hunt::insert_mob_encounter(shell->services().database(), kEncounter, kSession, "Unknown", "interpolated",
                               "2024-05-01T12:00:00");
    hunt::insert_combat_event_detail(shell->services().database(), "c1", kEncounter, "2024-05-01T12:00:00",
                                     "damage_dealt", 25.0, std::string("Calder BLP Carbine (L)"));
    hunt::insert_combat_event_detail(shell->services().database(), "c2", kEncounter, "2024-05-01T12:00:02",
                                     "critical_hit", 90.0, std::string("Calder BLP Carbine (L)"));
    auto& hunt_page = make_page();
    run_one_kill();
    EXPECT_TRUE(hunt_page.kill_details_->isHidden());
    // Moving the current cell stands in for the user's click; the page opens the details when the
    // current row changes.
    hunt_page.kill_log_->setCurrentCell(0, 0);
    EXPECT_FALSE(hunt_page.kill_details_->isHidden());
    EXPECT_EQ(hunt_page.selected_encounter_id_, kEncounter);
    ASSERT_EQ(hunt_page.tool_table_->rowCount(), 1);
    // This row comes from the payload and not from the stored combat rows: those name a carbine
    // and add up to 25 + 90 = 115, while the row says "Unknown" and 148.00.
    EXPECT_EQ(row_texts(hunt_page.tool_table_, 0), (QStringList{"Unknown", "3", "148.00", "1"}));
    // Two rows, while the hunt and session loot tables have one. The details list blacklisted
    // items too and mark them in the status column, in red instead of green.
    ASSERT_EQ(hunt_page.loot_items_table_->rowCount(), 2);
    EXPECT_EQ(row_texts(hunt_page.loot_items_table_, 0),
              (QStringList{"Animal Oil Residue", "120", "1.20", "Loot", "Yes"}));
    EXPECT_EQ(hunt_page.loot_items_table_->item(0, 3)->foreground().color(), QColor("#44CC44"));
    EXPECT_EQ(row_texts(hunt_page.loot_items_table_, 1),
              (QStringList{"Universal Ammo", "50", "0.50", "Blacklisted", "Yes"}));
    EXPECT_EQ(hunt_page.loot_items_table_->item(1, 3)->foreground().color(), QColor("#FF4444"));
    ASSERT_EQ(hunt_page.combat_table_->rowCount(), 2);
    // Combat rows come from the store in time order, with the date cut from the timestamp.
    EXPECT_EQ(row_texts(hunt_page.combat_table_, 0),
              (QStringList{"12:00:00", "damage_dealt", "25.00", "Calder BLP Carbine (L)"}));
    EXPECT_EQ(row_texts(hunt_page.combat_table_, 1),
              (QStringList{"12:00:02", "critical_hit", "90.00", "Calder BLP Carbine (L)"}));
    // A new hunt empties the log, which moves it to no row.
    publish(Json{{"event", "hunt_started"}, {"payload", {{"primary_mob", "Daikiba"}}}});
    EXPECT_TRUE(hunt_page.kill_details_->isHidden());
}

TEST_F(HuntPageLive, StopAndEndHuntPublishTheActiveSession) {
    auto& hunt_page = make_page();
    // Both handlers write into this local by reference, so they must be unsubscribed before the
    // test ends.
    std::vector<std::pair<std::string, Json>> heard;
    const auto stop = shell->bus().subscribe(
        hunt::hunt_session_stopped_event,
        [&](const hunt::HuntSessionRef& p) { heard.emplace_back("stopped", hunt::to_dict(p)); });
    const auto end = shell->bus().subscribe(
        hunt::hunt_end_requested_event,
        [&](const hunt::HuntSessionRef& p) { heard.emplace_back("end", hunt::to_dict(p)); });
    started();
    // End Hunt goes first, because stopping clears the active session and disables this button
    // with it.
    hunt_page.end_hunt_btn_->click();
    hunt_page.stop_btn_->click();
    settle();
    shell->bus().unsubscribe(hunt::hunt_session_stopped_event, stop);
    shell->bus().unsubscribe(hunt::hunt_end_requested_event, end);
    ASSERT_EQ(heard.size(), 2u);
    // The order of the entries shows that each click sent its own event, both with the id taken
    // from the start event.
    EXPECT_EQ(heard[0], (std::pair<std::string, Json>{"end", Json{{"session_id", kSession}}}));
    EXPECT_EQ(heard[1], (std::pair<std::string, Json>{"stopped", Json{{"session_id", kSession}}}));
    // The page heard its own stop.
    EXPECT_FALSE(hunt_page.stop_btn_->isEnabled());
    EXPECT_FALSE(hunt_page.end_hunt_btn_->isEnabled());
    // The page's own state is cleared as well, so nothing can be published for the old session
    // afterwards.
    EXPECT_EQ(hunt_page.active_session_id_, std::nullopt);
    EXPECT_EQ(hunt_page.status_label_->text(), "Session starts automatically on combat");
}

TEST_F(HuntPageLive, StatusTexts) {
    auto& hunt_page = make_page();
    started();
    EXPECT_EQ(hunt_page.status_label_->text(), "Hunt in progress...");
    publish(Json{{"event", "hunt_split"}, {"payload", {{"old_mob", "Atrox Young"}, {"new_mob", "Daikiba"}}}});
    EXPECT_EQ(hunt_page.status_label_->text(), "Hunt split: Atrox Young -> Daikiba");
    publish(Json{{"event", "hunt_started"}, {"payload", {{"primary_mob", "Daikiba"}}}});
    EXPECT_EQ(hunt_page.status_label_->text(), "Hunt started: Daikiba");
    // A mob name arrives as data and may contain markup. A QLabel left on automatic format would
    // render such a string as rich text, so the label is expected to be set to plain text and to
    // show the characters as they are.
    const QString hostile = QStringLiteral("<img src=\"file:///etc/hostname\">");
    publish(Json{{"event", "mob_target_changed"}, {"payload", {{"mob_name", hostile.toStdString()}}}});
    EXPECT_EQ(hunt_page.status_label_->text(), "Hunting: " + hostile);
    EXPECT_EQ(hunt_page.status_label_->textFormat(), Qt::PlainText);
    // A timeout ends the session just as a stop does, with both buttons off, but leaves its own
    // text in the status label.
    publish(Json{{"event", "session_auto_timeout"},
                 {"payload", {{"session_id", kSession}, {"inactivity_seconds", 3600}}}});
    EXPECT_EQ(hunt_page.status_label_->text(), "Session ended (auto-timeout)");
    EXPECT_FALSE(hunt_page.stop_btn_->isEnabled());
    EXPECT_FALSE(hunt_page.end_hunt_btn_->isEnabled());
}

TEST_F(HuntPageLive, SummaryEdgeCases) {
    auto& hunt_page = make_page();
    started();
    // A start puts the session cards at zero, while the hunt cards keep the dash because no hunt
    // has begun.
    for (const auto& [name, label] : hunt_page.session_cards_)
        EXPECT_EQ(label->text(), "0") << name.toStdString();
    for (const auto& [name, label] : hunt_page.hunt_cards_)
        EXPECT_EQ(label->text(), "-") << name.toStdString();

    // With a cost of 0 the return and DPP have no divisor and show a dash, and so does the cost
    // itself. Loot needs no cost and is still shown.
    publish(Json{
        {"event", "hunt_session_updated"},
        {"payload", {{"kills", 0}, {"total_cost", 0.0}, {"loot_total", 3.0}, {"hunts", Json::array()}}}});
    EXPECT_EQ(session_card("Cost"), "-");
    EXPECT_EQ(session_card("Return %"), "-");
    EXPECT_EQ(session_card("DPP"), "-");
    EXPECT_EQ(session_card("Loot Total"), "3.00");

    // The return here is a real 0.0, not a missing one; the tree shows it as a dash all the same.
    const Json zero_hunt{
        {"primary_mob", "Atrox"}, {"kill_count", 1}, {"loot_total", 0.0}, {"cost", 1.0}, {"return_pct", 0.0}};
    // The braces around zero_hunt make a one-element array, since its single element is an object
    // and not a key and value pair. The session's return is 18 / 20 = 90.0%.
    publish(Json{
        {"event", "hunt_session_updated"},
        {"payload", {{"kills", 2}, {"total_cost", 20.0}, {"loot_total", 18.0}, {"hunts", {zero_hunt}}}}});
    EXPECT_EQ(session_card("Return %"), "90.0%");
    EXPECT_EQ(hunt_page.hunt_tree_->topLevelItem(0)->text(6), "-");

    // Most fields are left out, so the page has to cope with a partial payload. The cost is
    // rounded to four decimals, 0.01234 to 0.0123.
    ended(Json{{"mob_name", "Atrox"}, {"confidence", 0.5}, {"cost", 0.01234}});
    EXPECT_EQ(row_texts(hunt_page.encounters_table_, 0).mid(7), (QStringList{"0.0123", "50%"}));
    // Not a map: ignored.
    ended(Json::array());
    EXPECT_EQ(hunt_page.encounters_table_->rowCount(), 1);
}

TEST_F(HuntPageLive, MixedMobsHideTheMultiplierUntilTheNextHunt) {
    auto& hunt_page = make_page();
    started();
    ended(encounter("Atrox Young", 2.0, 1.0, "2024-05-01T12:00:05"));
    EXPECT_FALSE(hunt_page.kill_log_->isColumnHidden(ui::HuntPage::MULTI_MOB_MULTIPLIER_COL));
    // A second mob name in the log hides the multiplier column. The kill also has no cost, so its
    // cost and multiplier cells show a dash where a division would fail.
    ended(encounter("Daikiba", 0.0, 0.0, "2024-05-01T12:00:10"));
    EXPECT_TRUE(hunt_page.kill_log_->isColumnHidden(ui::HuntPage::MULTI_MOB_MULTIPLIER_COL));
    // The newest kill is row 0 but carries the highest number, here 2.
    EXPECT_EQ(row_texts(hunt_page.kill_log_, 0), (QStringList{"2", "Daikiba", "0.00", "-", "-", ""}));
    // A new hunt empties the log, and with no mixed mobs left in it the column returns.
    publish(Json{{"event", "hunt_started"}, {"payload", {{"primary_mob", "Daikiba"}}}});
    EXPECT_FALSE(hunt_page.kill_log_->isColumnHidden(ui::HuntPage::MULTI_MOB_MULTIPLIER_COL));
    EXPECT_EQ(hunt_page.kill_log_->rowCount(), 0);
}

TEST_F(HuntPageLive, KillGlobalsMarkTheMatchingRecentKill) {
    auto& hunt_page = make_page();
    started();
    // Set before the kills and the globals, because the age of a kill is measured against this
    // clock: the three end 11, 5 and 2 seconds before it. Their loot is the same, so only the name
    // and the age can tell them apart.
    clock().set_utc(at_noon_plus(30));
    ended(encounter("Atrox Old", 52.79, 1.0, "2024-05-01T12:00:19"));  // 11 s before: too old
    ended(encounter("Atrox Young", 52.79, 1.0, "2024-05-01T12:00:25"));
    ended(encounter("Daikiba", 52.79, 1.0, "2024-05-01T12:00:28"));

    chat::GlobalEvent global;
    global.global_type = chat::GlobalType::KILL;
    // A part of the name is enough: "Atrox" matches "Atrox Young". The newer Daikiba is passed
    // over for its name and Atrox Old for its age.
    global.target_name = "Atrox";
    // The global carries 52 for a loot of 52.79, so the match must allow for the missing fraction.
    global.value = 52;
    shell->app_signals().global_event(global);
    // Newest first: Daikiba, Atrox Young, Atrox Old.
    EXPECT_EQ(hunt_page.kill_log_->item(0, ui::HuntPage::GLOBAL_COL)->text(), "");
    EXPECT_EQ(hunt_page.kill_log_->item(1, ui::HuntPage::GLOBAL_COL)->text(), "G");
    EXPECT_EQ(hunt_page.kill_log_->item(2, ui::HuntPage::GLOBAL_COL)->text(), "");

    global.target_name = "Daikiba";
    // A hall of fame kill gets its own mark and a gold colour instead of the plain "G".
    global.is_hof = true;
    shell->app_signals().global_event(global);
    EXPECT_EQ(hunt_page.kill_log_->item(0, ui::HuntPage::GLOBAL_COL)->text(), "HoF");
    EXPECT_EQ(hunt_page.kill_log_->item(0, ui::HuntPage::GLOBAL_COL)->foreground().color(),
              QColor("#FFD700"));

    // The old kill is outside the window even for its own name.
    global.target_name = "Atrox Old";
    // The same object is sent again, so the flag from the global before has to be reset.
    global.is_hof = false;
    shell->app_signals().global_event(global);
    EXPECT_EQ(hunt_page.kill_log_->item(2, ui::HuntPage::GLOBAL_COL)->text(), "");
}

TEST_F(HuntPageLive, ARestoreLandsEveryEncounterInTheCurrentHunt) {
    auto& hunt_page = make_page();
    started();
    // No hunt_started is published, so the three kills must all land in the hunt that is open
    // after the session start. The digit in the end time keeps their ids apart.
    for (int i = 0; i < 3; ++i) ended(encounter("Atrox", 1.0, 0.5, "2024-05-01T12:00:0" + std::to_string(i)));
    EXPECT_EQ(hunt_page.hunt_encounters_.size(), 3u);
    EXPECT_EQ(hunt_page.kill_log_->rowCount(), 3);
    EXPECT_EQ(hunt_page.kill_log_->item(0, 0)->text(), "3");
}

}  // namespace
}  // namespace vardant::test
