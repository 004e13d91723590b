// The mob view on the fake: its dump against the goldens, the spawn and loot
// tables, the copy and map buttons (against a real main window with a fake
// Maps page), and its picture.
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <nlohmann/json.hpp>

#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/mob_view.h"
#include "client/ui/shell/sidebar.h"
#include "tests/support/ui/fake_maps_page.h"
#include "tests/support/ui/window_harness.h"
#include "tests/ui/pages/wiki/info_views_support.h"
#include "tests/ui/pages/wiki/view_dump.h"

namespace vardant::test {
namespace {

using MobView = InfoViewsTest;

// Finds a mob view's table by its object name, which is the card's title, and the tests then work
// on its cells: text items for plain values, cell widgets for badges and buttons. Rows and buttons
// are driven through Qt signals and clicks, and the effects are read from a spy, the clipboard or
// the Maps page. The map button looks for its navigation from the view outwards, so the tests that
// expect a switch first make the view a child of a main window. Sizes, scroll ranges, the copy
// button's restore and the picture are checked with waits that let the event loop run.
QTableWidget* plain_table(QWidget* view, const char* title) {
    return view->findChild<QTableWidget*>(QString::fromUtf8(title));
}

TEST_F(MobView, DumpsMatchTheGoldens) {
    auto feffoid = make_view("mobs", "mobs", "Feffoid");
    expect_golden(*feffoid, "mob-feffoid");
    const auto lines = dump_view(*feffoid);
    EXPECT_TRUE(has(lines, "Damage Breakdown|Primary (A, B)"));
    // Coordinates print as the record holds them, 500.0 with its decimal and 300 without. The
    // trailing bar is the map button's column, which has no text.
    EXPECT_TRUE(has(lines,
                    "Locations|row0|Feffoid, Atrox|Young-Old, Boss|Medium|Very Low|"
                    "/wp [calypso, 500.0, 300, 0, Feffoid]|"));

    // An asteroid: no combat rows, no skills and no damage card, maturities still listed.
    Json asteroid = record("mobs", "Rocky Asteroid");
    auto view = std::unique_ptr<ui::WikiDetailView>(new ui::MobDetailView(view_args(asteroid)));
    expect_golden(*view, "mob-asteroid");

    // A maturity without level or health reads "-" in both.
    Json unknown = asteroid;
    // Works on a copy of the asteroid, so the maturity list is the only difference from the golden
    // above.
    unknown["Maturities"] = Json::array({{{"Name", "Odd"}, {"Properties", Json::object()}}});
    const auto unknown_lines = dump_view(ui::MobDetailView(view_args(unknown)));
    EXPECT_TRUE(has(unknown_lines, "Maturities|row0|Odd|-|-|-|-|-"));

    // Without maturities the headline holds "N/A" alone and no maturity card follows.
    Json bare = {{"Name", "Bare"}, {"Type", "Mob"}, {"Maturities", Json::array()}};
    ui::MobDetailView bare_view(view_args(bare));
    const auto bare_lines = dump_view(bare_view);
    // Counts the headline lines by their prefix, so a second figure beside "N/A" would fail here.
    EXPECT_EQ(std::count_if(bare_lines.begin(), bare_lines.end(),
                            [](const std::string& line) { return line.rfind("tier1|", 0) == 0; }),
              1);
    EXPECT_TRUE(has(bare_lines, "tier1|Avg HP/Lvl|N/A"));
    EXPECT_TRUE(bare_view.article_sections().empty());
}

TEST_F(MobView, LootRowsOpenTheirItems) {
    auto view = make_view("mobs", "mobs", "Feffoid");
    QTableWidget* loots = plain_table(view.get(), "Loots");
    ASSERT_NE(loots, nullptr);
    std::vector<std::string> order;
    for (int row = 0; row < loots->rowCount(); ++row)
        order.push_back(loots->item(row, 0)->text().toStdString());
    // Pins the row order that the row numbers below rely on. The loot whose frequency is not a
    // listed one comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"Oil", "Hide", "Bone", "Gem", "Odd"}));
    // A listed frequency is a badge; the unlisted one stays text.
    EXPECT_NE(loots->cellWidget(0, 1), nullptr);
    EXPECT_EQ(loots->cellWidget(4, 1), nullptr);
    EXPECT_EQ(loots->item(4, 1)->text(), "Sometimes");
    // Enabled and nothing else: the cell can be neither selected nor edited, while double clicks
    // still arrive.
    EXPECT_EQ(loots->item(0, 0)->flags(), Qt::ItemIsEnabled);

    QSignalSpy navigate(view.get(), &ui::WikiDetailView::entity_navigate);
    // One click lands in the frequency column and one in the name column, as the whole row opens
    // its item. Row 3 is Gem and row 1 is Hide.
    emit loots->cellDoubleClicked(3, 1);
    emit loots->cellDoubleClicked(1, 0);
    ASSERT_EQ(navigate.count(), 2);
    EXPECT_EQ(navigate.at(0).at(0).value<Json>(), (Json{{"Name", "Gem"}, {"Type", "Material"}}));
    EXPECT_EQ(navigate.at(1).at(0).value<Json>(), (Json{{"Name", "Hide"}, {"Type", "Material"}}));

    // The skill rows link to professions.
    const auto rows = view->findChildren<ui::StatRow*>();
    // Looked up by label, so the test does not depend on where the row stands among the cards.
    const auto defense =
        std::find_if(rows.begin(), rows.end(), [](auto* row) { return row->label_text() == "Defense"; });
    ASSERT_NE(defense, rows.end());
    // entity() is dereferenced, so this works only on a row that carries a link.
    emit(*defense)->entity_clicked(*(*defense)->entity());
    ASSERT_EQ(navigate.count(), 3);
    EXPECT_EQ(navigate.at(2).at(0).value<Json>(), (Json{{"Name", "Evader"}, {"Type", "Profession"}}));
}

TEST_F(MobView, TablesGrowToFourHundredPixelsThenScroll) {
    Json mob = record("mobs", "Feffoid");
    // Copied before the loop empties the array it comes from.
    const Json spawn = mob["Spawns"][0];
    struct Case {
        size_t spawns;
        int height;
    };
    // Height is the header, 32 for each row and 4 more: three rows give 132 and eleven give 388,
    // just under the limit. Twenty would need 32 + 640 + 4 = 676 and stop at 400.
    for (const Case c : {Case{3, 32 + 3 * 32 + 4}, Case{11, 388}, Case{20, 400}}) {
        SCOPED_TRACE(c.spawns);
        mob["Spawns"] = Json::array();
        for (size_t i = 0; i < c.spawns; ++i) mob["Spawns"].push_back(spawn);
        ui::MobDetailView view(view_args(mob));
        view.resize(1052, 900);
        // Shown before measuring, because Qt lays out the children when the widget is shown.
        view.show();
        QTableWidget* table = plain_table(&view, "Locations");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->height(), c.height);
        EXPECT_EQ(table->rowHeight(0), 32);
        EXPECT_EQ(table->horizontalHeader()->sectionSize(2), 120);
        EXPECT_EQ(table->horizontalHeader()->sectionSize(5), 42);
        // The scroll range may be set after the show, so the long table is waited for. The shorter
        // ones skip the wait, as their range is expected to stay at zero.
        ASSERT_TRUE(wait_for([&] { return table->verticalScrollBar()->maximum() > 0 || c.spawns < 20; }));
        EXPECT_EQ(table->verticalScrollBar()->maximum() > 0, c.spawns == 20);
    }
}

TEST_F(MobView, CopyButtonCopiesAndShowsACheckUntilTheRestore) {
    auto view = make_view("mobs", "mobs", "Feffoid");
    // The cell holds a container widget, so the button is searched for inside it and not cast from
    // the cell itself.
    auto* button =
        plain_table(view.get(), "Locations")->cellWidget(1, 4)->findChild<ui::WaypointIconButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip().contains("/wp [calypso, 10, 20, 0, Feffoid]"), true);
    button->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [calypso, 10, 20, 0, Feffoid]");
    EXPECT_TRUE(button->showing_check());
    // The check goes away by itself later on, and the wait keeps the event loop running so that it
    // can.
    EXPECT_TRUE(wait_for([&] { return !button->showing_check(); }));

