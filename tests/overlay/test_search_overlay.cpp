// The in-game search bar over a scripted search whose answers the test
// releases in any order, and its ranking.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "client/overlay/search_overlay.h"
#include "client/overlay/search_ranking.h"
#include "client/platform/fake/recording_url_opener.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/overlay/overlay_waits.h"

namespace vardant::overlay {
namespace {

using platform::InFront;
using test::game_view;
// Answers each query once the test releases it; counts the calls per query.
class ScriptedSearch {
public:
    // Blocks the calling thread until the query has an answer, so it must not run on the test's
    // own thread, which does the releasing. The call is counted before the wait, which lets a test
    // see that a search is in progress. Answers stay stored, so the same query asked again returns
    // at once.
    Json run(const std::string& query) {
        std::unique_lock lock(mutex_);
        ++calls_[query];
        ++total_;
        changed_.notify_all();
        // Testing the condition rather than relying on the wake-up covers an answer released
        // before the query was asked, and a wake-up meant for another query.
        changed_.wait(lock, [&] { return answers_.count(query) != 0 || closing_; });
        return closing_ ? Json::array() : answers_[query];
    }
    // May come before or after the query is asked. A second release for the same query replaces
    // the first answer.
    void release(const std::string& query, Json hits) {
        std::lock_guard lock(mutex_);
        answers_[query] = std::move(hits);
        changed_.notify_all();
    }
    int calls(const std::string& query) const {
        std::lock_guard lock(mutex_);
        // Looked up with find because the indexing operator would insert an entry, which a const
        // method cannot do.
        const auto it = calls_.find(query);
        return it == calls_.end() ? 0 : it->second;
    }
    int total() const {
        std::lock_guard lock(mutex_);
        return total_;
    }
    ~ScriptedSearch() {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }

private:
    // Mutable so that the const counters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Json> answers_;
    std::map<std::string, int> calls_;
    int total_ = 0;
    bool closing_ = false;
};

// Builds a hit with just the name and type that the tests compare.
Json named(const std::string& name, const std::string& type = "Weapon") {
    return Json{{"Name", name}, {"Properties", {{"Type", type}}}};
}

class SearchOverlayTest : public ::testing::Test {
protected:
    SearchOverlayTest() {
        // The game is put in front before the bar is created, so the bar starts out in the state
        // where it may be seen.
        rig.poll(game_view(InFront::game));
        // The search callback keeps its own shared pointer to the script, so a search still
        // running when the fixture goes away does not lose it. The 5 ms debounce keeps the tests
        // short.
        bar = std::make_unique<SearchOverlayWidget>(
            SearchOverlayArgs{rig.config, rig.folder.path() / "config.json", nullptr, rig.manager.get(),
                              [s = script](const std::string& query) { return s->run(query); },
                              std::chrono::milliseconds(5), &opener});
    }

    // Setting the text from code emits textChanged but not textEdited, so the bar has to react to
    // the former.
    void type(const QString& text) { bar->field()->setText(text); }
    // Waits for both conditions, because the right number of rows in a hidden list is not yet a
    // result on show.
    bool rows_are(size_t count) {
        return QTest::qWaitFor(
            [&] { return bar->results_area()->isVisible() && bar->row_widgets().size() == count; },
            test::kWaitMs);
    }
    void key(Qt::Key k) { QTest::keyClick(bar->field(), k); }

    test::OverlayRig rig;
    std::shared_ptr<ScriptedSearch> script = std::make_shared<ScriptedSearch>();
    platform::RecordingUrlOpener opener;
    // Declared after the rig, the script and the opener, so it is destroyed before them.
    std::unique_ptr<SearchOverlayWidget> bar;

    // Matches by prefix because a recorded call can carry arguments after its name, such as a
    // window id.
    size_t calls_starting(const std::string& prefix) const {
        size_t count = 0;
        for (const auto& call : rig.desktop->calls()) count += call.starts_with(prefix) ? 1 : 0;
        return count;
    }
};

TEST(SearchRankingTest, MatchingHitsBestFirstThenShorterNamesThenServiceOrder) {
    Json hits = Json::array();
    hits.push_back(named("Long Blade Extended"));
    hits.push_back(Json{{"Type", "Mob"}});
    hits.push_back(named(""));
    hits.push_back(named("Long Blade"));
    hits.push_back(named("Zzz"));
    hits.push_back(named("Long Blade", "Armor"));
    const auto ranked = rank_search_hits(hits, "Long Blade");
    // Of six hits three remain: the one without a name, the one with an empty name and the one
    // that does not match are dropped.
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0]["Name"], "Long Blade");
    EXPECT_EQ(ranked[0]["Properties"]["Type"], "Weapon") << "equal pairs keep the service's order";
    EXPECT_EQ(ranked[1]["Properties"]["Type"], "Armor");
    EXPECT_EQ(ranked[2]["Name"], "Long Blade Extended");
    for (const auto& hit : ranked) EXPECT_GT(hit["_score"].get<int>(), 0);
    EXPECT_EQ(ranked[0].begin().key(), "Name") << "the hit's own keys come first";
    // A reply that is not an array gives an empty list instead of an error.
    EXPECT_TRUE(rank_search_hits(Json::object(), "ab").empty());

