// The item detail card offscreen without a manager, on the card's fixtures in
// the in-process fake: its tab sets, history, clicks, sizes and minify, the
// loading of records and lists with stale replies dropped, the exchange
// address, and the calculator slots with doubles.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>

#include <fstream>

#include "client/api/data_cache_files.h"
#include "client/core/logger.h"
#include "client/overlay/elided_label.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/item_card/detail_tabs.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/overlay/detail_card_rig.h"
#include "tests/support/fake_config_file_ops.h"

namespace vardant::test {
namespace {

using overlay::ref_name;
using overlay::ref_type;
using overlay::item_card::DetailOverlayWidget;
using overlay::item_card::TabDef;

// Keeps the order of the definitions, so comparing the result checks the order of the tabs as well
// as which ones there are.
std::vector<std::string> ids_of(const std::vector<TabDef>& defs) {
    std::vector<std::string> ids;
    for (const auto& def : defs) ids.push_back(def.id);
    return ids;
}

// The two Weapon rows show that the name counts too: "Foo Pistol (L)" loses the tiers tab that
// "Long Blade" has, which moves each later tab down by one.
TEST(ItemOverlayTabs, EachTypeGetsItsTabsInOrder) {
    struct Case {
        const char* type;
        const char* name;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        {"Weapon", "Long Blade", {"details", "tiers", "acquisition", "usage", "description", "calculator"}},
        {"Weapon", "Foo Pistol (L)", {"details", "acquisition", "usage", "description", "calculator"}},
        {"Armor", "Foo Helmet", {"details", "acquisition", "usage", "description"}},
        {"ArmorSet", "Foo Set", {"details", "tiers", "acquisition", "usage", "description"}},
        {"Blueprint", "Foo BP", {"details", "construction", "acquisition", "usage", "description"}},
        {"Mob", "Foo", {"details", "maturities", "loots", "locations", "description"}},
        {"Mission", "Foo", {"details", "steps", "rewards", "description"}},
        {"MissionChain", "Foo", {"details", "steps", "rewards", "description"}},
        {"Vendor", "Foo", {"details", "offers", "description"}},
        {"Location", "Foo", {"details", "map", "description"}},
        {"Area", "Foo", {"details", "map", "description"}},
        {"Skill", "Foo", {"details", "unlocks", "description"}},
        {"Profession", "Foo", {"details", "unlocks", "description"}},
        {"Shop", "Foo", {"details", "description"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        EXPECT_EQ(ids_of(overlay::item_card::get_tab_defs(c.type, c.name)), c.ids);
    }
    // Index 1 is the second tab. Skill and Profession share the id "unlocks" there but differ in
    // tooltip, which the table above cannot show since it compares ids alone.
    EXPECT_EQ(overlay::item_card::get_tab_defs("Skill", "x")[1].tooltip, "Unlocked By");
    EXPECT_EQ(overlay::item_card::get_tab_defs("Profession", "x")[1].tooltip, "Skill Unlocks");
    EXPECT_EQ(overlay::item_card::get_tab_defs("Weapon", "x")[1].tooltip, "Tier Calculator");
}

class ItemOverlayCardTest : public ::testing::Test {
protected:
    ItemOverlayCardTest() { log::init(true); }

    ItemOverlayService service_;
    FakeConfigFileOps file_ops_;
};

// After A, B, C and two steps back there are three entries with A current. Going to A again
// changes nothing; D cuts off B and C and leaves A, D. Back once more, the Vendor named A cuts off
// D, so the size is 2 again.
TEST_F(ItemOverlayCardTest, HistoryDropsForwardEntriesAndIgnoresTheSameEntity) {
    // A Shop card asks the service for nothing, so the history can be followed without waiting for
    // loads.
    auto card = service_.open(entity("A", "Shop"));
    card->navigate_to(entity("B", "Shop"));
    card->navigate_to(entity("C", "Shop"));
    card->navigate_back();
    card->navigate_back();
    EXPECT_EQ(ref_name(card->current_reference()), "A");
    EXPECT_TRUE(card->forward_button()->isEnabled());
    card->navigate_to(entity("A", "Shop"));  // the same Name and Type: nothing changes
    EXPECT_EQ(card->history().size(), 3u);
    EXPECT_TRUE(card->forward_button()->isEnabled());
    card->navigate_to(entity("D", "Shop"));
    EXPECT_FALSE(card->forward_button()->isEnabled());
    EXPECT_EQ(card->history().size(), 2u);
    card->navigate_back();
    EXPECT_EQ(ref_name(card->current_reference()), "A");
    EXPECT_FALSE(card->back_button()->isEnabled());
    card->navigate_to(entity("A", "Vendor"));  // same name, other type: a new entry
    EXPECT_EQ(card->history().size(), 2u);
    EXPECT_EQ(ref_type(card->current_reference()), "Vendor");
    EXPECT_EQ(card->title_label()->full_text(), "A");
}

TEST_F(ItemOverlayCardTest, MiddleClicksAskForANewCardAndLeftClicksNavigateEvenWhenPinned) {
    auto card = service_.open(entity("A", "Shop"));
    QSignalSpy opened(card.get(), &DetailOverlayWidget::open_entity);
    Json forced = entity("B", "Mob");
    forced["_force_new"] = true;
    // The click is passed on with its "_force_new" mark still in the reference, and the card
    // itself stays on A.
    card->handle_entity_click(forced);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<Json>(), forced);
    EXPECT_EQ(ref_name(card->current_reference()), "A");
    card->set_pinned(true);
    card->handle_entity_click(entity("B", "Mob"));
    EXPECT_EQ(ref_name(card->current_reference()), "B");
    EXPECT_EQ(card->history().size(), 2u);
    EXPECT_TRUE(card->pinned());

    QSignalSpy wiki(card.get(), &DetailOverlayWidget::open_in_wiki);
    card->wiki_button()->click();
    ASSERT_EQ(wiki.size(), 1);
    // The wiki signal carries the entity shown now, not the one the card was opened with.
    EXPECT_EQ(wiki[0][0].value<Json>(), entity("B", "Mob"));
}

// The width stays 340 throughout; the height is 304 normally, 584 expanded and 24 minified.
// Heights are waited for because a toggle need not reach its final size at once.
TEST_F(ItemOverlayCardTest, SizesMinifyAndTheSavedPosition) {
    auto args = service_.args(entity("A", "Shop"));
    args.file_ops = &file_ops_;
    auto card = std::make_unique<DetailOverlayWidget>(args);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    EXPECT_EQ(card->size(), QSize(340, 304));
    card->toggle_expand();
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() == 584; }, kWaitMs));
    EXPECT_EQ(card->size(), QSize(340, 584));
    EXPECT_EQ(card->expand_button()->toolTip(), "Collapse");
    card->toggle_expand();
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() == 304; }, kWaitMs));

    // Counts saves by the renames in the fake's journal, one for each save of the position.
    auto saved_count = [&] {
        const auto journal = file_ops_.journal();
        return std::count(journal.begin(), journal.end(), "rename");
    };
    // A release 4 px (Manhattan) from a title-bar press minifies.
    QTest::mousePress(card.get(), Qt::LeftButton, {}, QPoint(150, 10));
    // 2 px across and 2 px down add up to 4, which still counts as a click.
    QTest::mouseRelease(card.get(), Qt::LeftButton, {}, QPoint(152, 12));
    EXPECT_TRUE(card->minified());
    EXPECT_EQ(saved_count(), 1);
    // The next press is at y 10, inside the 24 px that remain, so it lands on the title bar of the
    // minified card.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->size() == QSize(340, 24); }, kWaitMs));
    QTest::mousePress(card.get(), Qt::LeftButton, {}, QPoint(150, 10));
    QTest::mouseRelease(card.get(), Qt::LeftButton, {}, QPoint(153, 12));  // 5 px: a drag
    EXPECT_TRUE(card->minified());
    // The 5 px release saves the position as the click did, but leaves the minified state alone.
    // The journal is never reset, so the count goes on from 1.
    EXPECT_EQ(saved_count(), 2);
    card->toggle_minify();
    EXPECT_FALSE(card->minified());
    // A body click never minifies.
    QTest::mousePress(card.get(), Qt::LeftButton, {}, QPoint(200, 200));
    // The release is at the very point of the press, so distance alone would make this a click;
    // the press at y 200, far below the title bar, is what rules it out.
    QTest::mouseRelease(card.get(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_FALSE(card->minified());
}

TEST_F(ItemOverlayCardTest, TheBadgeShowsTheDisplayTypeOfEachEntity) {
    // The shell's display type of an entity without a type is "Other", never empty.
    auto card = service_.open(entity("A", ""));
    // isHidden reports the badge's own flag. isVisible would also depend on the card's window
    // being shown, which this test does not wait for.
    EXPECT_FALSE(card->badge()->isHidden());
    EXPECT_EQ(card->badge()->text(), "Other");
    card->navigate_to(entity("B", "Mob"));
    EXPECT_FALSE(card->badge()->isHidden());
    EXPECT_EQ(card->badge()->text(), "Mob");
}

TEST_F(ItemOverlayCardTest, OutsideTextShowsLiterally) {
    auto card = service_.open(entity("<b>x</b>", "Weapon"));
    ASSERT_TRUE(wait_loaded(*card));
    // As plain text the tags are shown as characters; with automatic detection a QLabel would
    // render the name in bold.
    EXPECT_EQ(card->title_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->title_label()->full_text(), "<b>x</b>");
    // The description holds only a picture of a local file: nothing of it is shown.
    auto* description =
        page_content(*card, overlay::item_card::TAB_DESCRIPTION)->findChild<QLabel*>("detailDescription");
    ASSERT_NE(description, nullptr);
    EXPECT_FALSE(description->text().contains("img"));
    EXPECT_FALSE(description->text().contains("passwd"));
}

TEST_F(ItemOverlayCardTest, AMobsLocationsAreFilledWhenItsRecordArrives) {
    auto card = service_.open(entity("Foo Beast", "Mob"));
    EXPECT_EQ(placeholder_of(page_content(*card, "locations")), "Loading...");
    ASSERT_TRUE(wait_loaded(*card));
    QWidget* locations = page_content(*card, "locations");
    // placeholder_of gives an empty string once the page holds real content, so this tells a
    // filled page from one still waiting.
    EXPECT_EQ(placeholder_of(locations), "");
    EXPECT_EQ(dump_details(locations), (std::vector<std::string>{"Young"}));
    auto* info = locations->findChild<QLabel*>("detailSpawnInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), "Also: Alpha Cat, Bee | Density: Med");
    card->navigate_to(entity("Level Five", "Mob"));
    // The page filled for the first mob must fall back to its loading text at once, so the old
    // locations are not shown under the new name. "No location data" follows when the new record
    // has been read.
    EXPECT_EQ(placeholder_of(page_content(*card, "locations")), "Loading...");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return placeholder_of(page_content(*card, "locations")) == "No location data"; }, kWaitMs));
}

