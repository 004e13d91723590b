// The profile card's list tabs and its globals tab.
#include <gtest/gtest.h>

#include "client/overlay/community/community_palette.h"
#include "tests/overlay/community_card_rig.h"

namespace vardant::overlay::community {
namespace {

using test::kCardDeadline;

// Checks the list tabs and the globals tab of a profile card against the fake server, with opened
// links recorded by the rig. A test loads a card by name, finds a page through its tab's tooltip,
// and compares the texts, links and looks it finds there. Tooltips and pages share one order, so a
// position in one is an index into the other. Globals are fetched only when their tab is first
// shown, so those tests count requests and control when the answer arrives.
class ProfileTabsTest : public ::testing::Test {
protected:
    // The caller gives the number of tabs expected for that user, 7 for Jane and 3 for Kim. The
    // card belongs to the test body, so it is destroyed before the rig it depends on.
    std::unique_ptr<ProfileOverlayWidget> loaded(const std::string& name, size_t tabs) {
        auto card = rig.profile(name);
        EXPECT_TRUE(test::wait_loaded(*card, tabs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
        return card;
    }
    // Gives null when no tab has that tooltip.
    QWidget* page(const ProfileOverlayWidget& card, const char* tooltip) {
        const auto tips = test::tooltips(card);
        const auto it = std::find(tips.begin(), tips.end(), tooltip);
        return it == tips.end() ? nullptr : card.content_stack()->widget(static_cast<int>(it - tips.begin()));
    }
    // A missing tooltip gives the number of tabs, not -1: with seven tabs that is 7, one past the
    // last valid index.
    int index_of(const ProfileOverlayWidget& card, const char* tooltip) {
        const auto tips = test::tooltips(card);
        return static_cast<int>(std::find(tips.begin(), tips.end(), tooltip) - tips.begin());
    }
    test::CommunityCardRig rig;
};

TEST_F(ProfileTabsTest, ServicesShopsAndRentalsLinkToTheSite) {
    auto card = loaded("Jane Doe", 7);
    const std::string base = rig.fake.site_base();
    const auto services = test::texts_of(page(*card, "Services"));
    // The full list is compared, so the order of the rows and the absence of other texts are
    // checked as well.
    EXPECT_EQ(services, (std::vector<std::string>{"SERVICES", "Healing", "Heals", "Buffs", "Taxi", "Rides"}));
    // The row links act on the pressed signal, so the test emits that directly instead of sending
    // a mouse click.
    emit test::button_with_text(page(*card, "Services"), "Buffs")->pressed();
    EXPECT_EQ(rig.opener.opened().back(), base + "/services/13");

    QWidget* shops = page(*card, "Shops");
    EXPECT_TRUE(test::has_text(shops, "Jane's Shop"));
    EXPECT_TRUE(test::has_text(shops, "Calypso"));
    EXPECT_TRUE(test::has_text(shops, "Unknown"));
    emit test::button_with_text(shops, "Jane's Shop")->pressed();
    EXPECT_EQ(rig.opener.opened().back(), base + "/market/shops/21");

    QWidget* rentals = page(*card, "Rentals");
    EXPECT_TRUE(test::has_text(rentals, "1.50 PED/day"));
    // A price of nothing is still written out with two decimals.
    EXPECT_TRUE(test::has_text(rentals, "0.00 PED/day"));
    emit test::button_with_text(rentals, "Free bike")->pressed();
    EXPECT_EQ(rig.opener.opened().back(), base + "/services/rentals/32");
}

TEST_F(ProfileTabsTest, OrdersSplitBySideWithStatesAndLinks) {
    auto card = loaded("Jane Doe", 7);
    QWidget* orders = page(*card, "Exchange Orders");
    // The number in each heading counts the orders of that side alone.
    ASSERT_NE(test::button_with_text(orders, "Sell Orders (2)"), nullptr);
    ASSERT_NE(test::button_with_text(orders, "Buy Orders (1)"), nullptr);
    // The page holds its own inner stack, with the sell side at index 0 and the buy side at index
    // 1.
    auto* sides = orders->findChild<QStackedWidget*>();
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->currentIndex(), 0);

    // The labels are told apart by object name and gathered in the order of the rows, so each list
    // reads from top to bottom.
    std::vector<std::string> amounts, states, subs;
    for (auto* label : sides->widget(0)->findChildren<QLabel*>()) {
        if (label->objectName() == "orderAmount") amounts.push_back(label->text().toStdString());
        if (label->objectName() == "orderState") states.push_back(label->text().toStdString());
        if (label->objectName() == "orderSubText") subs.push_back(label->text().toStdString());
    }
    // The second order shows its percentage without a count in front of it.
    EXPECT_EQ(amounts, (std::vector<std::string>{"x3  105%", "100%"}));
    EXPECT_EQ(states, (std::vector<std::string>{"Stale", "Expired"}));
    // Two orders give a single line of this kind. The escaped bytes are a middle dot in UTF-8.
    EXPECT_EQ(subs, (std::vector<std::string>{"Weapon Amplifier \xC2\xB7 Calypso"}));
    auto* rifle = test::button_with_text(sides->widget(0), "Sample Rifle");
    ASSERT_NE(rifle, nullptr);
    emit rifle->pressed();
    // The type becomes a path part in lower case with a hyphen, followed by the item's id.
    EXPECT_EQ(rig.opener.opened().back(), rig.fake.site_base() + "/market/exchange/weapon-amplifier/2001");
    // Without a type the name is no link.
    EXPECT_EQ(test::button_with_text(sides->widget(0), "Lysterium Ingot"), nullptr);
    // The name still has to be shown, as plain text.
    EXPECT_TRUE(test::has_text(sides->widget(0), "Lysterium Ingot"));
    EXPECT_TRUE(test::has_text(sides->widget(1), "120.5%"));

    // Only buy orders: the buy side opens, the sell side says so.
    auto kim = loaded("Kim Trader", 3);
    QWidget* kim_orders = page(*kim, "Exchange Orders");
    auto* kim_sides = kim_orders->findChild<QStackedWidget*>();
    // With no sell orders the page opens on index 1, where Jane's opened on 0.
    EXPECT_EQ(kim_sides->currentIndex(), 1);
    EXPECT_TRUE(test::has_text(kim_sides->widget(0), "No orders"));
    EXPECT_TRUE(test::has_text(kim_sides->widget(1), "x2  110%"));
}

TEST_F(ProfileTabsTest, GlobalsLoadOnceWhenTheTabIsFirstShown) {
    auto card = loaded("Jane Doe", 7);
    const int globals = index_of(*card, "Globals");
    // Loading the card must not fetch the globals by itself.
    EXPECT_TRUE(rig.fake.requests_to("GET", "/api/globals/player/Jane~Doe").empty());
    card->tab_buttons()[static_cast<size_t>(globals)]->click();
    // The second click follows at once, with no event loop turn between them, so the first answer
    // cannot have been handled yet. It must not start a second request.
    card->tab_buttons()[static_cast<size_t>(globals)]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->globals_fetched(); }, kCardDeadline));
    // Leaving and coming back after the answer must not ask again either.
    card->switch_tab(0);
    card->switch_tab(globals);
    EXPECT_EQ(rig.fake.requests_to("GET", "/api/globals/player/Jane~Doe").size(), 1u);
    // The page is looked up after the answer, because the loaded content has to stand at the same
    // index as before.
    QWidget* content = card->content_stack()->widget(globals);
    EXPECT_EQ(card->content_stack()->currentWidget(), content);
    const auto texts = test::texts_of(content);
    for (const char* expected : {"SUMMARY", "12", "2", "1,500 PED", "8", "3", "1", "TOP HUNTING", "Atrox",
                                 "4 kills \xC2\xB7 600 PED", "TOP MINING", "View All Globals"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    EXPECT_FALSE(test::has_text(content, "TOP CRAFTING"));
    EXPECT_FALSE(test::has_text(content, "Snablesnot"));  // the sixth target
    EXPECT_EQ(test::tooltips(*card).back(), "Settings");  // still after the globals page
    // Seven pages before and after: the loaded page takes the place of the earlier one instead of
    // being added.
    EXPECT_EQ(card->content_stack()->count(), 7);
    test::button_with_text(content, "View All Globals")->click();
    EXPECT_EQ(rig.opener.opened().back(), rig.fake.site_base() + "/globals/player/Jane~Doe");
}

TEST_F(ProfileTabsTest, MissingGlobalsSayNoneAndAreNotAskedAgain) {
    auto card = loaded("Kim Trader", 3);
    // Kim has three tabs, and globals are at index 2.
    card->switch_tab(2);
    // The flag turns true even though there is nothing to show, which is what keeps the later
    // visits from asking again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->globals_fetched(); }, kCardDeadline));
    EXPECT_TRUE(test::has_text(card->content_stack()->widget(2), "No globals recorded"));
    card->switch_tab(0);
    card->switch_tab(2);
    EXPECT_EQ(rig.fake.requests_to("GET", "/api/globals/player/Kim~Trader").size(), 1u);
}

TEST_F(ProfileTabsTest, GlobalsArrivingBehindAnotherTabStayBehind) {
    // Set before the card is loaded, so that it is in place when the request comes. The test
    // releases the answer itself and does not sit out the thirty seconds.
    rig.fake.add_fault(fake::Fault::delayed("GET", "/api/globals/player/Jane~Doe", std::chrono::seconds(30)));
    auto card = loaded("Jane Doe", 7);
    const int globals = index_of(*card, "Globals");
    card->switch_tab(globals);
    // Leaving the tab only counts once the request is on its way; otherwise the test would not
    // cover an answer that arrives behind another tab.
    ASSERT_TRUE(rig.fake.wait_for_requests("GET", "/api/globals/player/Jane~Doe"));
    card->switch_tab(0);
    rig.fake.release_delayed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->globals_fetched(); }, kCardDeadline));
    // Putting the loaded page into the stack must not change which page is current.
    EXPECT_EQ(card->content_stack()->currentIndex(), 0);
    EXPECT_TRUE(test::has_text(card->content_stack()->widget(globals), "SUMMARY"));
}

