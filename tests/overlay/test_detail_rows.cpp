// The card's row builders and list tabs on their own: links and their
// buttons, the waypoint and map buttons, damage bars, the list tabs' order,
// colours and pills, and the description through the program's sanitiser.
#include <gtest/gtest.h>

#include <set>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <memory>

#include "client/overlay/item_card/detail_entity_tabs.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/overlay/item_card/detail_rows.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/shell/sidebar.h"
#include "tests/overlay/detail_card_rig.h"
#include "tests/support/ui/fake_maps_page.h"
#include "tests/support/ui/recording_navigation.h"
#include "tests/support/ui/window_harness.h"

namespace vardant::test {
namespace {

using namespace overlay;
using namespace overlay::item_card;

// Halves go to the even neighbour: 10.5 becomes 10, 11.5 becomes 12 and an altitude of 2.5 becomes
// 2. A missing or null altitude becomes 100, but a given 0 stays 0, so the default must not be
// chosen by testing for zero. Missing longitude and latitude become 0.
TEST(ItemOverlayRows, WaypointTextRoundsToEvenAndDefaultsTheAltitude) {
    struct Case {
        Json coordinates;
        std::string text;
    };
    const std::vector<Case> cases{
        {{{"Longitude", 612.6}, {"Latitude", 752.2}}, "/wp [Calypso, 613, 752, 100, Camp Icarus]"},
        {{{"Longitude", 612.6}, {"Latitude", 752.2}, {"Altitude", nullptr}},
         "/wp [Calypso, 613, 752, 100, Camp Icarus]"},
        {{{"Longitude", 1}, {"Latitude", 2}, {"Altitude", 0}}, "/wp [Calypso, 1, 2, 0, Camp Icarus]"},
        {{{"Longitude", 10.5}, {"Latitude", 11.5}, {"Altitude", 2.5}},
         "/wp [Calypso, 10, 12, 2, Camp Icarus]"},
        {Json::object(), "/wp [Calypso, 0, 0, 100, Camp Icarus]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waypoint_text("Calypso", c.coordinates, "Camp Icarus"), c.text) << c.coordinates;
}

// One name takes two paths: the tooltip must escape it, because Qt renders tooltip text that looks
// like markup, while the clipboard must get it unchanged, since escaped characters would end up in
// the pasted waypoint.
TEST(ItemOverlayRows, TheWaypointButtonCopiesAndTurnsBack) {
    // The 20 ms timing keeps the wait for the button to turn back short.
    std::unique_ptr<QPushButton> button(
        overlay_waypoint_btn("Calypso", Json{{"Longitude", 612.6}, {"Latitude", 752.2}}, "<b>Camp</b>",
                             DetailTiming{std::chrono::milliseconds(20)}));
    EXPECT_TRUE(button->toolTip().contains("/wp [Calypso, 613, 752, 100, &lt;b&gt;Camp&lt;/b&gt;]"));
    EXPECT_FALSE(button->toolTip().contains("<b>"));
    button->click();
    // The clipboard is only read where the platform gives one; the copied mark below is checked
    // either way.
    if (QGuiApplication::clipboard() != nullptr) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [Calypso, 613, 752, 100, <b>Camp</b>]");
    }
    // The mark is set within the click itself, so no event loop has to run before this check.
    EXPECT_TRUE(button->property("copied").toBool());
    button->click();  // restarts the one timer
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->property("copied").toBool(); }, kWaitMs));
}