TEST_F(ItemOverlayCardTest, ATypeWithoutAWikiPathKeepsItsPlaceholdersAndAsksNothing) {
    auto card = service_.open(entity("Foo", "Shop"));
    // One turn of the event loop lets a queued fetch start. Without it card_fetches_done could be
    // true merely because nothing had begun yet.
    QTest::qWait(0);
    EXPECT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_DETAILS)), "Loading...");
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_DESCRIPTION)), "No description");
    EXPECT_TRUE(service_.fake.requests().empty());
}

TEST_F(ItemOverlayCardTest, AMissionChainReadsTheMissionsList) {
    auto card = service_.open(entity("Foo Chain", "MissionChain"));
    // The fixture's list lacks the chain, so the card asks once more before
    // it gives up: the missions list is read, and read no more than twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service_.requests_to("/pub/missions") >= 1; }, kWaitMs));
    // Waiting for the end of the fetches makes the upper bound below mean something: a third
    // request still on its way would otherwise be missed.
    EXPECT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    EXPECT_LE(service_.requests_to("/pub/missions"), 2u);
}

TEST_F(ItemOverlayCardTest, ARecordWhoseDisplayNameDiffersLoadsByItsName) {
    auto card = service_.open(entity("Foo Ingot", "Material"));
    // The record is dereferenced below, so this must be an ASSERT, which leaves the test on
    // failure; an EXPECT would go on and read a record that is not there.
    ASSERT_TRUE(wait_loaded(*card));
    EXPECT_EQ((*card->full_record())["Id"], 901);
    EXPECT_EQ(card->page_type_id(), "materials");
}