    // A near miss of a long word outscores the name itself, which still leads.
    const auto exact_first = rank_search_hits(
        Json::array({named("abcdefghijklmnxo"), named("ABCDEFGHIJKLMNO")}), "abcdefghijklmno");
    ASSERT_EQ(exact_first.size(), 2u);
    EXPECT_EQ(exact_first[0]["Name"], "ABCDEFGHIJKLMNO");
    // The leading hit has the lower score, so the order cannot come from the score alone: a name
    // equal to the query, ignoring case, goes first.
    EXPECT_LT(exact_first[0]["_score"], exact_first[1]["_score"]);
}

TEST_F(SearchOverlayTest, DebouncedSearchesOnlyForTwoOrMoreCharacters) {
    // The blanks do not count: trimmed, this is one character, which is too short to search for.
    type(" a ");
    QTest::qWait(30);  // lets a wrongly started debounce fire; nothing is asserted about time
    EXPECT_EQ(script->total(), 0);
    type("ab");
    // Follows in the same turn of the event loop, so the wait begun for "ab" is replaced before it
    // can end and "ab" is never asked.
    type("abc");
    script->release("abc", Json::array({named("abc")}));
    ASSERT_TRUE(rows_are(1));
    EXPECT_EQ(script->calls("abc"), 1);
    EXPECT_EQ(script->calls("ab"), 0);
}

TEST_F(SearchOverlayTest, StaleAnswersAreDropped) {
    type("ab");
    // The first search must really be running before the text changes, or the debounce would
    // simply drop it and no answer could be late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->calls("ab") == 1; }, test::kWaitMs));
    type("abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->calls("abc") == 1; }, test::kWaitMs));
    script->release("abc", Json::array({named("abc")}));
    ASSERT_TRUE(rows_are(1));
    const int version = bar->search_version();
    // The late answer has two hits where the current one has one, so accepting it would show in
    // the row count.
    script->release("ab", Json::array({named("ab one"), named("ab two")}));
    QTest::qWait(30);
    EXPECT_EQ(bar->row_widgets().size(), 1u);
    EXPECT_EQ(bar->flat_results()[0]["Name"], "abc");
    EXPECT_EQ(bar->search_version(), version);

    // Emptying the field while a search runs leaves the list empty.
    type("xy");
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->calls("xy") == 1; }, test::kWaitMs));
    // No new search starts for an empty field, so clearing it must itself make the running one out
    // of date.
    type("");
    script->release("xy", Json::array({named("xy")}));
    QTest::qWait(30);
    EXPECT_TRUE(bar->row_widgets().empty());
    EXPECT_FALSE(bar->results_area()->isVisible());
}

TEST_F(SearchOverlayTest, TenRowsAtMostAndTheArrowsStickAtTheEnds) {
    Json hits = Json::array();
    for (int i = 0; i < 25; ++i) hits.push_back(named("Blade " + std::to_string(100 + i)));
    type("Blade");
    script->release("Blade", hits);
    // Of the 25 hits only ten become rows.
    ASSERT_TRUE(rows_are(10));
    bar->field()->setFocus();
    QSignalSpy chosen(bar.get(), &SearchOverlayWidget::result_selected);

    key(Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0) << "Enter without arrows chooses nothing";
    // With nothing highlighted, Up leaves the index at -1 and does not wrap round to the last row.
    key(Qt::Key_Up);
    EXPECT_EQ(bar->highlighted_index(), -1);
    // Twelve presses are more than the ten rows need, so the highlight has to stop at index 9, and
    // on the way back at 0.
    for (int i = 0; i < 12; ++i) key(Qt::Key_Down);
    EXPECT_EQ(bar->highlighted_index(), 9);
    for (int i = 0; i < 12; ++i) key(Qt::Key_Up);
    EXPECT_EQ(bar->highlighted_index(), 0);
    // Moves from index 0 to 1, which is why the chosen hit is compared with the second result.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    const Json hit = chosen[0][0].value<Json>();
    EXPECT_EQ(hit["Name"], bar->flat_results()[1]["Name"]);
    EXPECT_TRUE(hit.contains("_score"));
    EXPECT_FALSE(bar->results_area()->isVisible());
    // Exactly one call: the earlier Enter that chose nothing must not have handed the keyboard
    // back.
    EXPECT_EQ(calls_starting("give_focus_to_game"), 1u);
}