// The button is not handed a door when it is made. It becomes a child of the card, which holds the
// door, and the click finds it from there, so the parent has to be set before the click.
TEST(ItemOverlayRows, TheMapButtonUsesOnlyTheDoorAndNeedsAnId) {
    RecordingNavigation door;
    NavigationHostWidget card(&door);
    // The card takes ownership of each button through setParent, which is why they are plain
    // pointers. An id of 0, a null id and an empty planet are three separate reasons to do
    // nothing.
    auto* none = overlay_map_btn("Calypso", Json(0));
    none->setParent(&card);
    none->click();
    auto* missing = overlay_map_btn("Calypso", Json());
    missing->setParent(&card);
    missing->click();
    auto* no_planet = overlay_map_btn("", Json(5));
    no_planet->setParent(&card);
    no_planet->click();
    // One check covers all three clicks above: had one of them reached the door, the list would
    // hold an entry.
    EXPECT_TRUE(door.locations.empty());
    auto* button = overlay_map_btn("Calypso", Json(1003));
    button->setParent(&card);
    EXPECT_EQ(button->toolTip(), "Open on map");
    button->click();
    // The count is asserted first because the next line reads the first entry.
    ASSERT_EQ(door.locations.size(), 1u);
    EXPECT_EQ(door.locations[0], std::make_pair(std::string("Calypso"), int64_t{1003}));
}

// Here the real main window is the door. The click has to do three things: show the hidden window,
// switch both the sidebar and the page stack to Maps, and hand the page its location.
TEST(ItemOverlayRows, InTheWindowTheMapButtonShowsItsMapsPage) {
    {
        // No door: nothing happens.
        std::unique_ptr<QPushButton> button(overlay_map_btn("Calypso", Json(1003)));
        button->click();
    }
    WindowHarness harness;
    FakeMapsPage* maps = nullptr;
    ui::MainWindow& window = harness.make_window(fake_page_wiring_with_maps(harness.journal, &maps));
    // Starting on another page gives the later checks a meaning; if Maps were already active, they
    // would pass without a click.
    ASSERT_NE(window.sidebar_->active_index(), ui::PAGE_MAPS);
    // An id of 0 does nothing, not even show the window; a real id shows it on Maps.
    NavigationHostWidget card(&window);
    auto* none = overlay_map_btn("Calypso", Json(0));
    none->setParent(&card);
    none->click();
    // The window is made hidden and must still be hidden after the click on id 0, so the id has to
    // be tested before the window is shown.
    EXPECT_TRUE(window.isHidden());
    // The id is given as a floating point number on purpose, and has to reach the page as an
    // integer.
    auto* button = overlay_map_btn("Calypso", Json(1003.0));
    button->setParent(&card);
    button->click();
    EXPECT_FALSE(window.isHidden());
    EXPECT_EQ(window.sidebar_->active_index(), ui::PAGE_MAPS);
    // The wiring was given the address of this pointer and fills it in; it is checked before the
    // page is read through it.
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(window.pages_->currentIndex(), ui::PAGE_MAPS);
    EXPECT_EQ(window.pages_->currentWidget(), maps);
    EXPECT_EQ(maps->locations(), (std::vector<std::pair<QString, Json>>{{"Calypso", Json(1003)}}));
    // The comparison above cannot tell 1003 from 1003.0, since the JSON library compares numbers
    // by value across types, so the type needs its own check.
    EXPECT_TRUE(maps->locations()[0].second.is_number_integer());
}

// A press, not a full click, already fires the callback. The middle button's press adds a flag
// that asks for a new card; the right and left buttons pass the reference as it was given.
TEST(ItemOverlayRows, LinksPassCopiesAndTheMiddleButtonAsksForANewCard) {
    std::vector<Json> clicks;
    // The Extra key shows that the whole reference comes through, not just the fields that the row
    // knows.
    const Json reference{{"Name", "Foo Beast"}, {"Type", "Mob"}, {"Extra", 1}};
    std::unique_ptr<QWidget> row(
        stat_row("Mob", "x", nullptr, false, reference, [&](const Json& r) { clicks.push_back(r); }));
    auto* label = row->findChild<QLabel*>(ROW_LABEL_NAME);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(label, Qt::MiddleButton);
    QTest::mousePress(label, Qt::RightButton);
    QTest::mousePress(label, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 3u);
    // The flag must be put on a copy. The two presses after the middle one still deliver the plain
    // reference; had the flag been written into the stored one, they would carry it too.
    Json forced = reference;
    forced["_force_new"] = true;
    EXPECT_EQ(clicks[0], forced);
    EXPECT_EQ(clicks[1], reference);
    EXPECT_EQ(clicks[2], reference);
    // Names from records show literally.
    std::unique_ptr<QWidget> hostile(stat_row("<b>x</b>", "<i>y</i>"));
    // A label's default format guesses whether its text is markup and would render these tags, so
    // each label of the row has to be set to plain text.
    for (QLabel* shown : hostile->findChildren<QLabel*>()) EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    // Without a callback the row is plain.
    std::unique_ptr<QWidget> plain(stat_row("Mob", "x", nullptr, false, reference, {}));
    // With no one to call, the label must not show the hand that promises a link, even though the
    // row was given a reference.
    EXPECT_NE(plain->findChild<QLabel*>(ROW_LABEL_NAME)->cursor().shape(), Qt::PointingHandCursor);
}

