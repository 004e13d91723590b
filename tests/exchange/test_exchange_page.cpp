// The Exchange page: its list on the shared store, its one polling
// registration beside the overlay's, the details button's entity, sign-in
// changes reaching the order book, and a page built before the stores.
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>

#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_inventory_view.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_orders_view.h"
#include "client/ui/pages/exchange/exchange_page.h"
#include "client/ui/pages/exchange/exchange_trades_view.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "tests/exchange/exchange_service_test.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::ui {
namespace {

// Drives the Exchange page against a fake site service and checks what its views show and which
// signals it sends. The fixture holds what a page is built from; a test first arranges token,
// faults or store and then builds the page. Showing the page starts the catalogue load, and the
// store's items_changed tells the test that rows can be read. Pages are locals of the tests or
// children of a local window, so they are gone before the fixture's store, signals and dialog
// port.
class ExchangePageTest : public test::ExchangeServiceTest {
protected:
    // The base class is built before this body runs, so client_ and clock_ can be handed on; store
    // and page then share one clock.
    ExchangePageTest() {
        store_ = std::make_shared<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        favourites_ = std::make_shared<exchange::FavouritesStore>(client_);
    }

    // The page has no parent and belongs to the caller. It takes whatever store_ holds at the
    // call, which lets a test swap the store first.
    std::unique_ptr<ExchangePage> make_page() {
        return std::make_unique<ExchangePage>(
            ExchangePageArgs{signals_, store_, favourites_, rig_.config, dialogs_, clock_});
    }

    test::OverlayRig rig_;
    AppSignals signals_;
    test::ScriptedDialogPort dialogs_;
    std::shared_ptr<exchange::ExchangeStore> store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_;
};

TEST_F(ExchangePageTest, PollsOnlyWhileShownBesideTheOverlay) {
    overlay::ExchangeOverlay overlay({rig_.config, rig_.folder.path() / "config.json", store_, favourites_,
                                      nullptr, nullptr, &clock_, nullptr});
    // The overlay registers before the page exists, so its own registration is the 1 that every
    // later count rests on.
    overlay.set_wants_visible(true);
    auto page = make_page();
    std::vector<int> counts;
    // Two rounds show that hiding gives back just what showing took: 2, 1, then 2, 1 again. A
    // registration that leaked would make the second round start at 3.
    for (int round = 0; round < 2; ++round) {
        page->show();
        counts.push_back(store_->consumer_count());
        page->hide();
        counts.push_back(store_->consumer_count());
    }
    // The page is already hidden, so cleanup must leave the count at 1; a lower number would mean
    // that the overlay's registration had gone with it.
    page->cleanup();
    counts.push_back(store_->consumer_count());
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 2, 1, 1}));
    EXPECT_TRUE(overlay.polling_registered());
}

TEST_F(ExchangePageTest, ListsItemsAndOpensTheBooksEntities) {
    auto page = make_page();
    // The spy has to exist before show(), and wait() counts only signals that arrive during the
    // wait, so the load must end in the event loop and not inside show().
    QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
    page->show();
    ASSERT_TRUE(loaded.wait(test::kWaitMs));
    EXPECT_EQ(page->views->browse->item_tree->model()->rowCount(), 16);

    page->show_order_book(2000101);
    QSignalSpy entities(&signals_, &AppSignals::open_entity_overlay);
    // Emitting the signal runs the connected slots at once, whatever the button's state, so the
    // entity can be checked on the next line without a wait.
    emit page->views->browse->order_book->details_button->clicked();
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.at(0).at(0).value<Json>(), (Json{{"Name", "Opalo Rifle (L)"}, {"Type", "Weapon"}}));
    EXPECT_TRUE(page->views->browse->order_book->create_sell->isEnabled());
}

