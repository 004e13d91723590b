// The order and quick-trade dialogs on the real exchange store against the
// fake service: form rows per item kind, price proposals and previews, the
// bodies sent, and how a failure is shown.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>
#include <string>

#include "client/exchange/exchange_store.h"
#include "client/ui/pages/exchange/exchange_order_dialog.h"
#include "client/ui/pages/exchange/exchange_quick_trade_dialog.h"
#include "tests/exchange/exchange_service_test.h"

namespace vardant::ui {
namespace {

using fake::Fault;

const std::string kOrders = "/api/market/exchange/orders";
const std::string kTrades = "/api/market/trade-requests";

using test::kLysterium;
using test::kRifle;
constexpr int64_t kHideArmor = 3000202;
constexpr int64_t kGhostSet = 13000203;
constexpr int64_t kPlate = 5500204;
constexpr int64_t kFennec = 11000501;
constexpr int64_t kBlueprint = 6000401;

// Gives the dialogs a real store with the fixtures' catalogue loaded, and helpers that fetch
// books, open dialogs and read back what the fake service received.
class ExchangeDialogsTest : public test::ExchangeServiceTest {
protected:
    ExchangeDialogsTest() {
        store_ = std::make_unique<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        // The spy exists before the load starts, so the signal cannot slip past it.
        QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
        store_->load_items();
        EXPECT_TRUE(loaded.wait(test::kWaitMs));
    }

    // Returns a copy of the catalogue record; at() throws for an id that is not in the catalogue,
    // which fails the test.
    Json slim(int64_t id) const { return *store_->item_lookup().at(id); }

    const exchange::OrderBook& book(int64_t id) {
        // Loads the book on first use; later calls return the one the store holds.
        if (!store_->get_item_orders(id)) {
            QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::item_orders_changed);
            store_->load_item_orders(id);
            // Waits for this item's book itself and runs the event loop meanwhile, so a signal for
            // another item does not end the wait early.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return store_->get_item_orders(id) != nullptr; }, test::kWaitMs));
        }
        return *store_->get_item_orders(id);
    }

    // The order with this id from the item's book.
    Json book_order(int64_t item_id, int64_t order_id) {
        const auto& orders = book(item_id);
        for (const Json* side : {&orders.sell, &orders.buy})
            for (const Json& order : *side)
                if (order["id"] == order_id) return order;
        // An ASSERT needs a void function, so the failure is recorded and null returned, and the
        // test goes on as failed.
        ADD_FAILURE() << "no order " << order_id;
        return nullptr;
    }

    // Without an order the dialog creates one; with an order it edits that one.
    std::unique_ptr<OrderDialog> order_dialog(int64_t item_id, const char* side, Json order = nullptr) {
        return std::make_unique<OrderDialog>(
            OrderDialogArgs{slim(item_id), side, std::move(order), store_.get(), nullptr});
    }

    std::unique_ptr<QuickTradeDialog> quick(int64_t item_id, int64_t order_id) {
        Json order = book_order(item_id, order_id);
        // The user takes the other side of the order: a SELL order is bought from and a BUY order
        // is sold to.
        const QString side = order["type"] == "SELL" ? "buy" : "sell";
        return std::make_unique<QuickTradeDialog>(
            QuickTradeDialogArgs{slim(item_id), std::move(order), side, store_.get(), nullptr});
    }

    // Shows the dialog and waits until the shown fields count.
    static void show(QWidget& dialog) {
        dialog.show();
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // show() still run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    Json last_body(const char* method, const std::string& path) const {
        const auto recorded = fake_.requests_to(method, path);
        // Null stands for "no such request". It dumps as "null", so a comparison with the expected
        // body fails with a readable message and back() is not called on an empty list.
        if (recorded.empty()) return nullptr;
        return Json::parse(recorded.back().body);
    }