TEST_F(ItemOverlayCardTest, OnlyTheEntityShownLastIsFilledIn) {
    // With the weapons held back for 300 ms, the material can be filled in first and the reply for
    // the entity already left comes in late.
    service_.fake.add_fault(fake::Fault::delayed("GET", "/pub/weapons", std::chrono::milliseconds(300)));
    auto card = service_.open(entity("Long Blade", "Weapon"));
    card->navigate_to(entity("Foo Ingot", "Material"));
    ASSERT_TRUE(wait_loaded(*card));
    ASSERT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    // The late reply may have ended its fetch and still be queued for this thread. Turning the
    // event loop once delivers it, so the checks see whether the card drops it rather than passing
    // before it arrives.
    QTest::qWait(0);
    EXPECT_EQ((*card->full_record())["Name"], "Foo Ingot");
    EXPECT_EQ(card->page_type_id(), "materials");
}

TEST_F(ItemOverlayCardTest, AUsageReplyForAnEntityLeftIsDropped) {
    service_.fake.add_fault(
        fake::Fault::delayed("GET", "/pub/usage/Foo Ingot", std::chrono::milliseconds(300)));
    auto card = service_.open(entity("Foo Ingot", "Material"));
    ASSERT_TRUE(wait_loaded(*card));
    const auto& ids = card->tab_ids();
    // Opening the tab is what starts the usage request, so it has to come before navigate_to.
    card->switch_tab(
        static_cast<int>(std::find(ids.begin(), ids.end(), overlay::item_card::TAB_USAGE) - ids.begin()));
    card->navigate_to(entity("Foo Pill", "Consumable"));
    // Proves that the request for the entity left really went out; otherwise the test would pass
    // with no late reply to drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.requests_to("/pub/usage/Foo Ingot") == 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    QTest::qWait(0);
    // A change of entity goes back to tab 0, so usage was not asked for the pill. Its page must
    // still show the loading text; anything else would have come from the ingot's reply.
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_USAGE)), "Loading usage data...");
}

