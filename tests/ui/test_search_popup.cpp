/*
 * Checks the tables that describe entity types and the search popup that groups its results by
 * them. The popup tests build JSON records, pass them to set_results() together with the query,
 * and read the labels back by object name. Keys and mouse events then drive the popup, and signal
 * spies show whether a record was chosen, the query submitted or a new entry requested. What Enter
 * does depends on state kept between calls: the highlighted row, and whether an arrow key was used
 * since the last fill.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

#include "client/ui/shell/search_popup.h"
#include "tests/fake_service/public_data_routes.h"
#include "tests/support/ui/qt_print.h"

namespace vardant::ui {
namespace {

Json record(const std::string& name, const std::string& type, int score) {
    return Json{{"Name", name}, {"Type", type}, {"_score", score}};
}

// `count` records of each type, scores falling in list order.
Json results_of(const std::vector<std::string>& types, int count) {
    Json list = Json::array();
    // The score runs on across the types: two types with two records each get 999, 998 and then
    // 997, 996. The type listed first therefore holds the best score, which fixes the expected
    // order of the groups.
    int score = 999;
    for (const auto& type : types) {
        for (int i = 0; i < count; ++i) list.push_back(record(type + " " + std::to_string(i), type, score--));
    }
    return list;
}

// Searches all descendants with the object name, so the result is empty when the popup shows no
// such label.
QStringList texts_of(const SearchResultsPopup& popup, const char* object_name) {
    QStringList texts;
    for (const QLabel* label : popup.findChildren<QLabel*>(QString::fromLatin1(object_name))) {
        texts.append(label->text());
    }
    return texts;
}

TEST(EntityTypes, TablesAgreeWithEachOther) {
    EXPECT_EQ(TYPE_NAMES.size(), 43u);
    EXPECT_EQ(ITEM_TYPES.size(), 32u);
    EXPECT_EQ(WIKI_PATHS.size(), 40u);
    EXPECT_EQ(LOCATION_TYPE_NAMES.size(), 11u);
    size_t creatable = 0;
    for (const auto& group : CREATABLE_CATEGORIES) creatable += group.categories.size();
    // The popup offers one row for each of these categories, so the test of the empty list expects
    // the same 19.
    EXPECT_EQ(creatable, 19u);

    // Every key of the other tables is a known type, and none is listed twice.
    std::set<std::string_view> known;
    // insert() reports false for a key that is already present, so this loop both fills the set
    // and finds duplicates. The checks below need the filled set.
    for (const auto& entry : TYPE_NAMES) EXPECT_TRUE(known.insert(entry.key).second) << entry.key;
    std::set<std::string_view> items(ITEM_TYPES.begin(), ITEM_TYPES.end());
    EXPECT_EQ(items.size(), ITEM_TYPES.size());
    for (const auto type : ITEM_TYPES) EXPECT_TRUE(known.count(type)) << type;
    std::set<std::string_view> with_path;
    for (const auto& path : WIKI_PATHS) {
        EXPECT_TRUE(known.count(path.type)) << path.type;
        EXPECT_TRUE(with_path.insert(path.type).second) << path.type;
    }
    // These types are known but have no wiki page path, so they must be missing from the table
    // rather than listed with an empty path.
    for (const auto* type : {"Shop", "User", "Society"}) EXPECT_FALSE(with_path.count(type)) << type;
}

// The fake service types a hit by its list when the record has no Type of its
// own, as the service may: no such spelling reaches a group header raw.
TEST(EntityTypes, EveryListSpellingHasADisplayName) {
    for (const std::string& list : fake::public_data_categories()) {
        // get_type_name() returns an unknown type unchanged, as "Foo" shows in the next test. A
        // result equal to the input would mean that the spelling has no entry.
        EXPECT_NE(get_type_name(list), list) << list;
    }
    for (const auto& entry : TYPE_SPELLINGS) {
        // A spelling must lead to a key of the name table; otherwise the lookup would end at a
        // type without a display name.
        EXPECT_NE(std::find_if(TYPE_NAMES.begin(), TYPE_NAMES.end(),
                               [&](const TypeName& t) { return t.key == entry.type; }),
                  TYPE_NAMES.end())
            << entry.type;
    }
}

TEST(EntityTypes, NamesPathsAndDisplayTypes) {
    EXPECT_EQ(wiki_path("Capsule"), (QStringList{"Consumables", "Creature Control Capsules"}));
    EXPECT_EQ(wiki_path("Weapon"), QStringList{"Weapons"});
    // A known type without a path and an unknown type give the same empty list, so a caller cannot
    // tell them apart by the path.
    EXPECT_TRUE(wiki_path("Shop").isEmpty());
    EXPECT_TRUE(wiki_path("Foo").isEmpty());
    EXPECT_TRUE(is_item_type("Strongbox"));
    EXPECT_FALSE(is_item_type("Mob"));

    EXPECT_EQ(get_type_name(""), "Other");
    EXPECT_EQ(get_type_name("Foo"), "Foo");
    EXPECT_EQ(get_type_name("Consumable"), "Stimulant");
    EXPECT_EQ(get_type_name("WeaponVisionAttachment"), "Sight/Scope");

    // Types as the data API's lists spell them read and open as the type itself.
    EXPECT_EQ(get_type_name("missionchains"), "Mission Chain");
    EXPECT_EQ(get_type_name("stimulants"), "Stimulant");
    EXPECT_EQ(get_type_name("planets"), "Planet");
    EXPECT_EQ(wiki_path("missionchains"), QStringList{"Missions"});
    EXPECT_EQ(wiki_path("stimulants"), (QStringList{"Consumables", "Stimulants"}));
    EXPECT_TRUE(wiki_path("planets").isEmpty());
    EXPECT_TRUE(is_item_type("weaponvisionattachments"));
    EXPECT_FALSE(is_item_type("mobs"));
    EXPECT_EQ(get_display_type(Json{{"Type", "locations"}, {"LocationType", "Npc"}}), "NPC");

    // For a location, LocationType wins over the type inside Properties: "Camp" is shown, not
    // "City". Properties that are not an object are ignored, and so is LocationType on a record of
    // another type. A missing Type, or one that is not a string, reads as "Other".
    const std::vector<std::pair<Json, std::string>> display = {
        {{{"Type", "Location"}, {"LocationType", "Npc"}}, "NPC"},
        {{{"Type", "Location"}, {"Properties", {{"Type", "WaveEvent"}}}}, "Wave Event"},
        {{{"Type", "Location"}, {"LocationType", "Camp"}, {"Properties", {{"Type", "City"}}}}, "Camp"},
        {{{"Type", "Location"}, {"LocationType", "Crater"}}, "Crater"},
        {{{"Type", "Location"}}, "Location"},
        {{{"Type", "Location"}, {"Properties", "odd"}}, "Location"},
        {{{"Type", "Weapon"}, {"LocationType", "Npc"}}, "Weapon"},
        {{{"Type", 5}}, "Other"},
        {Json::object(), "Other"},
    };
    for (const auto& [rec, expected] : display) EXPECT_EQ(get_display_type(rec), expected) << rec.dump();
}

struct GroupCase {
    std::string name;
    Json results;
    QStringList headers;
    size_t rows;
};

TEST(SearchResultsPopup, GroupsLimitAndOrderRows) {
    // The weaker record comes first in the list, 900 before 950, so the expected order, Weapon
    // before Mob, can only come from the scores.
    Json mob_then_weapon =
        Json::array({record("Longtooth", "Mob", 900), record("Long Blade", "Weapon", 950)});
    // A group shows at most five rows and the popup at most four groups. So 26 weapons give 5
    // rows, and six types with five records each give 4 times 5, or 20. The last case groups by
    // display name, with the empty type under "Other" and the unknown one under its own name.
    const std::vector<GroupCase> cases = {
        {"one type", results_of({"Weapon"}, 26), {"Weapon"}, 5},
        {"six types",
         results_of({"Weapon", "Mob", "Skill", "Pet", "Vehicle", "Vendor"}, 5),
         {"Weapon", "Mob", "Skill", "Pet"},
         20},
        {"best group first", mob_then_weapon, {"Weapon", "Mob"}, 2},
        {"display names group", results_of({"Consumable", "", "Foo"}, 1), {"Stimulant", "Other", "Foo"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchResultsPopup popup;
        popup.set_results(c.results, "lo");
        EXPECT_EQ(texts_of(popup, "searchGroupHeader"), c.headers);
        EXPECT_EQ(popup.row_widgets_.size(), c.rows);
        // The widgets and the flat list of records must have the same length, since a row's index
        // is also used to find its record.
        EXPECT_EQ(popup.flat_results_.size(), c.rows);
        EXPECT_TRUE(popup.findChildren<QLabel*>("searchEmptyTitle").isEmpty());
    }
}

TEST(SearchResultsPopup, RowsShowOutsideTextPlainWithBadges) {
    SearchResultsPopup popup;
    // The second record has a DisplayName, which replaces its Name in the row. The third is
    // grouped under its type, "Location", while its badge shows the finer "NPC". Markup in a name
    // must appear literally, hence the check of the text format.
    popup.set_results(
        Json::array({record("<b>x</b>", "Weapon", 900),
                     Json{{"Name", "Opalo Rifle"}, {"DisplayName", "Opalo"}, {"Type", "Weapon"}},
                     Json{{"Name", "Ned"}, {"Type", "Location"}, {"LocationType", "Npc"}}}),
        "x");
    const auto names = popup.findChildren<QLabel*>("searchResultName");
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0]->text(), "<b>x</b>");
    EXPECT_EQ(names[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(names[1]->text(), "Opalo");
    EXPECT_EQ(texts_of(popup, "searchResultBadge"), (QStringList{"Weapon", "Weapon", "NPC"}));
    EXPECT_EQ(texts_of(popup, "searchGroupHeader"), (QStringList{"Weapon", "Location"}));
}

TEST(SearchResultsPopup, EmptyListOffersToAddTheEntry) {
    SearchResultsPopup popup;
    QSignalSpy submitted(&popup, &SearchResultsPopup::search_submitted);
    QSignalSpy created(&popup, &SearchResultsPopup::create_requested);
    popup.set_results(Json::array(), "zz");
    EXPECT_EQ(texts_of(popup, "searchEmptyTitle"), QStringList{"Can't find \"zz\"?"});
    EXPECT_EQ(texts_of(popup, "searchEmptyHint"), QStringList{"Add it to the wiki"});
    EXPECT_EQ(texts_of(popup, "searchGroupHeader"), (QStringList{"Items", "Information"}));
    const auto rows = popup.findChildren<QWidget*>("searchCreateRow");
    ASSERT_EQ(rows.size(), 19);
    // The rows that offer a new entry are not result rows, so the arrow keys below have nothing to
    // highlight. The keys still count as handled, and the index stays at -1.
    EXPECT_TRUE(popup.row_widgets_.empty());

    EXPECT_TRUE(popup.handle_key(Qt::Key_Down));
    EXPECT_TRUE(popup.handle_key(Qt::Key_Up));
    EXPECT_EQ(popup.highlighted_index_, -1);
    // With no row highlighted, Enter submits the query given to set_results().
    EXPECT_TRUE(popup.handle_key(Qt::Key_Return));
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), "zz");

    QTest::mousePress(rows[0], Qt::LeftButton);
    // The right button must do nothing, so only the press on the first row is counted.
    QTest::mousePress(rows[18], Qt::RightButton);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0][0].toString(), "/items/weapons");
}

TEST(SearchResultsPopup, KeysChooseOnlyAfterArrows) {
    SearchResultsPopup popup;
    QSignalSpy selected(&popup, &SearchResultsPopup::result_selected);
    QSignalSpy submitted(&popup, &SearchResultsPopup::search_submitted);
    const Json results = results_of({"Weapon"}, 3);
    popup.set_results(results, "lo");

    // Enter at once submits the query the rows belong to.
    EXPECT_TRUE(popup.handle_key(Qt::Key_Enter));
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), "lo");

    // Down, Enter: the first record. Up never returns to no highlight; Down stops at the last row.
    popup.handle_key(Qt::Key_Down);
    popup.handle_key(Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].value<Json>(), results[0]);
    popup.handle_key(Qt::Key_Up);
    EXPECT_EQ(popup.highlighted_index_, 0);
    // Five steps from row 0 would pass the end of three rows; the index must stop at 2 and not
    // wrap around.
    for (int i = 0; i < 5; ++i) popup.handle_key(Qt::Key_Down);
    EXPECT_EQ(popup.highlighted_index_, 2);
    // False tells the caller that the popup did not use the key.
    EXPECT_FALSE(popup.handle_key(Qt::Key_A));

    // Refilled: a row highlighted by the mouse is not chosen by Enter until an arrow was used.
    popup.set_results(results, "lon");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent() delivers the event before it returns, so the highlight can be checked on the
    // next line without an event loop.
    QApplication::sendEvent(popup.row_widgets_[1], &enter);
    EXPECT_EQ(popup.highlighted_index_, 1);
    popup.handle_key(Qt::Key_Return);
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_EQ(submitted[1][0].toString(), "lon");
    // Down continues from the row the mouse highlighted, from 1 to 2, and from then on Enter may
    // choose. That is why the third record is expected.
    popup.handle_key(Qt::Key_Down);
    popup.handle_key(Qt::Key_Return);
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[1][0].value<Json>(), results[2]);

    // A left press chooses at once.
    QTest::mousePress(popup.row_widgets_[0], Qt::LeftButton);
    ASSERT_EQ(selected.size(), 3);
    EXPECT_EQ(selected[2][0].value<Json>(), results[0]);

    popup.show();
    EXPECT_TRUE(popup.handle_key(Qt::Key_Escape));
    EXPECT_FALSE(popup.isVisible());
}

TEST(SearchResultsPopup, ShowsCappedAtTheGivenHeight) {
    SearchResultsPopup popup;
    popup.set_results(results_of({"Weapon", "Mob", "Skill", "Pet"}, 5), "lo");
    // The first argument limits the height and the second sets the width. Twenty rows need more
    // than 100 pixels, so the limit is reached exactly.
    popup.show_popup(100, 330);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.width(), 330);
    EXPECT_EQ(popup.height(), 100);
    popup.set_results(results_of({"Weapon"}, 1), "lo");
    // The popup is still visible with its old size; showing it again with a limit of 600 must
    // shrink it to fit the single row.
    popup.show_popup(600, 330);
    EXPECT_LT(popup.height(), 100);  // the content's own height when it fits
}

}  // namespace
}  // namespace vardant::ui