// The pair holds the filled and the empty share of the track and adds up to 100. A value of 1 out
// of 50 gives 2 and 98. A value of 0.4 out of 100 would round to 0, but a small value keeps a
// share of 1 so that its bar can still be seen.
TEST(ItemOverlayRows, BarFillsShareTheTrackByStretch) {
    EXPECT_EQ(bar_stretch(50, 50), std::make_pair(100, 0));
    EXPECT_EQ(bar_stretch(1, 50), std::make_pair(2, 98));
    EXPECT_EQ(bar_stretch(0.4, 100), std::make_pair(1, 99));
    // The total is 50 + 1 = 51.0: Acid at zero gets no row, and the unknown Foo gets neither a row
    // nor a part in the total, which would otherwise be 60.0. Impact comes before Cut although it
    // is the smaller value and is given later, so the rows follow the builder's own order.
    std::unique_ptr<QWidget> bars(overlay_damage_bars(
        Json{{"Cut", 50}, {"Impact", 1}, {"Acid", 0}, {"Foo", 9}}, "Primary", true, true));
    EXPECT_EQ(dump_details(bars.get()),
              (std::vector<std::string>{"Primary", "Total|51.0", "Impact|1.0%", "Cut|50.0%"}));
    // When all the damage is zero, only the title is left, with no total.
    std::unique_ptr<QWidget> empty(overlay_damage_bars(Json{{"Cut", 0}}, "Primary"));
    EXPECT_EQ(dump_details(empty.get()), (std::vector<std::string>{"Primary"}));
}

class ItemOverlayListTabs : public ::testing::Test {
protected:
    // The callback writes to the fixture through this, so it may only be called while the test
    // that asked for it is still running.
    EntityClick record_clicks() {
        return [this](const Json& r) { clicks_.push_back(r); };
    }
    std::vector<Json> clicks_;
};

