// The order book of the exchange window: columns per item kind, the cells
// of the rifle's orders, user clicks, the quick trade on a double-click, the
// price metrics, and an id the catalogue lacks.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "client/exchange/exchange_store.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_quick_trade_dialog.h"
#include "tests/exchange/exchange_service_test.h"
#include "tests/overlay/overlay_test_rig.h"

namespace vardant::ui {
namespace {

// Builds order books inside a real exchange overlay and compares their tables, labels and signals
// with the service fixture's data. The constructor connects one store to the overlay and waits for
// the catalogue, so a test can look items up at once. The helper open() then shows one item's book
// and waits for its orders, while prices arrive separately and need their own wait. Tests emit the
// widgets' signals directly and read the results through spies on the overlay, the book or the
// store.
class ExchangeOrderBookTest : public test::ExchangeServiceTest {
protected:
    ExchangeOrderBookTest() {
        store_ = std::make_shared<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        overlay_ = std::make_unique<overlay::ExchangeOverlay>(
            overlay::ExchangeOverlayArgs{rig_.config, rig_.folder.path() / "config.json", store_, nullptr,
                                         nullptr, nullptr, &clock_, nullptr});
        // The spy must exist before the wish to be visible, which starts the load; otherwise the
        // signal could be missed.
        QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
        overlay_->set_wants_visible(true);
        EXPECT_TRUE(loaded.wait(test::kWaitMs));
    }

    // The wait ends on any non-null order list, so an empty list counts as arrived too. It watches
    // the store, not the tables or the metrics row.
    ExchangeOrderBook& open(int64_t id) {
        overlay_->show_order_book(id);
        // A fatal assertion can't be used in a function that returns a value, so a timeout is
        // recorded and the view is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return store_->get_item_orders(id) != nullptr; }, test::kWaitMs));
        return *overlay_->order_book;
    }

    static QStringList headers(QTreeWidget* table) {
        QStringList labels;
        for (int i = 0; i < table->columnCount(); ++i) labels << table->headerItem()->text(i);
        return labels;
    }

    // The row must exist: topLevelItem gives null for a row out of range, so check the row count
    // first.
    static QStringList row_texts(QTreeWidget* table, int row) {
        QStringList texts;
        for (int i = 0; i < table->columnCount(); ++i) texts << table->topLevelItem(row)->text(i);
        return texts;
    }

    // Members are destroyed in reverse order, so the overlay goes before the store and before the
    // rig whose config it was given.
    test::OverlayRig rig_;
    std::shared_ptr<exchange::ExchangeStore> store_;
    std::unique_ptr<overlay::ExchangeOverlay> overlay_;
};

TEST_F(ExchangeOrderBookTest, ColumnsFollowTheItemKind) {
    struct Case {
        int64_t item;
        QStringList leading;
        const char* markup;
    };
    // Only the leading columns and the markup caption vary. Item 3000202, for example, gives Tier,
    // TiR, Gender, Value, MU (+PED), Total, and then the four shared captions, ten in all.
    const Case cases[] = {
        {1000301, {"Qty"}, "MU (%)"},
        {2000101, {"Tier", "TiR"}, "MU (%)"},
        {3000202, {"Tier", "TiR", "Gender"}, "MU (+PED)"},
        {5500204, {"Set"}, "MU (%)"},
        {11000501, {"Lvl"}, "MU (+PED)"},
        {6000401, {"QR"}, "MU (+PED)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const OrderColumns columns = get_order_columns(*store_->item_lookup().at(c.item), "sell");
        QStringList names;
        for (const auto& [name, width] : columns) names << name;
        QStringList expected = c.leading;
        expected << "Value" << c.markup << "Total"
                 << "Planet"
                 << "Seller"
                 << "Status"
                 << "Updated";
        EXPECT_EQ(names, expected);
    }
    // A null item has no leading columns, so Value moves to index 0 and the trader to index 4. The
    // buy side names that column Buyer instead of Seller.
    const OrderColumns unknown = get_order_columns(nullptr, "buy");
    EXPECT_EQ(unknown.front().first, "Value");
    EXPECT_EQ(unknown[1].first, "MU (+PED)");
    EXPECT_EQ(unknown[4].first, "Buyer");
    EXPECT_EQ(unknown[4].second, -1);
}

TEST_F(ExchangeOrderBookTest, FillsTheRifleBookAndAnswersClicks) {
    ExchangeOrderBook& book = open(2000101);
    EXPECT_EQ(overlay_->browse_pages->currentIndex(), 1);
    EXPECT_EQ(book.item_label->text(), "Opalo Rifle (L) (Weapon) · 40.00 PED");
    // Fatal, because the cell checks below dereference rows 0 to 3.
    ASSERT_EQ(book.sell_table->topLevelItemCount(), 4);
    EXPECT_EQ(headers(book.sell_table), (QStringList{"Tier", "TiR", "Value", "MU (%)", "Total", "Planet",
                                                     "Seller", "Status", "Updated"}));
    const QStringList first = row_texts(book.sell_table, 0);
    EXPECT_EQ(first[0], "3");
    EXPECT_EQ(first[1], "420");
    EXPECT_EQ(first[2], "31.25");
    EXPECT_EQ(first[3], "125.00%");
    EXPECT_EQ(first[5], "Calypso");
    EXPECT_EQ(first[6], "Jane Roe");
    EXPECT_EQ(first[7], "Active");
    // Sellers take three forms here: a name in row 0, the text 8 in row 1 and Unknown in row 2.
    EXPECT_EQ(row_texts(book.sell_table, 1)[6], "8");
    EXPECT_EQ(row_texts(book.sell_table, 2)[6], "Unknown");
    EXPECT_EQ(row_texts(book.sell_table, 2)[5], "Any");
    EXPECT_EQ(row_texts(book.sell_table, 3)[7], "Closed");
    EXPECT_EQ(headers(book.buy_table)[6], "Buyer");

    QSignalSpy opened(overlay_.get(), &overlay::ExchangeOverlay::open_entity);
    // Column 6 is the trader, after Tier, TiR, Value, MU, Total and Planet. Three clicks give two
    // signals, since the Unknown seller in row 2 opens nothing.
    emit book.sell_table->itemClicked(book.sell_table->topLevelItem(0), 6);
    emit book.sell_table->itemClicked(book.sell_table->topLevelItem(2), 6);
    emit book.buy_table->itemClicked(book.buy_table->topLevelItem(0), 6);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).at(0).value<Json>(), (Json{{"Type", "User"}, {"Name", "Jane Roe"}}));
    EXPECT_EQ(opened.at(1).at(0).value<Json>(), (Json{{"Type", "User"}, {"Name", "Buyer Bob"}}));