TEST_F(SearchOverlayTest, EscapeEmptiesTheFieldAndGivesTheKeyboardBack) {
    type("ab");
    script->release("ab", Json::array({named("ab")}));
    ASSERT_TRUE(rows_are(1));
    key(Qt::Key_Escape);
    EXPECT_TRUE(bar->field()->text().isEmpty());
    EXPECT_TRUE(bar->row_widgets().empty());
    EXPECT_EQ(calls_starting("give_focus_to_game"), 1u);
}

TEST_F(SearchOverlayTest, CtrlFTakesTheKeyboardOnlyWhileTheBarIsVisible) {
    type("abc");
    // With another program in front the bar hides, and asking for the keyboard then must not bring
    // any window forward.
    rig.poll(game_view(InFront::other, 7, true));
    ASSERT_FALSE(bar->isVisible());
    bar->focus_search();
    EXPECT_EQ(calls_starting("bring_to_front"), 0u);

    rig.poll(game_view(InFront::game));
    ASSERT_TRUE(bar->isVisible());
    // Both outcomes count as success, whether the window had to be brought forward or was in front
    // already.
    for (auto result : {platform::FrontResult::brought, platform::FrontResult::already_in_front}) {
        rig.desktop->set_front_result(result);
        // Takes the focus away first, so that the second round cannot pass on what the first one
        // left behind.
        bar->field()->clearFocus();
        bar->focus_search();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->field()->hasFocus(); }, test::kWaitMs));
        // The old text is selected as a whole, so typing replaces it.
        EXPECT_EQ(bar->field()->selectedText(), "abc");
    }
    EXPECT_EQ(calls_starting("bring_to_front " + std::to_string(bar->winId())), 2u);
}

TEST_F(SearchOverlayTest, MenuEntriesWorkWithTheKeysAndAnAnswerReplacesThem) {
    QSignalSpy actions(bar.get(), &SearchOverlayWidget::menu_action);
    bar->field()->setFocus();
    QTest::mouseClick(bar->menu_button(), Qt::LeftButton);
    ASSERT_TRUE(bar->menu_open());
    ASSERT_EQ(bar->row_widgets().size(), 3u);
    // The first Down goes from no highlight to the first entry, whose action is "map".
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][0].toString(), "map");
    EXPECT_FALSE(bar->menu_open());

    QTest::mouseClick(bar->menu_button(), Qt::LeftButton);
    ASSERT_TRUE(bar->menu_open());
    type("ab");
    // The menu closes on typing, before any answer has arrived.
    EXPECT_FALSE(bar->menu_open());
    script->release("ab", Json::array({named("ab")}));
    // The menu had three rows, so a single row shows that they were replaced and not added to.
    ASSERT_TRUE(rows_are(1));
}

TEST_F(SearchOverlayTest, NotFoundOffersTheWikiThroughThePicker) {
    rig.config.set_vardant_base_url("https://site.invalid");
    type("zzz");
    script->release("zzz", Json::array());
    // The offer appears only once the empty answer has been handled, so its label marks that
    // moment.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bar->findChild<QLabel*>("addToWiki") != nullptr; }, test::kWaitMs));
    bool seen = false;
    for (auto* label : bar->results_area()->findChildren<QLabel*>())
        seen = seen || label->text() == "Can't find \"zzz\"?";
    EXPECT_TRUE(seen);
    // The click on the offer further down does not return while the modal picker is open. The
    // picker's own click is therefore queued beforehand and runs inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CategoryPickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QWidget*>("Weapon"), Qt::LeftButton);
    });
    QTest::mouseClick(bar->findChild<QLabel*>("addToWiki"), Qt::LeftButton);
    // The category picked as "Weapon" becomes "items/weapons" in the address, after the base set
    // at the start.
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://site.invalid/items/weapons?mode=create"});
}

TEST_F(SearchOverlayTest, TheUnreadDotFollowsTheCount) {
    const QColor red("#e53935");
    // Draws the logo afresh on each call and reads the pixel 5 in from the right edge and 5 down
    // from the top, where the dot sits.
    const auto dot_pixel = [&] {
        return bar->logo()->grab().toImage().pixelColor(bar->logo()->width() - 5, 5);
    };
    EXPECT_NE(dot_pixel(), red);
    bar->set_unread_count(1);
    EXPECT_EQ(dot_pixel(), red);
    // A count of zero has to remove the dot again.
    bar->set_unread_count(0);
    EXPECT_NE(dot_pixel(), red);
}

}  // namespace
}  // namespace vardant::overlay