// The rows come out by level, 0 before 2, with the boss Queen last in spite of her level 1. HP per
// level is 30 / 2 = 15.0 and a dash for level 0. Damage is that of the attack named Primary, 12,
// though Secondary is listed first, and the defence of 2.5 leaves out the unknown Foo.
TEST_F(ItemOverlayListTabs, MaturitiesPutBossesLastAndLootsSortByFrequency) {
    const Json mob{
        {"Maturities",
         {{{"Name", "Queen"}, {"Properties", {{"Level", 1}, {"Health", 900}, {"Boss", true}}}},
          {{"Name", "Old"},
           {"Properties", {{"Level", 0}, {"Health", 300}, {"Defense", {{"Cut", 2.5}, {"Foo", 5}}}}},
           {"Attacks",
            {{{"Name", "Secondary"}, {"TotalDamage", 4}}, {{"Name", "Primary"}, {"TotalDamage", 12}}}}},
          {{"Properties", {{"Level", 2}, {"Health", 30}}}}}},
        {"Loots",
         {{{"Item", {{"Name", "Odd"}}}, {"Frequency", "Weird"}},
          {{"Item", {{"Name", "Gem"}}}, {"Frequency", "Rare"}, {"Maturity", {{"Name", "Young"}}}},
          {{"Item", {{"Name", "Hide"}}}, {"Frequency", "Always"}}}}};
    std::unique_ptr<QWidget> maturities(build_maturities_content(mob));
    EXPECT_EQ(dump_details(maturities.get()),
              (std::vector<std::string>{"Name|Lvl|HP|HP/L|Dmg|Def", "Old|0|300|-|12.0|2.5", "?|2|30|15.0|-|-",
                                        "Queen|1|900|900.0|-|-"}));
    const auto names = maturities->findChildren<QLabel*>(ROW_LABEL_NAME);
    // Four names for three maturities: the first label belongs to the header row, so index 1 is
    // Old and index 3 is Queen, who alone of the two has the boss colour.
    ASSERT_EQ(names.size(), 4);
    EXPECT_TRUE(names[3]->styleSheet().contains("#fbbf24"));
    EXPECT_FALSE(names[1]->styleSheet().contains("#fbbf24"));
    // The input runs in the opposite order to the result, so the rows can only pass if they are
    // sorted. Weird is not a known frequency and goes last.
    std::unique_ptr<QWidget> loots(build_loots_content(mob, record_clicks()));
    EXPECT_EQ(dump_details(loots.get()),
              (std::vector<std::string>{"Hide|Always", "Gem|Rare  Young+", "Odd|Weird"}));
    auto infos = loots->findChildren<QLabel*>(ROW_VALUE_NAME);
    ASSERT_EQ(infos.size(), 3);
    // Index 1 is Gem, whose Rare has its own colour; Odd at index 2 gets the grey for a frequency
    // that is not known.
    EXPECT_TRUE(infos[1]->styleSheet().contains("#c084fc"));
    EXPECT_TRUE(infos[2]->styleSheet().contains("#999999"));
    std::unique_ptr<QWidget> none(build_loots_content(Json::object(), {}));
    EXPECT_EQ(dump_details(none.get()), (std::vector<std::string>{"No loot data"}));
}

// Three spawns of the mob Foo cover the row's parts: which of its maturities live there, which
// other mobs share the place, how dense it is, and whether there are enough coordinates for the
// buttons.
TEST_F(ItemOverlayListTabs, LocationsNameTheSpawnsMaturitiesNeighboursAndDensity) {
    // A maturity names its mob either as an object with a name or as a bare string. Young and Old
    // use one form each, so both must be recognised as Foo.
    const Json young{
        {"Name", "Young"}, {"Mob", {{"Name", "Foo"}}}, {"Properties", {{"Level", 1}, {"Health", 10}}}};
    const Json old{{"Name", "Old"}, {"Mob", "Foo"}, {"Properties", {{"Level", 9}, {"Health", 90}}}};
    // In the first spawn Old is listed before Young, yet the row reads Young, Old, in order of
    // level. Mob A appears twice, once in each form, and must be named once. The second spawn
    // lists only a maturity of C, so for Foo it reads All, as does the third, which lists none.
    const Json mob{
        {"Name", "Foo"},
        {"Spawns",
         {{{"Id", 3101},
           {"Name", "Foo Plains"},
           {"Planet", {{"Name", "Calypso"}}},
           {"Properties", {{"Density", 2}, {"Coordinates", {{"Longitude", 612.6}, {"Latitude", 752.2}}}}},
           {"Maturities",
            {{{"Maturity", old}},
             {{"Maturity", {{"Name", "Big"}, {"Mob", {{"Name", "A"}}}}}},
             {{"Maturity", young}},
             {{"Maturity", {{"Name", "Small"}, {"Mob", "B"}}}},
             {{"Maturity", {{"Name", "Huge"}, {"Mob", "A"}}}}}}},
          {{"Properties", {{"Density", 7}, {"Coordinates", {{"Longitude", 1}}}}},
           {"Maturities",
            {{{"Maturity",
               {{"Name", "Queen"}, {"Mob", "C"}, {"Properties", {{"Level", 40}, {"Boss", true}}}}}}}}},
          {{"Properties", {{"Density", 3}}}}}}};
    std::unique_ptr<QWidget> page(build_locations_content(mob));
    EXPECT_EQ(dump_details(page.get()),
              (std::vector<std::string>{"Young, Old", "[Very Low]", "All", "[Boss]", "All"}));
    // Density has words for known steps, here 2 as Med and 3 as High; 7 has no word and is shown
    // as the number itself.
    std::vector<QString> infos;
    for (QLabel* info : page->findChildren<QLabel*>("detailSpawnInfo")) infos.push_back(info->text());
    EXPECT_EQ(infos,
              (std::vector<QString>{"Also: A, B | Density: Med", "Also: C | Density: 7", "Density: High"}));
    // Only the spawn with both coordinates has buttons; the waypoint names the spawn.
    const auto waypoints = page->findChildren<QPushButton*>("detailWaypoint");
    // The second spawn has a longitude but no latitude and the third has no coordinates, so
    // neither may offer a waypoint or a map button.
    ASSERT_EQ(waypoints.size(), 1);
    EXPECT_TRUE(waypoints[0]->toolTip().contains("/wp [Calypso, 613, 752, 100, Foo Plains]"));
    const auto maps = page->findChildren<QPushButton*>("detailMapButton");
    ASSERT_EQ(maps.size(), 1);
    RecordingNavigation door;
    NavigationHostWidget card(&door);
    // The map button looks for its door among its parents, so the page is put into the card for
    // the length of the click.
    page->setParent(&card);
    maps[0]->click();
    // The page must leave the card again. The card is destroyed first and would delete its child,
    // and the unique pointer would then delete the page a second time.
    page->setParent(nullptr);
    EXPECT_EQ(door.locations, (std::vector<std::pair<std::string, int64_t>>{{"Calypso", 3101}}));
    std::unique_ptr<QWidget> none(build_locations_content(Json{{"Name", "Foo"}, {"Spawns", Json::array()}}));
    EXPECT_EQ(dump_details(none.get()), (std::vector<std::string>{"No location data"}));
}