TEST_F(ExchangePageTest, AFailedCatalogueSaysWhatFailedAndRetries) {
    // One client serves all the cases; only the store and the page are new in each round.
    auto client = test::impatient_site_client(config_, tokens_);
    for (const auto& c : fake::page_fault_cases("GET", "/api/market/exchange")) {
        SCOPED_TRACE(c.name);
        // A store of its own: one that holds a catalogue loads none when a page opens.
        store_ = std::make_shared<exchange::ExchangeStore>(client, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        fake_.clear_faults();
        fake_.release_delayed();
        // The fault has to be in place before show(), which sends the request it is meant for.
        fake_.add_fault(c.fault);
        auto page = make_page();
        page->show();
        ui::ExchangeBrowseView* browse = page->views->browse;
        ASSERT_TRUE(QTest::qWaitFor([&] { return browse->items_failure->isVisible(); }, test::kWaitMs));
        // Only the start of the message is fixed: the sentence about exchange items and then the
        // text of this fault case. What follows may vary.
        EXPECT_TRUE(browse->items_failure->message().startsWith(
            QString::fromStdString("Failed to load exchange items: " + c.shown)))
            << browse->items_failure->message().toStdString();
        // isVisible() is false for any child of a page that isn't shown. The notice was visible
        // just above, so a false here really means that the tree itself is hidden.
        EXPECT_FALSE(browse->item_tree->isVisible());
        EXPECT_FALSE(store_->is_loading("items"));

        // The fault must go before the click, or the retry would run into it again.
        fake_.clear_faults();
        fake_.release_delayed();
        QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
        // Unlike an emitted signal, click() does nothing on a disabled button, so this also shows
        // that the retry can be pressed.
        browse->items_failure->retry_button()->click();
        ASSERT_TRUE(loaded.wait(test::kWaitMs));
        EXPECT_FALSE(browse->items_failure->isVisible());
        EXPECT_TRUE(browse->item_tree->isVisible());
        EXPECT_EQ(browse->item_tree->model()->rowCount(), 16);
        page->cleanup();
    }
}

TEST_F(ExchangePageTest, SixColumnsWithSellAndBuyCounts) {
    auto page = make_page();
    QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
    page->show();
    ASSERT_TRUE(loaded.wait(test::kWaitMs));
    const QAbstractItemModel* model = page->views->browse->item_tree->model();
    QStringList headers;
    for (int i = 0; i < model->columnCount(); ++i) headers << model->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Name", "Type", "Sell", "Buy", "Markup", "Updated"}));
    int shiny = -1;
    // The row is looked up by name because the list is sorted by its Updated column, so its place
    // isn't fixed. If the name is missing, shiny stays -1 and the assertion stops the test before
    // a bad index is used.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == "Shiny Armor (L)") shiny = row;
    ASSERT_GE(shiny, 0);
    // No sell orders show as an empty cell, not as "0".
    EXPECT_EQ(model->index(shiny, PAGE_COL_SELL).data().toString(), "");
    EXPECT_EQ(model->index(shiny, PAGE_COL_BUY).data().toString(), "3");
    EXPECT_EQ(model->index(shiny, PAGE_COL_BUY).data(Qt::ForegroundRole).value<QColor>(), QColor("#4ade80"));
    // An invalid value means that the model sets no alignment of its own and leaves it to the
    // view.
    EXPECT_FALSE(model->index(shiny, PAGE_COL_MARKUP).data(Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(page->views->browse->item_tree->header()->sortIndicatorSection(), PAGE_COL_UPDATED);
    EXPECT_EQ(page->views->browse->item_tree->itemDelegateForColumn(2), nullptr);
}

TEST_F(ExchangePageTest, MyOrdersByStateThenCategoryWhateverTheHeader) {
    auto page = make_page();
    QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
    page->show();
    ASSERT_TRUE(loaded.wait(test::kWaitMs));
    QSignalSpy orders(store_.get(), &exchange::ExchangeStore::my_orders_changed);
    page->set_tab(ExchangeViews::TAB_ORDERS);
    // Waits for the rows themselves, since the tree's six rows are what the checks below read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->views->orders_view->tree->model()->rowCount() == 6; },
                                test::kWaitMs));
    // Reads the ids in the model's row order, so a change of sorting shows up as a different list.
    const auto ids = [&] {
        std::vector<int64_t> shown;
        const ExchangeOrdersModel& orders = *page->views->orders_view->orders;
        for (int i = 0; i < orders.rowCount(); ++i) shown.push_back(orders.order(i)->at("id").get<int64_t>());
        return shown;
    };
    // 7006 stands before 7005, so the rows don't simply follow the ids.
    const std::vector<int64_t> expected = {7001, 7002, 7003, 7004, 7006, 7005};
    EXPECT_EQ(ids(), expected);
    QHeaderView* header = page->views->orders_view->tree->header();
    // A header gets its mouse events through its viewport, so the click goes there: 5 pixels
    // inside the left edge of section 1 and half way down. The ids must be the same afterwards.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(ids(), expected);
    EXPECT_TRUE(page->views->orders_view->all_button->styleSheet().contains(theme::HOVER));
}

TEST_F(ExchangePageTest, UserCellsAreInertAndDialogsOpenBesideTheWindow) {
    QWidget window;
    window.move(200, 100);
    // The window owns the page and deletes it at the end of the test. Showing the window shows the
    // page as well, so there is no show() on the page itself.
    auto* page = new ExchangePage(
        ExchangePageArgs{signals_, store_, favourites_, rig_.config, dialogs_, clock_}, &window);
    QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
    window.show();
    ASSERT_TRUE(loaded.wait(test::kWaitMs));
    QSignalSpy opened(page->views, &ExchangeViews::dialog_opened);
    QSignalSpy entities(&signals_, &AppSignals::open_entity_overlay);
    ExchangeOrderBook* book = page->views->browse->order_book;
    page->show_order_book(2000101);
    ASSERT_TRUE(QTest::qWaitFor([&] { return book->sell_table->topLevelItemCount() > 0; }, test::kWaitMs));
    QTreeWidget* sells = book->sell_table;
    QStringList headers;
    for (int i = 0; i < sells->columnCount(); ++i) headers << sells->headerItem()->text(i);
    EXPECT_TRUE(headers.contains("Markup"));
    // The column is found by its title, so a moved column doesn't break the test; a missing title
    // gives -1 and stops at the assertion.
    const auto user_column = int(headers.indexOf("Seller"));
    ASSERT_GE(user_column, 0);
    EXPECT_EQ(sells->topLevelItem(0)->text(user_column), "Jane Roe");
    emit sells->itemClicked(sells->topLevelItem(0), user_column);
    EXPECT_TRUE(entities.isEmpty());

    emit sells->itemDoubleClicked(sells->topLevelItem(0), 0);
    book->open_order_dialog("SELL");
    ASSERT_EQ(opened.size(), 2);
    // The expected place is taken from the window's real position, which the platform may have
    // changed. With the window at (200, 100) a dialog belongs at (230, 140).
    for (const QList<QVariant>& dialog : opened)
        EXPECT_EQ(dialog.at(0).value<ExchangeDialogFrame*>()->pos(), window.pos() + QPoint(30, 40));
    // The page keeps only its last dialog: the one before goes once closed.
    QPointer<ExchangeDialogFrame> first = opened.at(0).at(0).value<ExchangeDialogFrame*>();
    // A QPointer turns null when its object is deleted, which makes the lifetime of each dialog
    // visible without touching a dead one.
    QPointer<ExchangeDialogFrame> last = opened.at(1).at(0).value<ExchangeDialogFrame*>();
    first->hide();
    last->hide();
    // Both dialogs were hidden before this wait, so by the time the first is gone the last has had
    // the same turns of the event loop, and it must still exist.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, test::kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(last.isNull());
}

TEST_F(ExchangePageTest, SigningInRevealsTheLists) {
    // The token has to go before the page is built, because the signed-out look is checked right
    // after construction.
    tokens_.set_token(std::nullopt);
    auto page = make_page();
    // This page is never shown, so isVisible() would be false for everything in it. isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(page->views->orders_view->tree->isHidden());
    EXPECT_FALSE(page->views->inventory_view->login_label->isHidden());
    // The token is set before the signal, so that a slot which asks for it on the change finds the
    // new one.
    tokens_.set_token(std::string(test::kTestToken));
    emit signals_.auth_state_changed(AuthState{true, "tester", "9b2f4c1d", 12, {}});
    // The list names QWidget* because the trees may be of different classes, and a plain braced
    // list needs one common type.
    for (QWidget* tree :
         std::initializer_list<QWidget*>{page->views->orders_view->tree, page->views->inventory_view->tree,
                                         page->views->trades_view->tree})
        EXPECT_FALSE(tree->isHidden());
    EXPECT_TRUE(page->views->trades_view->login_label->isHidden());
    EXPECT_TRUE(page->views->orders_view->bump_all_button->isEnabled());
}

TEST_F(ExchangePageTest, APageBeforeTheStoresFails) {
    // The error must come out of the constructor itself, so no half-built page is left that a
    // caller could show.
    EXPECT_THROW(ExchangePage(ExchangePageArgs{signals_, nullptr, nullptr, rig_.config, dialogs_, clock_}),
                 std::runtime_error);
}

}  // namespace
}  // namespace vardant::ui