    // A button destroyed before its restore is never touched again.
    auto* doomed =
        plain_table(view.get(), "Locations")->cellWidget(0, 4)->findChild<ui::WaypointIconButton*>();
    doomed->click();
    // Destroys the button together with its view while the restore from the click is still
    // pending.
    view.reset();
    // Keeps the event loop turning so that a restore still aimed at the destroyed button would
    // have the chance to run.
    QTest::qWait(120);
}

class MobMapButton : public InfoViewsTest {
protected:
    // The button sits inside the cell's container in column 5 and is found by its object name. The
    // row must exist, as nothing here checks for null.
    QToolButton* map_button(ui::WikiDetailView& view, int row) {
        return plain_table(&view, "Locations")->cellWidget(row, 5)->findChild<QToolButton*>("openOnMap");
    }
};

TEST_F(MobMapButton, SwitchesToMapsAndShowsTheSpawnThere) {
    WindowHarness harness;
    // Set through its address by the wiring, and checked for null only after the click has
    // switched to the page.
    FakeMapsPage* maps = nullptr;
    ui::MainWindow& window = harness.make_window(fake_page_wiring_with_maps(harness.journal, &maps));
    ASSERT_TRUE(harness.show_window());
    auto view = make_view("mobs", "mobs", "Feffoid");
    // The view is destroyed before the harness, being declared later, and a QObject leaves its
    // parent when destroyed, so the window does not delete it a second time.
    view->setParent(&window);  // as inside the wiki page
    map_button(*view, 0)->click();
    EXPECT_EQ(window.sidebar_->active_index(), ui::PAGE_MAPS);
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->locations().size(), 1u);
    EXPECT_EQ(maps->locations()[0].first, "Calypso");
    // The page receives the planet's name and the spawn's id, here the first row's. The third row
    // below lies on another planet, so both parts are seen to change.
    EXPECT_EQ(maps->locations()[0].second, 5001);
    map_button(*view, 2)->click();
    ASSERT_EQ(maps->locations().size(), 2u);
    EXPECT_EQ(maps->locations()[1], std::make_pair(QString("Arkadia"), Json(5003)));
}