TEST_F(ItemOverlayCardTest, AnEmptyAcquisitionKeepsItsPlaceholderAndTheNextVisitAsksAgain) {
    auto card = service_.open(entity("Bare Stick", "Weapon"));
    ASSERT_TRUE(wait_loaded(*card));
    const auto& ids = card->tab_ids();
    const int acquisition = static_cast<int>(
        std::find(ids.begin(), ids.end(), overlay::item_card::TAB_ACQUISITION) - ids.begin());
    card->switch_tab(acquisition);
    // The count shows that the request was made, the next wait that its fetch ended, and the turn
    // of the event loop that the empty answer was handled. Only then does the placeholder say
    // anything about that answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.requests_to("/pub/acquisition") == 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    QTest::qWait(0);
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_ACQUISITION)),
              "Loading item data...");
    // The client keeps answers for a while; the card asks it again all the same.
    service_.data_client->expire_cache();
    card->switch_tab(0);
    card->switch_tab(acquisition);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service_.requests_to("/pub/acquisition") == 2; }, kWaitMs));
}

TEST_F(ItemOverlayCardTest, AFailedUsageFetchSaysSoAndRetries) {
    service_.fake.add_fault(fake::Fault::reply("GET", "/pub/usage/*", 503, nullptr));
    auto card = service_.open(entity("Foo Ingot", "Material"));
    ASSERT_TRUE(wait_loaded(*card));
    const auto& ids = card->tab_ids();
    card->switch_tab(
        static_cast<int>(std::find(ids.begin(), ids.end(), overlay::item_card::TAB_USAGE) - ids.begin()));
    // Looks the page up anew on each call, since a failure and a retry each put another widget in
    // its place and a kept pointer could dangle.
    const auto notice = [&] {
        return qobject_cast<ui::LoadFailureNotice*>(page_content(*card, overlay::item_card::TAB_USAGE));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() != nullptr; }, kWaitMs));
    EXPECT_EQ(notice()->message(), "Failed to load: 503 Service Unavailable");
    notice()->retry_button()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* usage = page_content(*card, overlay::item_card::TAB_USAGE);
            // The notice is already gone while the retry is loading, so the second half is needed
            // to wait for the outcome itself.
            return notice() == nullptr && placeholder_of(usage) != "Loading usage data...";
        },
        kWaitMs));
    // The failed request and the one from the button, with no retries in between.
    EXPECT_EQ(service_.requests_to("/pub/usage/Foo Ingot"), 2u);
}

