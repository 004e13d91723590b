// The hunt page's History tab over the stored history fixture: the tree, the
// selection rules (the running session's rows stay untouched), split, merge
// and the confirmed delete of a session.
#include <QPushButton>
#include <QTreeWidget>

#include "client/hunt/hunt_store.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/hunt/hunt_page_fixture.h"

namespace vardant::test {
namespace {

const std::string kOld = "1a2b3c4d-aaaa-4000-8000-000000000001";
const std::string kRunning = "2b3c4d5e-bbbb-4000-8000-000000000002";
const std::string kEmpty = "3c4d5e6f-cccc-4000-8000-000000000003";

// Each test starts from stored sessions, builds the page with make_page(), clicks Refresh and then
// drives the page through its own widgets. Results are read twice, from the tree and from the
// store through the hunt:: getters, so a view that changed without the data, or data that changed
// without the view, shows up. Which session counts as running is told to the page by published
// events, not by the stored rows.
class HuntPageHistory : public HuntPageTest {
protected:
    // The rows go into the database file before a test makes its page, so whatever the tree shows
    // has come through the page's own load.
    HuntPageHistory() {
        SqliteObserver(shell->services().database().path())
            .exec(read_file(fixture_path("hunt/payloads/history.sql")));
    }

    // Finds a session by the text the tree shows, which holds just the first eight characters of
    // the id: kOld becomes "Session: 1a2b3c4d...". Test ids must therefore differ within those
    // eight. A missing row gives nullptr, which the delete tests use as their proof, and callers
    // look the row up again after a delete, split or merge instead of keeping the pointer.
    QTreeWidgetItem* session_row(const std::string& id) {
        for (int i = 0; i < page->history_tree_->topLevelItemCount(); ++i) {
            auto* row = page->history_tree_->topLevelItem(i);
            if (row->text(0) == QString::fromStdString("Session: " + id.substr(0, 8) + "...")) return row;
        }
        return nullptr;
    }
    // Session, hunt and encounter rows share these seven columns; the last two hold the start and
    // the end, so mid(5) picks the times alone.
    static QStringList texts(const QTreeWidgetItem* row) {
        QStringList all;
        for (int c = 0; c < 7; ++c) all << row->text(c);
        return all;
    }
    // Clearing first makes the selection exactly the given rows. They are selected in the order of
    // the list, which matters for a merge, where the first one is the target. A null row would be
    // dereferenced, so the rows must have been found.
    void select(std::initializer_list<QTreeWidgetItem*> rows) {
        page->history_tree_->clearSelection();
        for (auto* row : rows) row->setSelected(true);
    }
    // Merge Hunts, Split Hunt, Delete Session.
    struct Buttons {
        bool merge, split, del;
        friend bool operator==(const Buttons&, const Buttons&) = default;
        // Lets a failed comparison print the three states by name.
        friend std::ostream& operator<<(std::ostream& out, const Buttons& b) {
            return out << "merge " << b.merge << " split " << b.split << " delete " << b.del;
        }
    };
    // The values fill Buttons by position, so their order must stay merge, split, delete.
    Buttons buttons() const {
        return {page->merge_btn_->isEnabled(), page->split_btn_->isEnabled(),
                page->delete_session_btn_->isEnabled()};
    }
};

TEST_F(HuntPageHistory, TreeOfSessionsHuntsAndEncounters) {
    auto& hunt_page = make_page();
    EXPECT_EQ(hunt_page.history_tree_->topLevelItemCount(), 0);  // until Refresh
    hunt_page.refresh_btn_->click();
    ASSERT_EQ(hunt_page.history_tree_->topLevelItemCount(), 3);
    auto* old = session_row(kOld);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(texts(old), (QStringList{"Session: 1a2b3c4d...", "Atrox Young", "", "", "",
                                       "2024-05-01T10:00:00", "2024-05-01T11:00:00"}));
    // The end column reads "active" here although no event has named this session as running. The
    // text alone locks nothing: the delete test below finds Delete enabled for this same row until
    // a start event arrives.
    EXPECT_EQ(texts(session_row(kRunning)).mid(5), (QStringList{"2024-05-01T12:00:00", "active"}));
    // Two hunts and the row for encounters that belong to no hunt, which comes last. Their
    // encounters add up to the seven the delete test counts: five, one and one.
    ASSERT_EQ(old->childCount(), 3);
    EXPECT_EQ(texts(old->child(0)), (QStringList{"Hunt 1", "Atrox Young", "", "", "", "2024-05-01T10:00:00",
                                                 "2024-05-01T10:06:00"}));
    EXPECT_EQ(old->child(0)->childCount(), 5);
    // An encounter fills the middle columns that stay empty on session and hunt rows, the fourth
    // with one decimal and the fifth with two.
    EXPECT_EQ(texts(old->child(0)->child(0)), (QStringList{"Atrox Young", "user", "1", "148.0", "1.20",
                                                           "2024-05-01T10:01:00", "2024-05-01T10:01:30"}));
    EXPECT_EQ(texts(old->child(0)->child(2)).mid(3, 2), (QStringList{"160.2", "2.40"}));  // ties to even
    EXPECT_EQ(old->child(1)->text(0), "Hunt 2");
    EXPECT_EQ(old->child(2)->text(0), "Ungrouped Encounters");
    ASSERT_EQ(old->child(2)->childCount(), 1);
    EXPECT_EQ(old->child(2)->child(0)->text(0), "Feffoid");
}

TEST_F(HuntPageHistory, SelectionRulesKeepTheRunningSessionUntouched) {
    auto& hunt_page = make_page();
    // Published before Refresh, so the page already knows the running session when its rows are
    // built.
    publish(Json{{"event", "hunt_session_started"}, {"payload", {{"session_id", kRunning}}}});
    hunt_page.refresh_btn_->click();
    auto* old = session_row(kOld);
    auto* running = session_row(kRunning);
    // Hunts are listed by start time and not by id, so h5 from 10:00 is child 0 and h1 from 10:30
    // is child 1. These pointers are used again after the later events, so the test relies on a
    // start or stop event leaving the tree's rows in place.
    auto* h5 = old->child(0);
    auto* h1 = old->child(1);
    auto* hr = running->child(0);
    struct Case {
        const char* name;
        std::initializer_list<QTreeWidgetItem*> rows;
        Buttons enabled;
    };
    // Hunts decide as soon as one is selected: a hunt together with its session still offers Split
    // and not Delete. Merge wants hunts of a single session, and an encounter or the ungrouped row
    // enables nothing.
    const std::vector<Case> cases{
        {"nothing", {}, {false, false, false}},
        {"one ended session", {old}, {false, false, true}},
        {"the empty session", {session_row(kEmpty)}, {false, false, true}},
        {"two sessions", {old, session_row(kEmpty)}, {false, false, false}},
        {"one hunt", {h5}, {false, true, false}},
        {"one hunt and its session", {h5, old}, {false, true, false}},
        {"two hunts", {h5, h1}, {true, false, false}},
        {"an encounter", {h5->child(0)}, {false, false, false}},
        {"the ungrouped row", {old->child(2)}, {false, false, false}},
        {"the running session", {running}, {false, false, false}},
        {"the running hunt", {hr}, {false, false, false}},
        {"hunts of two sessions", {h5, hr}, {false, false, false}},
    };
    for (const auto& c : cases) {
        select(c.rows);
        EXPECT_EQ(buttons(), c.enabled) << c.name;
    }
    // The row is selected while it is locked and the selection then stays as it is, so the stop
    // event itself has to work out the buttons again.
    select({running});
    publish(Json{{"event", "hunt_session_stopped"}, {"payload", {{"session_id", kRunning}}}});
    EXPECT_EQ(buttons(), (Buttons{false, false, true}));
    select({hr});
    EXPECT_EQ(buttons(), (Buttons{false, true, false}));
    // A session that starts again locks its rows at once.
    publish(Json{{"event", "hunt_session_started"}, {"payload", {{"session_id", kRunning}}}});
    EXPECT_EQ(buttons(), (Buttons{false, false, false}));
}

TEST_F(HuntPageHistory, DeleteSessionAsksFirstAndRemovesOnlyThatSession) {
    auto& hunt_page = make_page();
    hunt_page.refresh_btn_->click();
    Database& db = shell->services().database();
    // The whole call is compared, including NoButton as the default, so a changed text or button
    // set fails as well.
    const BoxCall asked{"question", "Delete Session",
                        "Are you sure you want to delete this session and all its data?",
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton};

    select({session_row(kOld)});
    // The answer must be queued before the click, because the box is asked and answered within it.
    dialogs.queue_box(QMessageBox::No);
    hunt_page.delete_session_btn_->click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0], asked);
    EXPECT_EQ(hunt::get_session_hunts(db, kOld).size(), 2u);
    // Five encounters of h5, one of h1 and the ungrouped one, all still there after No.
    EXPECT_EQ(hunt::get_session_encounters(db, kOld).size(), 7u);
    EXPECT_NE(session_row(kOld), nullptr);