// Rewards given as one object are listed without headings; given as an array, each entry becomes a
// numbered choice.
TEST_F(ItemOverlayListTabs, RewardsOffersAndUnlocks) {
    std::unique_ptr<QWidget> one(build_rewards_content(
        Json{{"Rewards", {{"Items", {{{"itemName", "Gem"}, {"quantity", 5}}}}, {"Unlocks", {"Door"}}}}}, {}));
    EXPECT_EQ(dump_details(one.get()), (std::vector<std::string>{"Gem|5", "Door|Unlock"}));
    // The string in the middle is not a choice: it is skipped and takes no number, so the skills
    // after it are CHOICE 2. Names and amounts are read under either spelling of their keys, a
    // value of 1.5 is shown with two decimals, and a value of 0 leaves the right side empty.
    std::unique_ptr<QWidget> two(build_rewards_content(
        Json{{"Rewards",
              {{{"Items", {{{"Name", "Hide"}, {"Amount", 2}, {"rarity", "rare"}}}}},
               "junk",
               {{"Skills",
                 {{{"skillName", "Aim"}, {"pedValue", 1.5}}, {{"Name", "Run"}, {"pedValue", 0}}}}}}}},
        {}));
    EXPECT_EQ(dump_details(two.get()),
              (std::vector<std::string>{"CHOICE 1", "Hide|2 (rare)", "CHOICE 2", "Aim|1.50 PED", "Run|"}));
    // A limited offer with prices puts a short mark before them, and a price without an item name
    // shows a question mark in its place. With no prices to show, the mark is written out in full.
    std::unique_ptr<QWidget> offers(build_offers_content(
        Json{{"Offers",
              {{{"Item", {{"Name", "Pill"}}},
                {"IsLimited", true},
                {"Prices", {{{"Item", {{"Name", "Token"}}}, {"Amount", 3}}, {{"Amount", 1}}}}},
               {{"Item", {{"Name", "Pass"}}}, {"IsLimited", true}}}}},
        {}));
    EXPECT_EQ(dump_details(offers.get()),
              (std::vector<std::string>{"Pill|[L] 3 Token, 1 ?", "Pass|[Limited]"}));
    // A profession's name may be nested or sit on the entry itself. Scout has no level, which
    // shows as a dash, and comes first although it is listed second.
    std::unique_ptr<QWidget> unlocks(build_unlocks_content(
        Json{{"Unlocks", {{{"Profession", {{"Name", "Sniper"}}}, {"Level", 20}}, {{"Name", "Scout"}}}}},
        "skills", record_clicks()));
    EXPECT_EQ(dump_details(unlocks.get()),
              (std::vector<std::string>{"UNLOCKED BY", "Scout|-", "Sniper|Level 20"}));
}