    // A member of the derived class, so the store is gone before the base class's destructor
    // closes the client and stops the service.
    std::unique_ptr<exchange::ExchangeStore> store_;
};

TEST_F(ExchangeDialogsTest, FormRowsFollowTheItemKind) {
    struct Case {
        int64_t item;
        const char* side;
        bool quantity, gender, tier, qr_range, qr, current_tt, full_set, pet_level;
        bool percent;
    };
    // A blueprint shows how the side matters: a seller states one exact QR, a buyer picks a range.
    // The armour on sale as a set and the rifle have a tier, and the stackable ingot is the one
    // case with a quantity.
    const Case cases[] = {
        {kRifle, "SELL", false, false, true, false, false, true, false, false, true},
        {kLysterium, "SELL", true, false, false, false, false, false, false, false, true},
        {kHideArmor, "BUY", false, true, true, false, false, true, false, false, false},
        {kGhostSet, "SELL", false, false, true, false, false, true, false, false, false},
        {kPlate, "SELL", false, false, false, false, false, true, true, false, true},
        {kFennec, "SELL", false, false, false, false, false, true, false, true, false},
        {kBlueprint, "SELL", false, false, false, false, true, true, false, false, false},
        {kBlueprint, "BUY", false, false, false, true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.side);
        auto dialog = order_dialog(c.item, c.side);
        // A row the form does not need is not built at all, so its pointer is null. Code that uses
        // a field has to check for that first.
        EXPECT_EQ(dialog->quantity != nullptr, c.quantity);
        EXPECT_EQ(dialog->partial != nullptr, c.quantity);
        EXPECT_EQ(dialog->gender != nullptr, c.gender);
        EXPECT_EQ(dialog->tier != nullptr, c.tier);
        EXPECT_EQ(dialog->qr_range != nullptr, c.qr_range);
        EXPECT_EQ(dialog->qr != nullptr, c.qr);
        EXPECT_EQ(dialog->current_tt != nullptr, c.current_tt);
        EXPECT_EQ(dialog->full_set != nullptr, c.full_set);
        EXPECT_EQ(dialog->pet_level != nullptr, c.pet_level);
        // A percent markup includes the item's full value, so it cannot go below 100; an absolute
        // one is added on top and starts at 0.
        EXPECT_EQ(dialog->markup->suffix(), c.percent ? " %" : " PED");
        EXPECT_EQ(dialog->markup->minimum(), c.percent ? 100.0 : 0.0);
    }

    auto rifle = order_dialog(kRifle, "SELL");
    EXPECT_EQ(rifle->title_label->text(), "Create Order — SELL");
    EXPECT_EQ(rifle->item_label->text(), "Opalo Rifle (L) (Weapon) · MaxTT: 40.00 PED");
    // The upper limit of tir depends on the item: 4000 for this (L) rifle and 200 for the set
    // below.
    EXPECT_EQ(rifle->tir->maximum(), 4000);
    // The value starts at the item's MaxTT of 40.00, that of an unused item.
    EXPECT_EQ(rifle->current_tt->value(), 40.0);
    auto ghost_buy = order_dialog(kGhostSet, "BUY");
    EXPECT_EQ(ghost_buy->tir->maximum(), 200);

    auto hide = order_dialog(kHideArmor, "SELL");
    // The (F) in the item's name settles the gender, so the seller sees it but cannot change it.
    EXPECT_EQ(hide->gender->currentText(), "Female");
    EXPECT_FALSE(hide->gender->isEnabled());
    // Details are collected from shown fields, so the dialog must be visible before
    // collect_details() is called.
    show(*hide);
    hide->tier->setValue(2);
    // The tier that was set and the current value are sent. The fixed gender and the untouched tir
    // are left out.
    EXPECT_EQ(hide->collect_details(), (Json{{"Tier", 2}, {"CurrentTT", 30.0}}));

    auto plate = order_dialog(kPlate, "SELL");
    EXPECT_EQ(plate->full_set->text(), "Full set (7)");
}

TEST_F(ExchangeDialogsTest, ProposalsUndercutAndOutbidTheBestPrices) {
    // The books are loaded before the dialogs open, so the best prices are there from the start.
    book(kRifle);
    book(kLysterium);
    auto rifle = order_dialog(kRifle, "SELL");
    EXPECT_EQ(rifle->best_sell, 119.0);
    // isHidden() is asked because the dialog itself was never shown: isVisible() would be false
    // for its rows in either case.
    EXPECT_FALSE(rifle->suggestion_row->isHidden());
    rifle->on_undercut();
    // The expected prices fit a step of 2 percent of the part above 100: 119.0 has 19.0 above it,
    // 2 percent of that is 0.38, and 118.62 remains.
    EXPECT_DOUBLE_EQ(rifle->markup->value(), 118.62);
    rifle->on_match_best();
    EXPECT_DOUBLE_EQ(rifle->markup->value(), 119.0);

    auto lysterium = order_dialog(kLysterium, "SELL");
    lysterium->on_undercut();
    EXPECT_DOUBLE_EQ(lysterium->markup->value(), 102.21);

    struct Case {
        int64_t item;
        const char* side;
        double best;
        double expected;
    };
    // For percent markups the step again follows the part above 100: 115.0 rises by 0.30 and 150.0
    // by 1.00. At 100.01 that share would round to nothing, yet the proposal still drops by 0.01
    // to the lowest allowed markup. For absolute markups the step is 2 percent of the whole
    // amount: 3.0 falls by 0.06 to 2.94, and 2.5 rises by 0.05 to 2.55.
    const Case cases[] = {
        {kLysterium, "SELL", 100.01, 100.0}, {kRifle, "BUY", 115.0, 115.30},   {kRifle, "BUY", 150.0, 151.0},
        {kBlueprint, "SELL", 3.0, 2.94},     {kBlueprint, "SELL", 25.0, 24.5}, {kBlueprint, "BUY", 2.5, 2.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.side << " " << c.best);
        auto dialog = order_dialog(c.item, c.side);
        if (std::string(c.side) == "SELL") {
            // Setting the best price on the dialog replaces the one from the book, so the table
            // can try prices the fixtures do not have.
            dialog->best_sell = c.best;
            dialog->on_undercut();
        } else {
            dialog->best_buy = c.best;
            dialog->on_outbid();
        }
        EXPECT_DOUBLE_EQ(dialog->markup->value(), c.expected);
    }

    // A book with no buy orders offers nothing to outbid.
    auto plate = order_dialog(kPlate, "BUY");
    // Loaded after the dialog has opened, so the row must also stay hidden when the book arrives
    // later.
    book(kPlate);
    EXPECT_TRUE(plate->suggestion_row->isHidden());
}

TEST_F(ExchangeDialogsTest, PreviewCountsShownFieldsAndEveryPricedField) {
    auto rifle = order_dialog(kRifle, "SELL");
    rifle->markup->setValue(125.0);
    show(*rifle);
    // The full value of 40.00 at 125 percent is 50.00.
    EXPECT_EQ(rifle->price_label->text(), "Unit: 50.00 PED");
    rifle->current_tt->setValue(31.25);
    // 31.25 at 125 percent is 39.0625, shown with two decimals.
    EXPECT_EQ(rifle->price_label->text(), "Unit: 39.06 PED");

    auto lysterium = order_dialog(kLysterium, "SELL");
    show(*lysterium);
    lysterium->quantity->setValue(250);
    lysterium->markup->setValue(110.0);
    // The unit price keeps a third decimal, since 0.011 would otherwise show as 0.01 and not fit
    // the total: 250 times 0.011 is 2.75.
    EXPECT_EQ(lysterium->price_label->text(), "Unit: 0.011 PED · Total: 2.75 PED");
    lysterium->partial->setChecked(true);
    EXPECT_TRUE(lysterium->min_quantity->isEnabled());
    // Allowing partial trades proposes a minimum of 50 for a quantity of 250.
    EXPECT_EQ(lysterium->min_quantity->value(), 50);
    // The minimum may not exceed the quantity, so lowering the quantity to 40 pulls both the limit
    // and the chosen value of 50 down to 40.
    lysterium->quantity->setValue(40);
    EXPECT_EQ(lysterium->min_quantity->maximum(), 40);
    EXPECT_EQ(lysterium->min_quantity->value(), 40);

    auto sell_print = order_dialog(kBlueprint, "SELL");
    show(*sell_print);
    sell_print->qr->setValue(50);
    sell_print->markup->setValue(3.0);
    // The blueprint's value follows its QR, here 0.50 for 50, and the absolute markup of 3.00 is
    // added.
    EXPECT_EQ(sell_print->price_label->text(), "Unit: 3.50 PED");

    auto buy_print = order_dialog(kBlueprint, "BUY");
    show(*buy_print);
    buy_print->markup->setValue(3.0);
    buy_print->qr_range->setCurrentText("10-19");
    // A range has no single value to calculate with, so no price is shown. The choice "100" is one
    // exact QR, worth 1.00, which gives 4.00 with the markup.
    EXPECT_EQ(buy_print->price_label->text(), "");
    buy_print->qr_range->setCurrentText("100");
    EXPECT_EQ(buy_print->price_label->text(), "Unit: 4.00 PED");
}

TEST_F(ExchangeDialogsTest, CreateAndEditSendTheirBodies) {
    auto lysterium = order_dialog(kLysterium, "SELL");
    show(*lysterium);
    lysterium->quantity->setValue(250);
    lysterium->markup->setValue(110.0);
    lysterium->partial->setChecked(true);
    QSignalSpy submitted(lysterium.get(), &OrderDialog::order_submitted);
    lysterium->submit_button->click();
    // click() returns before the answer is handled, because the event loop has not run since. The
    // disabled button keeps a second click from sending the order twice.
    EXPECT_EQ(lysterium->submit_button->text(), "Submitting...");
    EXPECT_FALSE(lysterium->submit_button->isEnabled());
    ASSERT_TRUE(submitted.wait(test::kWaitMs));
    EXPECT_EQ(submitted.at(0).at(0).toBool(), true);
    EXPECT_EQ(submitted.at(0).at(1).toString(), "Success");
    // Compared as text, so the order of the members, the explicit nulls and the decimal form of
    // 110.0 count as well as the values.
    EXPECT_EQ(
        last_body("POST", kOrders).dump(),
        R"({"markup":110.0,"quantity":250,"planet":null,"details":null,"min_quantity":50,"type":"SELL","item_id":1000301})");
    // Success closes the dialog and gives the button its first text back, so the dialog can be
    // opened again.
    EXPECT_FALSE(lysterium->isVisible());
    EXPECT_EQ(lysterium->submit_button->text(), "Create");

    QSignalSpy mine(store_.get(), &exchange::ExchangeStore::my_orders_changed);
    store_->load_my_orders();
    ASSERT_TRUE(mine.wait(test::kWaitMs));
    // Stays null when order 7002 is not found; the dialog would then open for a new order and the
    // title check below would fail.
    Json edited;
    for (const Json& order : store_->my_orders().to_json())
        if (order["id"] == 7002) edited = order;
    auto edit = order_dialog(kLysterium, "BUY", edited);
    EXPECT_EQ(edit->title_label->text(), "Edit Order — BUY");
    EXPECT_EQ(edit->submit_button->text(), "Save");
    EXPECT_TRUE(edit->partial->isChecked());
    // The fields must show the order's own values here, not the proposals a new order starts with.
    EXPECT_EQ(edit->min_quantity->value(), 250);
    EXPECT_EQ(edit->quantity->value(), 2000);
    EXPECT_EQ(edit->planet->currentText(), "Calypso");
    QSignalSpy saved(edit.get(), &OrderDialog::order_submitted);
    edit->on_submit();
    ASSERT_TRUE(saved.wait(test::kWaitMs));
    // An edit names the order in the path and leaves out type and item_id, which cannot change.
    // The other members keep the order they have in a new order.
    EXPECT_EQ(last_body("PUT", kOrders + "/7002").dump(),
              R"({"markup":101.5,"quantity":2000,"planet":"Calypso","details":null,"min_quantity":250})");
}

TEST_F(ExchangeDialogsTest, EditingABlueprintBuyKeepsItsRange) {
    QSignalSpy mine(store_.get(), &exchange::ExchangeStore::my_orders_changed);
    store_->load_my_orders();
    ASSERT_TRUE(mine.wait(test::kWaitMs));
    Json edited;
    for (const Json& order : store_->my_orders().to_json())
        if (order["id"] == 7004) edited = order;
    auto edit = order_dialog(kBlueprint, "BUY", edited);
    // The stored range has to be selected again when the order is opened; otherwise saving an edit
    // of the price alone would send another range.
    EXPECT_EQ(edit->qr_range->currentText(), "50-59");
    // The dialog is not shown in this test, and the range is part of the details all the same.
    EXPECT_EQ(edit->order_body()["details"], (Json{{"QualityRating", "50-59"}}));
}

TEST_F(ExchangeDialogsTest, AFailedOrderShowsTheServiceTextPlainAndKeepsTheFields) {
    for (const std::string text : {"Markup too low", "<b>x</b>"}) {
        // Makes the service refuse the order with this text, and a new dialog is opened for it in
        // each pass.
        fake_.add_fault(Fault::reply("POST", kOrders, 400, Json{{"error", text}}));
        auto rifle = order_dialog(kRifle, "SELL");
        show(*rifle);
        rifle->markup->setValue(101.0);
        QSignalSpy submitted(rifle.get(), &OrderDialog::order_submitted);
        rifle->submit_button->click();
        ASSERT_TRUE(submitted.wait(test::kWaitMs));
        EXPECT_FALSE(submitted.at(0).at(0).toBool());
        EXPECT_EQ(submitted.at(0).at(1).toString().toStdString(), text);
        EXPECT_TRUE(rifle->isVisible());
        EXPECT_TRUE(rifle->error_label->isVisible());
        EXPECT_EQ(rifle->error_label->text().toStdString(), text);
        // With its default format a QLabel would take "<b>x</b>" for markup and show a bold x, so
        // text from the service needs the plain format.
        EXPECT_EQ(rifle->error_label->textFormat(), Qt::PlainText);
        // The entry stays and the button works again, so the user can correct the order and send
        // it once more.
        EXPECT_EQ(rifle->markup->value(), 101.0);
        EXPECT_TRUE(rifle->submit_button->isEnabled());
        EXPECT_EQ(rifle->submit_button->text(), "Create");
    }
}

TEST_F(ExchangeDialogsTest, QuickTradeLimitsAndPrices) {
    auto olga = quick(kLysterium, 9201);
    EXPECT_EQ(olga->title_label->text(), "Buy from Ore Olga");
    // Asserted, because the next lines dereference the pointer and items that do not stack have no
    // quantity field.
    ASSERT_NE(olga->quantity, nullptr);
    EXPECT_EQ(olga->quantity->minimum(), 1);
    EXPECT_EQ(olga->quantity->maximum(), 500);
    // The proposed quantity is the whole order.
    EXPECT_EQ(olga->quantity->value(), 500);
    EXPECT_EQ(olga->hint_label->text(), "min 1 · max 500");
    auto sam = quick(kLysterium, 9202);
    // This order sets a minimum of its own, and the field takes it as its lower limit in place of
    // 1.
    EXPECT_EQ(sam->quantity->minimum(), 100);
    EXPECT_EQ(sam->quantity->maximum(), 1000);
    EXPECT_EQ(sam->hint_label->text(), "min 100 · max 1000");

    struct Case {
        int64_t item, order;
        const char *tt, *markup, *total;
    };
    // The order of 500 ingots is worth 5.00; 2.25 percent on top is 0.1125, and the total of
    // 5.1125 shows as 5.11. The rifle's 31.25 at 125 percent adds 7.8125. A blueprint on sale adds
    // its absolute markup of 3.00 to a value of 0.50. The last order asks for a QR range, so there
    // is no value to show and the total is the markup alone.
    const Case cases[] = {
        {kLysterium, 9201, "5.00", "0.1125", "5.11"}, {kRifle, 9001, "31.25", "7.81", "39.06"},
        {kPlate, 9601, "14.00", "1.40", "15.40"},     {kBlueprint, 9401, "0.50", "3.00", "3.50"},
        {kBlueprint, 9501, "", "2.50", "2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        auto dialog = quick(c.item, c.order);
        EXPECT_EQ(dialog->tt_value->text(), c.tt);
        EXPECT_EQ(dialog->markup_value->text(), c.markup);
        EXPECT_EQ(dialog->total_value->text(), c.total);
    }

    auto rifle = quick(kRifle, 9001);
    std::vector<std::pair<QString, QString>> facts;
    // Copies label and text into plain pairs, so one comparison covers the rows, their texts and
    // their order.
    for (const auto& [label, value] : rifle->facts) facts.emplace_back(label, value->text());
    const std::vector<std::pair<QString, QString>> expected = {{"Item:", "Opalo Rifle (L)"},
                                                               {"Planet:", "Calypso"},
                                                               {"Tier:", "3   TiR: 420"},
                                                               {"Current TT:", "31.25"},
                                                               {"Markup:", "125.00%"}};
    EXPECT_EQ(facts, expected);
    // A single rifle is traded as a whole, so there is no quantity to choose.
    EXPECT_EQ(rifle->quantity, nullptr);
    EXPECT_EQ(rifle->submit_button->text(), "Buy Now");
    // A BUY order turns the dialog round: the title names the buyer and the button sells.
    auto buyer = quick(kRifle, 9101);
    EXPECT_EQ(buyer->title_label->text(), "Sell to Buyer Bob");
    EXPECT_EQ(buyer->submit_button->text(), "Sell Now");
    auto blueprint_buy = quick(kBlueprint, 9501);
    // The third fact, after the item and the planet; for a blueprint wanted by a buyer it is the
    // QR range.
    EXPECT_EQ(blueprint_buy->facts[2].second->text(), "10-19");
}

TEST_F(ExchangeDialogsTest, BuyNowSendsTheRequestAndReportsFailures) {
    auto olga = quick(kLysterium, 9201);
    QSignalSpy traded(olga.get(), &QuickTradeDialog::trade_submitted);
    show(*olga);
    olga->submit_button->click();
    ASSERT_TRUE(traded.wait(test::kWaitMs));
    // The side is that of the order, SELL, although the user is buying. The quantity is the
    // untouched proposal of 500, and target_id is a text while the other ids are numbers.
    EXPECT_EQ(
        last_body("POST", kTrades).dump(),
        R"({"target_id":"12","planet":"Calypso","items":[{"offer_id":9201,"item_id":1000301,"item_name":"Lysterium Ingot","quantity":500,"markup":102.25,"side":"SELL"}]})");
    EXPECT_TRUE(traded.at(0).at(0).toBool());
    EXPECT_EQ(traded.at(0).at(1).toString(), "Trade request created");
    EXPECT_FALSE(olga->isVisible());

    struct Case {
        Json reply;
        const char* shown;
    };
    // An empty error text would leave the user with a blank message, so the dialog puts its own in
    // place of it.
    const Case cases[] = {{Json{{"error", ""}}, "Failed to create trade request"},
                          {Json{{"error", "Markup too low"}}, "Markup too low"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fake_.add_fault(Fault::reply("POST", kTrades, 400, c.reply));
        auto sam = quick(kLysterium, 9202);
        // Lies between the order's limits of 100 and 1000 and equals neither, so finding it after
        // the failure shows that the entry was kept and not reset.
        sam->quantity->setValue(150);
        show(*sam);
        QSignalSpy failed(sam.get(), &QuickTradeDialog::trade_submitted);
        sam->submit_button->click();
        ASSERT_TRUE(failed.wait(test::kWaitMs));
        EXPECT_FALSE(failed.at(0).at(0).toBool());
        EXPECT_EQ(failed.at(0).at(1).toString(), c.shown);
        EXPECT_EQ(sam->error_label->text(), c.shown);
        EXPECT_TRUE(sam->isVisible());
        EXPECT_EQ(sam->quantity->value(), 150);
        EXPECT_EQ(sam->submit_button->text(), "Buy Now");
    }
}

TEST_F(ExchangeDialogsTest, OutsideNamesShowLiterally) {
    // A copy, so renaming the seller does not alter the store's book.
    Json order = book_order(kLysterium, 9201);
    order["seller_name"] = "<b>x</b>";
    QuickTradeDialog dialog({slim(kLysterium), order, "buy", store_.get(), nullptr});
    EXPECT_EQ(dialog.title_label->text(), "Buy from <b>x</b>");
    EXPECT_EQ(dialog.title_label->textFormat(), Qt::PlainText);
}

TEST_F(ExchangeDialogsTest, AnItemWithoutANameIsNamedByItsId) {
    // A catalogue entry may lack its name or type: the dialogs name it by its
    // id rather than showing "()" or "?".
    struct Case {
        const char* slim;
        const char* heading;
        const char* name;
    };
    // The heading adds the type in brackets and drops the brackets when there is none. The
    // quick-trade row shows no type but marks a set with "[Set]". With null for a record, the
    // heading stays empty and the row shows "-".
    const Case cases[] = {
        {R"({"i": 701, "t": "Material"})", "Unknown item #701 (Material)", "Unknown item #701"},
        {R"({"i": 701})", "Unknown item #701", "Unknown item #701"},
        {R"({"i": 13000203, "n": "Ghost Set", "t": "ArmorSet"})", "Ghost Set (ArmorSet)", "Ghost Set  [Set]"},
        {"null", "", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slim);
        const Json slim = Json::parse(c.slim);
        OrderDialog order({slim, "SELL", nullptr, store_.get(), nullptr});
        EXPECT_EQ(order.item_label->text(), c.heading);
        // An empty order is enough here; the dialog has to open without the order's members.
        QuickTradeDialog quick({slim, Json::object(), "buy", store_.get(), nullptr});
        EXPECT_EQ(quick.facts.at(0).first, "Item:");
        EXPECT_EQ(quick.facts.at(0).second->text(), c.name);
    }
}

TEST_F(ExchangeDialogsTest, ADialogItsOpenerForgotIsReleasedOnceHiddenAndIdle) {
    // Made with a plain new because the dialog deletes itself; an owner such as unique_ptr would
    // delete it a second time.
    auto* waiting =
        new QuickTradeDialog({slim(kLysterium), book_order(kLysterium, 9201), "buy", store_.get(), nullptr});
    // Turns null when the dialog is destroyed, which lets the test watch for that without touching
    // freed memory.
    QPointer<QuickTradeDialog> watched(waiting);
    // The delay leaves a time in which the dialog is already closed but its request has not been
    // answered.
    fake_.add_fault(Fault::delayed("POST", kTrades, std::chrono::milliseconds(200)));
    show(*waiting);
    waiting->submit_button->click();
    waiting->close();
    waiting->set_remembered(false);
    // Still awaited: the reply must find it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(watched);
    // The wait runs the event loop, so the answer comes in and the dialog, now hidden and idle, is
    // released.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, test::kWaitMs));

    // The same in the other order: this one is forgotten while still visible, must stay for the
    // user, and goes once closed.
    auto* shown = new OrderDialog({slim(kRifle), "SELL", nullptr, store_.get(), nullptr});
    QPointer<OrderDialog> kept(shown);
    show(*shown);
    shown->set_remembered(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(kept);
    shown->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept.isNull(); }, test::kWaitMs));
}

TEST_F(ExchangeDialogsTest, DialogsOpenBesideTheirParent) {
    // Declared before the dialogs, so they are destroyed first. The other way round, the parent
    // would delete children that live on the stack.
    QWidget parent;
    parent.move(200, 100);
    OrderDialog order({slim(kRifle), "SELL", nullptr, store_.get(), &parent});
    QuickTradeDialog trade({slim(kLysterium), book_order(kLysterium, 9201), "buy", store_.get(), &parent});
    // The dialogs open 30 to the right of the parent's corner and 40 below it: 200 and 100 become
    // 230 and 140.
    EXPECT_EQ(order.pos(), QPoint(230, 140));
    EXPECT_EQ(trade.pos(), QPoint(230, 140));
    EXPECT_EQ(order.width(), 340);
    EXPECT_TRUE(order.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(order.windowTitle(), "Vardant Order");
    EXPECT_EQ(trade.windowTitle(), "Vardant Quick Trade");
}

}  // namespace
}  // namespace vardant::ui