    select({session_row(kOld)});
    dialogs.queue_box(QMessageBox::Yes);
    hunt_page.delete_session_btn_->click();
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.boxes()[1], asked);
    EXPECT_EQ(session_row(kOld), nullptr);
    EXPECT_TRUE(hunt::get_session_hunts(db, kOld).empty());
    EXPECT_TRUE(hunt::get_session_encounters(db, kOld).empty());
    // Three sessions less the deleted one; the empty session and the running one remain.
    EXPECT_EQ(hunt_page.history_tree_->topLevelItemCount(), 2);
    EXPECT_EQ(hunt::get_session_hunts(db, kRunning).size(), 1u);
    EXPECT_FALSE(hunt_page.delete_session_btn_->isEnabled());  // the reload left nothing selected
    // The loot lines and tool rows of its encounters go with it; the running session keeps its own.
    SqliteObserver observer(db.path());
    // Comparing the full list, and not just looking for "er", also proves that no row of a deleted
    // encounter stayed behind.
    EXPECT_EQ(observer.rows("SELECT encounter_id FROM encounter_loot_items ORDER BY encounter_id"),
              (std::vector<std::string>{"er"}));
    EXPECT_EQ(observer.rows("SELECT encounter_id FROM encounter_tool_stats"),
              (std::vector<std::string>{"er"}));
}