// Six sections' pills do not fit one row of a card: they wrap, and every pill
// shows whole inside the page, without a sideways scroll.
TEST_F(ItemOverlayListTabs, AllSixAcquisitionPillsShowWholeInANarrowCard) {
    // The opener is declared before the area so that it outlives the page, which holds its
    // address.
    platform::RecordingUrlOpener opener;
    QScrollArea area;
    area.setWidgetResizable(true);
    // With the sideways bar off, a row of pills that is too wide would be cut off instead of
    // scrolled, and the checks below would notice it.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.resize(300, 200);
    const Json named{{"Name", "Thing"}};
    // Each section gets a single entry, just enough to earn its pill. Their shapes differ: some
    // wrap the name in a Vendor, Mob or Shop, the blueprints carry it directly, and a recipe holds
    // it among its ingredients.
    const Json reply{{"VendorOffers", {{{"Vendor", named}}}},
                     {"Loots", {{{"Mob", named}}}},
                     {"ShopListings", {{{"Shop", named}}}},
                     {"Blueprints", {named}},
                     {"BlueprintDrops", {named}},
                     {"RefiningRecipes", {{{"Ingredients", {{{"Item", named}}}}}}}};
    // The area takes ownership of the tab. Its address is also passed to the builder, since the
    // pills need the area they are to scroll.
    area.setWidget(build_acquisition_tab(reply, {record_clicks(), &area, {}, &opener}));
    area.show();
    // Positions only count once the window has been shown and laid out, so the wait has to come
    // before the pills are measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const auto pills = area.widget()->findChildren<QPushButton*>("detailPill");
    ASSERT_EQ(pills.size(), 6);
    std::set<int> rows;
    for (QPushButton* pill : pills) {
        // Each pill is measured in the viewport's coordinates, because its own position is
        // relative to its direct parent.
        const QRect shown = QRect(pill->mapTo(area.viewport(), QPoint(0, 0)), pill->size());
        EXPECT_TRUE(area.viewport()->rect().contains(shown)) << pill->text().toStdString();
        // The visible region is what remains after the parents have clipped the pill, so it equals
        // the full rectangle only when no container in between cuts it.
        EXPECT_EQ(pill->visibleRegion().boundingRect(), pill->rect()) << pill->text().toStdString();
        rows.insert(shown.y());
    }
    // Pills on one row share their top edge, so two different values prove that they wrapped.
    EXPECT_GE(rows.size(), 2u);
}

