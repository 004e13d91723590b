// The hunt page's loot tables with the markup resolver: the inventory source,
// custom markups through the markup dialog (answered by the scripted port),
// and the loot menu's two actions.
#include <QAction>
#include <QMenu>

#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/hunt/hunt_page_fixture.h"
#include "tests/loadout/loadout_test_support.h"

namespace vardant::test {
namespace {

// The constructor does the whole setup: a fake service stands in for the site, the resolver fills
// its exchange and inventory markups from it, and the page gets that resolver and hears one kill.
// Each test thus begins with one loot row that is already priced. The tests then change the markup
// and check that the tables and cards follow.
class HuntPageLoot : public HuntPageTest {
protected:
    HuntPageLoot() : fake(fake::FakeServiceOptions{fixtures_dir() / "hunt" / "service"}) {
        // The service must be running before its address goes into the config, and the token must
        // be known to it before the first request.
        fake.start();
        fake.add_token(kTestToken);
        config.set_vardant_base_url(fake.site_base());
        client = std::make_shared<api::VardantClient>(config, tokens);
        hunt::MarkupResolverOptions options;
        options.script_path = fixture_path("hunt/common/itemTypes.js");
        options.engine_options = engine_options();
        // The resolver reads the same clock as the page, so moving it moves both.
        options.clock = &clock();
        resolver =
            std::make_shared<hunt::MarkupResolver>(shell->services().database(), client, nullptr, options);
        // Both caches are filled before the page is made, so the first loot row is already priced
        // from them. EXPECT is used because ASSERT returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(resolver->refresh_exchange_cache());
        EXPECT_TRUE(resolver->refresh_inventory_markups());
        make_page(resolver);
        std::ifstream in(fixture_path("hunt/payloads/one_kill.jsonl"));
        std::string line;
        for (bool first = true; std::getline(in, line); first = false) {
            publish(Json::parse(line));
            // Noon for the session start and 20 seconds later for the rest, as in the live tests.
            if (first) clock().set_utc(at_noon_plus(20));
        }
    }
    // Runs before the members are destroyed, so the service has stopped before the client and the
    // resolver go.
    ~HuntPageLoot() override { fake.stop(); }

    // Checks both loot tables, since a markup change must reach the hunt and the session alike.
    // Without a colour the cells may have any except the blue that marks a custom markup.
    void expect_row(const QStringList& cells, const QColor& color = QColor()) {
        for (auto* table : {page->hunt_loot_table_, page->session_loot_table_}) {
            ASSERT_EQ(table->rowCount(), 1);
            EXPECT_EQ(row_texts(table, 0), cells);
            for (int c = 0; c < table->columnCount(); ++c) {
                const QColor shown = table->item(0, c)->foreground().color();
                if (color.isValid())
                    EXPECT_EQ(shown, color) << c;
                else
                    EXPECT_NE(shown, QColor("#4FC3F7")) << c;
            }
        }
    }

    // The first row's two menu actions.
    std::vector<QAction*> menu_actions(QMenu& menu) {
        auto* table = page->hunt_loot_table_;
        // The menu is asked for by position, so the point is taken from the middle of the first
        // row.
        const QPoint inside = table->visualItemRect(table->item(0, 0)).center();
        return page->loot_menu_actions(table, inside, &menu);
    }

    fake::FakeService fake;
    AppConfig config;
    FixedTokenSource tokens;
    std::shared_ptr<api::VardantClient> client;
    std::shared_ptr<hunt::MarkupResolver> resolver;
};

TEST_F(HuntPageLoot, InventoryThenCustomThenInventoryAgain) {
    // The inventory markup is 110%: 1.20 x 1.10 = 1.32, and over the cost of 0.12 that is a return
    // of 1100.0%.
    expect_row({"Animal Oil Residue", "120", "1.20", "1.32", "Inventory"});
    EXPECT_EQ(hunt_card("MU Return"), "1100.0%");

    QMenu menu;
    const auto actions = menu_actions(menu);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->text(), "Set Custom Markup...");
    EXPECT_EQ(actions[1]->text(), "Remove Custom Markup");

    // An empty answer stands for a cancelled dialog, which must leave the markup as it was.
    dialogs.queue_number(std::nullopt);  // cancel
    actions[0]->trigger();
    expect_row({"Animal Oil Residue", "120", "1.20", "1.32", "Inventory"});
    dialogs.queue_number(150.0);
    actions[0]->trigger();
    // 1.20 x 150% = 1.80, and 1.80 / 0.12 gives the 1500.0% below.
    expect_row({"Animal Oil Residue", "120", "1.20", "1.80", "Custom"}, QColor("#4FC3F7"));
    EXPECT_EQ(hunt_card("MU Return"), "1500.0%");
    EXPECT_EQ(hunt_card("Loot (MU)"), "1.80");
    ASSERT_EQ(dialogs.number_calls().size(), 2u);
    // The second dialog still offers 110.0, the markup in force, which shows that the cancelled
    // one stored nothing. The other numbers are the minimum, the maximum and the decimals.
    EXPECT_EQ(dialogs.number_calls()[1],
              (NumberCall{"Set Custom Markup", "Markup for 'Animal Oil Residue' (%, min 100):", 110.0, 100.0,
                          10000000.0, 2}));

    // Removing the custom value falls back to the inventory markup, not to the default.
    actions[1]->trigger();
    expect_row({"Animal Oil Residue", "120", "1.20", "1.32", "Inventory"});
    EXPECT_EQ(hunt_card("MU Return"), "1100.0%");
}

TEST_F(HuntPageLoot, AnAbsoluteMarkupAsksForPed) {
    // The stored kind decides how the dialog asks: an absolute markup gets a PED prompt with a
    // minimum of 0 and starts at the stored 0.5.
    resolver->set_custom_markup("Animal Oil Residue", 0.5, "absolute");
    dialogs.queue_number(1.0);
    page->show_set_markup_dialog(QStringLiteral("Animal Oil Residue"));
    ASSERT_EQ(dialogs.number_calls().size(), 1u);
    EXPECT_EQ(dialogs.number_calls()[0],
              (NumberCall{"Set Custom Markup", "Markup for 'Animal Oil Residue' (+PED, min 0):", 0.5, 0.0,
                          10000000.0, 2}));
    // The markup is added once to the row and not for each of its 120 units: 1.20 + 1.0 = 2.20.
    expect_row({"Animal Oil Residue", "120", "1.20", "2.20", "Custom"}, QColor("#4FC3F7"));
}

TEST_F(HuntPageLoot, NoMenuBelowTheRows) {
    QMenu menu;
    auto* table = page->hunt_loot_table_;
    // A point 40 pixels under the only row hits no item, so there is nothing a markup could apply
    // to.
    const QPoint below(5, table->visualItemRect(table->item(0, 0)).bottom() + 40);
    EXPECT_TRUE(page->loot_menu_actions(table, below, &menu).empty());
}

}  // namespace
}  // namespace vardant::test