// Covers both moments at which a session can turn out to be running: between the question and its
// answer, and before the question.
TEST_F(HuntPageHistory, DeleteSessionLeavesTheRunningSessionAlone) {
    auto& hunt_page = make_page();
    hunt_page.refresh_btn_->click();
    Database& db = shell->services().database();

    // Resumed while the box was open: the answer no longer counts.
    select({session_row(kRunning)});
    // No start event has been heard yet, so the page treats this session as ended and offers the
    // delete.
    ASSERT_TRUE(hunt_page.delete_session_btn_->isEnabled());
    // The hook publishes the start while the box is being asked. The Yes that follows was given
    // for a session that has since become active, so the page has to look at the running session
    // again after the answer and not only before the question.
    dialogs.set_box_hook([&](const BoxCall&) {
        publish(Json{{"event", "hunt_session_started"}, {"payload", {{"session_id", kRunning}}}});
    });
    dialogs.queue_box(QMessageBox::Yes);
    hunt_page.delete_session_btn_->click();
    EXPECT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(hunt::get_session_hunts(db, kRunning).size(), 1u);
    EXPECT_NE(session_row(kRunning), nullptr);

    // Running already: not even asked.
    dialogs.set_box_hook(nullptr);
    // The start event from the hook still holds, so the session is locked from here on.
    select({session_row(kRunning)});
    // Yes is queued so that a page that did ask would go on to delete, and the checks below would
    // notice.
    dialogs.queue_box(QMessageBox::Yes);
    // Called directly because click() does nothing on a disabled button; this reaches the
    // handler's own check.
    hunt_page.on_delete_session();
    // Still the one box from the first half.
    EXPECT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(hunt::get_session_hunts(db, kRunning).size(), 1u);
}

TEST_F(HuntPageHistory, SplitMovesTheLaterHalfAndMergeKeepsTheTarget) {
    auto& hunt_page = make_page();
    hunt_page.refresh_btn_->click();
    select({session_row(kOld)->child(0)});
    hunt_page.split_btn_->click();
    Database& db = shell->services().database();
    auto hunts = hunt::get_session_hunts(db, kOld);
    ASSERT_EQ(hunts.size(), 3u);
    // Of five encounters the split keeps 5 / 2 = 2 and moves the other three, so with an odd count
    // the new hunt gets the larger part.
    EXPECT_EQ(hunt::get_hunt_encounters(db, "h5").size(), 2u);
    // A reference into hunts, which is assigned again after the merge; it must not be used past
    // that point.
    const Json& added = hunts[1];  // start order: h5 10:00, the new one 10:03, h1 10:30
    EXPECT_EQ(added["start_time"], "2024-05-01T10:03:00");
    EXPECT_EQ(added["primary_mob"], "Atrox Young");
    std::vector<std::string> moved;
    for (const auto& e : hunt::get_hunt_encounters(db, added["id"].get<std::string>()))
        moved.push_back(e["id"]);
    EXPECT_EQ(moved, (std::vector<std::string>{"e3", "e4", "e5"}));

    // A hunt of one encounter does not split.
    select({session_row(kOld)->child(2)});
    // The new hunt took index 1, so h1 has moved from child 1 to child 2. The mob name confirms
    // that the intended hunt is selected.
    ASSERT_EQ(session_row(kOld)->child(2)->text(1), "Daikiba");
    hunt_page.split_btn_->click();
    EXPECT_EQ(hunt::get_session_hunts(db, kOld).size(), 3u);

    // Merge into the first selected.
    select({session_row(kOld)->child(0), session_row(kOld)->child(1)});
    hunt_page.merge_btn_->click();
    hunts = hunt::get_session_hunts(db, kOld);
    ASSERT_EQ(hunts.size(), 2u);
    EXPECT_EQ(hunts[0]["id"], "h5");
    // The two encounters that stayed and the three that had moved are together again, and the
    // session is back to two hunts.
    EXPECT_EQ(hunt::get_hunt_encounters(db, "h5").size(), 5u);
    EXPECT_EQ(session_row(kOld)->child(0)->childCount(), 5);
}

}  // namespace
}  // namespace vardant::test