// The pages take their looks from the page stack and are laid out when first
// shown: a tab first opened once the card is up fills the stack, its rows in
// their looks.
TEST_F(ProfileTabsTest, ATabFirstOpenedLaterFillsTheCardWithItsRowsInTheirLooks) {
    auto card = loaded("Jane Doe", 7);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    const int shops = index_of(*card, "Shops");
    // If the shops tab were already open, the switch below would not be a first opening.
    ASSERT_NE(card->current_tab(), shops);
    card->switch_tab(shops);
    QWidget* page = card->content_stack()->currentWidget();
    // The local variable hides the fixture's method of the same name, hence the explicit this.
    ASSERT_EQ(page, this->page(*card, "Shops"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page->geometry() == card->content_stack()->rect(); }, kCardDeadline));

    auto* link = test::button_with_text(page, "Jane's Shop");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->font().pixelSize(), 12);
    EXPECT_EQ(link->palette().color(QPalette::ButtonText), QColor(ACCENT));
    // The link must stretch across its row: one as narrow as its text could pass the font and
    // colour checks but would fail here.
    EXPECT_GT(link->width(), page->width() / 2);
    const auto labels = page->findChildren<QLabel*>();
    const auto planet = std::find_if(labels.begin(), labels.end(),
                                     [](const QLabel* label) { return label->text() == "Calypso"; });
    ASSERT_NE(planet, labels.end());
    EXPECT_EQ((*planet)->font().pixelSize(), 11);
    EXPECT_EQ((*planet)->palette().color(QPalette::WindowText), QColor(TEXT_DIM));
    EXPECT_TRUE((*planet)->isVisible());
}

}  // namespace
}  // namespace vardant::overlay::community