TEST_F(ItemOverlayCardTest, TheExchangeAddressNeedsARecordAnOffsetAndAWebBase) {
    auto card = service_.open(entity("Long Blade", "Weapon"));
    // The three needs are tried in turn on one card: before the record there is no address, with
    // it there is one, and clearing the web base takes it away again. The last step works without
    // a reload, so the base is read at the time of the call.
    EXPECT_FALSE(card->get_exchange_url());
    ASSERT_TRUE(wait_loaded(*card));
    // The listing number is an offset plus the record's Id: 2000000 + 101 gives 2000101.
    EXPECT_EQ(card->get_exchange_url(), service_.fake.site_base() + "/market/exchange/listings/2000101");
    service_.config.set_vardant_base_url("");
    EXPECT_FALSE(card->get_exchange_url());
}

// The card's record fetch: a stale cache, a name the service lacks, and each
// fault of the service, which ends in a failure the user can retry.
class ItemOverlayRecordTest : public ItemOverlayCardTest {
protected:
    // Null when the page is a placeholder or real content. That is how these tests tell a failure
    // the user can retry from a plain "not found".
    ui::LoadFailureNotice* notice_of(const DetailOverlayWidget& card) {
        return qobject_cast<ui::LoadFailureNotice*>(page_content(card, overlay::item_card::TAB_DETAILS));
    }
    // Reads the message from whichever widget is on the page, so a wait can poll one string and a
    // failed check can print what the card showed instead.
    QString details_text(const DetailOverlayWidget& card) {
        if (auto* notice = notice_of(card)) return notice->message();
        return placeholder_of(page_content(card, overlay::item_card::TAB_DETAILS));
    }
};

TEST_F(ItemOverlayRecordTest, ACachedListWithoutTheNameIsFetchedAgainOnce) {
    // Written against other data, and fresh.
    write_file(service_.cache.path() / api::cache_file_name("/weapons"),
               R"([{"Name": "Other Blade", "Type": "Weapon"}])");
    // The cache file has to be in place before this, because the card starts its fetch on opening.
    auto card = service_.open(entity("Long Blade", "Weapon"));
    ASSERT_TRUE(wait_loaded(*card));
    EXPECT_EQ((*card->full_record())["Name"], "Long Blade");
    // No request would mean the cached list was taken as the final word; two would mean the card
    // went on asking after the name was found.
    EXPECT_EQ(service_.requests_to("/pub/weapons"), 1u);
}

TEST_F(ItemOverlayRecordTest, ANameTheServiceLacksEndsInNotFound) {
    auto card = service_.open(entity("No Such Blade", "Weapon"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return details_text(*card) == overlay::item_card::ENTITY_NOT_FOUND; },
                                kWaitMs));
    // The service answered, so this is not a load failure: the text is a plain placeholder with no
    // retry button.
    EXPECT_EQ(notice_of(*card), nullptr);
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_TIERS)),
              overlay::item_card::ENTITY_NOT_FOUND);
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_DESCRIPTION)), "No description");
    // Fetched once, then asked once more in case the first answer was a stale copy.
    EXPECT_EQ(service_.requests_to("/pub/weapons"), 2u);
}