// Pills are only worth having with more than one section. The same reply is built twice, first
// with vendors alone and then with loot added.
TEST_F(ItemOverlayListTabs, AcquisitionPillsScrollToTheirSectionsAndAnEmptyReplyOffersTheExchange) {
    platform::RecordingUrlOpener opener;
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(300, 120);
    Json reply{
        {"VendorOffers",
         {{{"Vendor", {{"Name", "Trader"}, {"Planet", {{"Name", "Calypso"}}}}}, {"IsLimited", true}}}}};
    std::unique_ptr<QWidget> vendors_only(
        build_acquisition_tab(reply, {record_clicks(), &area, {}, &opener}));
    EXPECT_TRUE(vendors_only->findChildren<QPushButton*>("detailPill").isEmpty());
    EXPECT_EQ(dump_details(vendors_only.get()),
              (std::vector<std::string>{"VENDORS", "Trader| (Ltd) \u2014 Calypso"}));

    // Twenty more vendors make the first section much taller than the area's 120 pixels, so Loot
    // starts below the visible part and its pill has something to scroll to.
    for (int i = 0; i < 20; ++i)
        reply["VendorOffers"].push_back(Json{{"Vendor", {{"Name", "V" + std::to_string(i)}}}});
    reply["Loots"] = {
        {{"Mob", {{"Name", "Beast"}}}, {"Maturity", {{"Name", "Young"}}}, {"Frequency", "Rare"}}};
    area.setWidget(build_acquisition_tab(reply, {record_clicks(), &area, {}, &opener}));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const auto pills = area.widget()->findChildren<QPushButton*>("detailPill");
    ASSERT_EQ(pills.size(), 2);
    EXPECT_EQ(pills[1]->text(), "Loot");
    // The bar has to start at the top, or the check after the click would prove nothing.
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    pills[1]->click();
    EXPECT_GT(area.verticalScrollBar()->value(), 0);

    // The item's name alone is not a section, so this reply counts as empty. No area is needed, as
    // there are no pills to scroll it.
    std::unique_ptr<QWidget> empty(build_acquisition_tab(
        Json{{"_item_name", "X"}},
        {{}, nullptr, std::string("https://site.example/market/exchange/listings/2000005"), &opener}));
    EXPECT_EQ(placeholder_of(empty.get()), "No acquisition data");
    auto* link = empty->findChild<QPushButton*>("detailExchangeLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Create a sell order on the Exchange");
    link->click();
    EXPECT_EQ(opener.opened(),
              (std::vector<std::string>{"https://site.example/market/exchange/listings/2000005"}));
    // The link depends on the address, not on the reply: without one, only the placeholder is
    // shown.
    std::unique_ptr<QWidget> no_address(
        build_usage_tab(Json::object(), {{}, nullptr, std::nullopt, &opener}));
    EXPECT_EQ(placeholder_of(no_address.get()), "No usage data");
    EXPECT_EQ(no_address->findChild<QPushButton*>("detailExchangeLink"), nullptr);
}

// Text that holds markup goes through the sanitiser and is shown as rich text. Text that merely
// contains angle brackets, such as 1 < 2, is shown as plain text and must not be escaped, or the
// reader would see the entity.
TEST(ItemOverlayDescription, MarkupPassesTheSanitiserAndPlainTextStaysPlain) {
    struct Case {
        const char* text;
        Qt::TextFormat format;
        const char* must_show;
        const char* must_not_show;
    };
    const std::vector<Case> cases{
        {"<b>bold</b>", Qt::RichText, "<b>bold</b>", "script"},
        {"<img src=\"file:///etc/passwd\">", Qt::RichText, "", "passwd"},
        {"<a href=\"javascript:x\">y</a>", Qt::RichText, "y", "javascript"},
        {"1 < 2 and 3 > 2", Qt::PlainText, "1 < 2 and 3 > 2", "&lt;"},
    };
    platform::RecordingUrlOpener opener;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<QWidget> page(build_description_content(c.text, &opener));
        auto* label = page->findChild<QLabel*>("detailDescription");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), c.format);
        // The label must not open links by itself. They have to come through its signal, where the
        // address is checked before it gets to the opener.
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_TRUE(label->text().contains(c.must_show));
        EXPECT_FALSE(label->text().contains(c.must_not_show));
    }
    std::unique_ptr<QWidget> linked(
        build_description_content("<a href=\"https://site.example/x\">x</a>", &opener));
    auto* label = linked->findChild<QLabel*>("detailDescription");
    // The signal is sent directly, as a click on a link would send it. Both addresses arrive the
    // same way, but only the https one may be passed on; the file address is dropped.
    emit label->linkActivated("https://site.example/x");
    emit label->linkActivated("file:///etc/passwd");
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://site.example/x"}));
}

}  // namespace
}  // namespace vardant::test