    QSignalSpy dialogs(&book, &ExchangeOrderBook::dialog_opened);
    // Double-clicking a sell order starts the opposite side, so the dialog's side is buy and it
    // carries order 9001.
    emit book.sell_table->itemDoubleClicked(book.sell_table->topLevelItem(0), 0);
    ASSERT_EQ(dialogs.size(), 1);
    auto* trade = qobject_cast<QuickTradeDialog*>(dialogs.at(0).at(0).value<ExchangeDialogFrame*>());
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->side, "buy");
    EXPECT_EQ(trade->order["id"], 9001);

    emit book.details_button->clicked();
    // The same spy goes from 2 to 3, which also shows that the double-click opened no entity.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(2).at(0).value<Json>(), (Json{{"Name", "Opalo Rifle (L)"}, {"Type", "Weapon"}}));

    overlay_->show();
    QTest::mousePress(book.sell_header, Qt::LeftButton);
    // isHidden reads the table's own hidden state, so the buy table's result shows that the press
    // folded one side alone.
    EXPECT_TRUE(book.sell_table->isHidden());
    EXPECT_FALSE(book.buy_table->isHidden());
}

TEST_F(ExchangeOrderBookTest, MetricsShowOnlyWithPriceData) {
    ExchangeOrderBook& book = open(2000101);
    // isVisibleTo ignores whether the window itself is shown and asks only about the widgets up to
    // the book.
    ASSERT_TRUE(QTest::qWaitFor([&] { return book.metrics_row->isVisibleTo(&book); }, test::kWaitMs));
    EXPECT_EQ(book.metric_values["median"]->text(), "120.00%");
    EXPECT_EQ(book.metric_values["best_sell"]->text(), "119.00%");

    // Each opening hides the metrics until the item's own data arrive.
    overlay_->show_order_book(2000102);
    ExchangeOrderBook& sollomate = *overlay_->order_book;
    // No event loop has run since the call above, so the reply can't have been delivered yet.
    EXPECT_FALSE(sollomate.metrics_row->isVisibleTo(&sollomate));
    EXPECT_EQ(sollomate.metric_values["median"]->text(), "—");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sollomate.metrics_row->isVisibleTo(&sollomate); }, test::kWaitMs));
    EXPECT_EQ(sollomate.metric_values["median"]->text(), "+4.50");
    // One absent figure shows a dash and doesn't hide the row, as the median beside it is filled.
    EXPECT_EQ(sollomate.metric_values["p10"]->text(), "—");

    // The item has no price data: the reply is either empty or a failure.
    QSignalSpy prices(store_.get(), &exchange::ExchangeStore::exchange_prices_changed);
    ExchangeOrderBook& lysterium = open(1000301);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The first signal argument is the item id; checking it keeps a late reply for an
            // earlier item from ending the wait.
            for (const auto& args : prices)
                if (args.at(0).toLongLong() == 1000301) return true;
            return log_.contains("Failed to load exchange prices 1000301");
        },
        test::kWaitMs));
    EXPECT_FALSE(lysterium.metrics_row->isVisibleTo(&lysterium));
}

TEST_F(ExchangeOrderBookTest, AnIdTheCatalogueLacksOpensNothing) {
    ExchangeOrderBook& book = open(999999);
    EXPECT_EQ(book.item_label->text(), "Unknown item #999999");
    QSignalSpy opened(overlay_.get(), &overlay::ExchangeOverlay::open_entity);
    emit book.details_button->clicked();
    // The title falls back to the id, but there is no entity to open, so the button emits nothing.
    EXPECT_EQ(opened.size(), 0);
    book.back_to_listings();
    EXPECT_EQ(overlay_->browse_pages->currentIndex(), 0);
}

TEST_F(ExchangeOrderBookTest, TheItemsColumnsShowBeforeItsOrdersArrive) {
    // Before the reply: the tables are empty and already carry the item's own
    // captions, not the view's default "1" nor the rows of the item before.
    open(2000101);
    ExchangeOrderBook& book = *overlay_->order_book;
    // Rows must be present first, or the emptiness check below would pass without proving that the
    // old ones were cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return book.sell_table->topLevelItemCount() > 0; }, test::kWaitMs));
    overlay_->show_order_book(1000301);
    for (QTreeWidget* table : {book.sell_table, book.buy_table}) {
        EXPECT_EQ(table->topLevelItemCount(), 0);
        EXPECT_EQ(headers(table).front(), "Qty");
        EXPECT_FALSE(headers(table).contains("1"));
        // The header put in place while the book shows is shown too.
        EXPECT_TRUE(table->header()->isVisible());
    }
}

}  // namespace
}  // namespace vardant::ui