TEST_F(ItemOverlayRecordTest, EachFaultEndsInAFailureThatRetries) {
    // The client is replaced before a card is opened, and keeps its cache in a folder of its own.
    service_.data_client = impatient_data_client(service_.config, service_.cache.path() / "faults");
    for (const auto& c : fake::page_fault_cases("GET", "/pub/weapons")) {
        SCOPED_TRACE(c.name);
        service_.fake.clear_faults();
        service_.fake.release_delayed();
        // The retry of the case before left a good list in the cache. It would answer the next
        // card, and the fault under test would never be reached.
        service_.data_client->invalidate_cache();
        service_.fake.add_fault(c.fault);
        auto card = service_.open(entity("Long Blade", "Weapon"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice_of(*card) != nullptr; }, kWaitMs))
            << details_text(*card).toStdString();
        // Compares the start only, so a fault's message may carry more detail after the expected
        // words. The text found is printed if they differ.
        EXPECT_TRUE(
            details_text(*card).startsWith(QString::fromStdString("Failed to load Long Blade: " + c.shown)))
            << details_text(*card).toStdString();
        // The fault must be gone before the button is pressed, or the retry could run into it
        // again and the record would not load.
        service_.fake.clear_faults();
        service_.fake.release_delayed();
        notice_of(*card)->retry_button()->click();
        ASSERT_TRUE(wait_loaded(*card));
        EXPECT_EQ((*card->full_record())["Name"], "Long Blade");
        // The card dies at the end of this pass and the next one changes the faults, so no fetch
        // may still be running by then.
        ASSERT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    }
}

TEST_F(ItemOverlayCardTest, FetchesRunOnNamedThreads) {
    // 400 ms keeps each fetch thread alive long enough for the polling below to catch its name.
    for (const char* path : {"/pub/weapons", "/pub/acquisition", "/pub/usage/Long Blade"})
        service_.fake.add_fault(fake::Fault::delayed("GET", path, std::chrono::milliseconds(400)));
    auto card = service_.open(entity("Long Blade", "Weapon"));
    // Names are gathered over many looks, so a thread that has ended still counts and the two tab
    // fetches need not be alive in the same look.
    std::set<std::string> seen;
    auto look = [&] {
        for (const auto& t : active_threads())
            if (t.alive) seen.insert(t.name);
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            look();
            return seen.count("detail-overlay-fetch") == 1;
        },
        kWaitMs));
    ASSERT_TRUE(wait_loaded(*card));
    // For this weapon tab 2 is acquisition and tab 3 is usage, after details and tiers. Opening
    // each one starts its fetch.
    card->switch_tab(2);
    card->switch_tab(3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            look();
            return seen.count("detail-overlay-acq") == 1 && seen.count("detail-overlay-usage") == 1;
        },
        kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
}

}  // namespace
}  // namespace vardant::test