TEST_F(MobMapButton, WithThePlaceholderPageOnlySwitches) {
    WindowHarness harness;
    ui::UiWiring wiring = fake_page_wiring(harness.journal);
    // Without a factory for Maps the window has no page that could take a location, yet the click
    // must still switch the sidebar.
    wiring.pages[ui::PAGE_MAPS] = nullptr;
    ui::MainWindow& window = harness.make_window(wiring);
    ASSERT_TRUE(harness.show_window());
    auto view = make_view("mobs", "mobs", "Feffoid");
    view->setParent(&window);  // as inside the wiki page
    map_button(*view, 0)->click();
    EXPECT_EQ(window.sidebar_->active_index(), ui::PAGE_MAPS);
}

TEST_F(MobMapButton, OutsideAWindowDoesNothing) {
    auto view = make_view("mobs", "mobs", "Feffoid");
    map_button(*view, 0)->click();
    // With no main window above the view there is no navigation to find, so the click has nothing
    // to act on and must simply return.
    EXPECT_EQ(ui::find_navigation(view.get()), nullptr);
}

TEST_F(MobView, LoadsItsPicture) {
    auto view = make_view("mobs", "mobs", "Feffoid");
    // The spy has to be connected before the picture finishes, or the wait below would never see
    // the signal.
    QSignalSpy finished(view.get(), &ui::WikiDetailView::picture_finished);
    ASSERT_TRUE(wait_for([&] { return finished.count() == 1; }));
    EXPECT_TRUE(view->image_label()->has_picture());
    EXPECT_EQ(requests_to("GET", "/api/img/mob/902"), 1u);
}

}  // namespace
}  // namespace vardant::test