namespace vardant::test {
namespace {

class ItemOverlayMapTest : public ItemOverlayCardTest {
protected:
    int map_tab(const overlay::item_card::DetailOverlayWidget& card) {
        const auto& ids = card.tab_ids();
        return static_cast<int>(std::find(ids.begin(), ids.end(), overlay::item_card::TAB_MAP) - ids.begin());
    }
};

TEST_F(ItemOverlayMapTest, ACachedPictureOpensWithoutARequestAndSelectsTheLocation) {
    std::filesystem::create_directories(service_.cache.path() / "maps");
    // The file goes in the "maps" folder under the name the service uses for it, which is where
    // the card looks before it downloads.
    std::filesystem::copy_file(fixture_path("itemoverlay/service/maps/calypso.jpg"),
                               service_.cache.path() / "maps" / "calypso.jpg");
    auto card = service_.open(entity("Port Atlantis", "Location"));
    // The canvas exists before it can be used and stays hidden until its picture is there, so both
    // conditions are needed, and the null check must come first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return card->map_canvas() != nullptr && !card->map_canvas()->isHidden(); }, kWaitMs));
    EXPECT_EQ(card->map_canvas()->selected_id(), 1001);
    EXPECT_EQ(service_.requests_to("/calypso.jpg"), 0u);
    // The planet list is still asked for: a cached picture saves the download of the image, not
    // the list that names it.
    EXPECT_EQ(service_.requests_to("/pub/planets"), 1u);
}

TEST_F(ItemOverlayMapTest, AMapThatCannotLoadSaysWhy) {
    struct Case {
        const char* name;
        fake::Fault fault;
        const char* shown;
    };
    // A map takes two fetches, the planet list and then the picture. Each row breaks one of them,
    // and both end in the same form of message with the status that was returned.
    const Case cases[] = {
        {"planet list", fake::Fault::reply("GET", "/pub/planets", 503, nullptr),
         "Failed to load map: 503 Service Unavailable"},
        {"picture", fake::Fault::reply_text("GET", "/calypso.jpg", 404, "gone"),
         "Failed to load map: 404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case could reuse answers the client kept from the first. The
        // picture needs no such step, as neither case gets as far as storing it.
        service_.data_client->invalidate_cache();
        service_.fake.clear_faults();
        service_.fake.add_fault(c.fault);
        auto card = service_.open(entity("Free Teleporter", "Location"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return placeholder_of(page_content(*card, overlay::item_card::TAB_MAP)) == c.shown; },
            kWaitMs))
            << placeholder_of(page_content(*card, overlay::item_card::TAB_MAP)).toStdString();
        // After a failure the canvas is still there but hidden, and the page's text gives the
        // reason in its place.
        EXPECT_TRUE(card->map_canvas()->isHidden());
        ASSERT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    }
}

TEST_F(ItemOverlayMapTest, APictureIsDownloadedOnce) {
    auto card = service_.open(entity("Free Teleporter", "Location"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return card->map_canvas() != nullptr && !card->map_canvas()->isHidden(); }, kWaitMs));
    EXPECT_EQ(service_.requests_to("/calypso.jpg"), 1u);
    // The download is stored in the same place from which a cached picture is opened, so a later
    // card can do without the request.
    EXPECT_TRUE(std::filesystem::exists(service_.cache.path() / "maps" / "calypso.jpg"));
}

TEST_F(ItemOverlayMapTest, AClickOnALocationNavigatesTheCard) {
    auto card = service_.open(entity("Free Teleporter", "Location"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return card->map_canvas() != nullptr && !card->map_canvas()->isHidden(); }, kWaitMs));
    // A location without a name cannot be navigated to, so this click must be ignored. If it were
    // followed, the history would hold three entries at the end instead of two.
    emit card->map_canvas()->location_clicked(Json{{"Id", 1}, {"Name", ""}});
    emit card->map_canvas()->location_clicked(Json{{"Id", 1003}, {"Name", "Camp Icarus"}});
    // Waited for rather than checked at once, so the navigation may happen on a later turn of the
    // event loop.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ref_name(card->current_reference()) == "Camp Icarus"; }, kWaitMs));
    EXPECT_EQ(ref_type(card->current_reference()), "Location");
    EXPECT_EQ(card->history().size(), 2u);
}

TEST_F(ItemOverlayMapTest, WithoutAPlanetThereIsNoMapAndALateReplyIsDropped) {
    auto lost = service_.open(entity("Lost Place", "Location"));
    // The record itself loads; it is the missing planet that leaves the map tab with a text of its
    // own.
    ASSERT_TRUE(wait_loaded(*lost));
    EXPECT_EQ(placeholder_of(page_content(*lost, overlay::item_card::TAB_MAP)), "No planet data");

    // The 300 ms leave time to move the card on while the planet list is still under way.
    service_.fake.add_fault(fake::Fault::delayed("GET", "/pub/planets", std::chrono::milliseconds(300)));
    auto card = service_.open(entity("Foo Estate", "Location"));
    ASSERT_TRUE(wait_loaded(*card));
    // The canvas is made once the record is known, before the planet list arrives, so there is
    // something for navigate_to to take away.
    ASSERT_NE(card->map_canvas(), nullptr);
    card->navigate_to(entity("Foo", "Shop"));
    EXPECT_EQ(card->map_canvas(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(card_fetches_done, kWaitMs));
    // Gives a planet reply still queued for this thread its chance to act, so the null canvas
    // below shows that it was dropped.
    QTest::qWait(0);
    EXPECT_EQ(card->map_canvas(), nullptr);
    // A Shop loads no record, so its details page stays at this text; a late reply that still
    // wrote to the card would put something else on screen.
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_DETAILS)), "Loading...");
}

}  // namespace
}  // namespace vardant::test
