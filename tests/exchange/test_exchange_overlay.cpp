// The in-game exchange window: its least size and grip, collapsing by a
// title click against dragging, its catalogue list, one polling
// registration per wish (also while the game is away), and the order dialog
// that comes back with the window.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/exchange_order_dialog.h"
#include "client/ui/pages/exchange/exchange_orders_view.h"
#include "client/ui/pages/exchange/exchange_trades_view.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "tests/exchange/exchange_service_test.h"
#include "tests/overlay/overlay_test_rig.h"

namespace vardant::overlay {
namespace {

// Drives the exchange overlay with synthetic mouse events, tab changes and visibility wishes, then
// checks its geometry, saved config, lists and requests. The constructor prepares the store and
// the config, and each test builds its own overlay with make(), so it can first set up the manager
// it passes in. The overlay is local to the test and is destroyed before the store and rig it
// uses. Loads are awaited through store signals, with each spy created before the action that
// triggers the load.
class ExchangeOverlayTest : public test::ExchangeServiceTest {
protected:
    ExchangeOverlayTest() {
        store_ = std::make_shared<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        // Deliberately below the least size, and set before any overlay is built, so that each one
        // has to raise 300 x 200 to 500 x 400.
        rig_.config.set_exchange_overlay_size({300, 200});
        rig_.config.set_exchange_overlay_position({100, 100});
    }

    std::unique_ptr<ExchangeOverlay> make(OverlayManager* manager = nullptr) {
        return std::make_unique<ExchangeOverlay>(
            ExchangeOverlayArgs{rig_.config, rig_.folder.path() / "config.json", store_, nullptr, manager,
                                nullptr, &clock_, nullptr});
    }

    // A press at `from`, one move and a release at `to`, in the widget's
    // coordinates at the press: the global points stay where the mouse is
    // while the window follows it.
    static void drag(QWidget* widget, QPoint from, QPoint to) {
        // Both global points are fixed before the press. Computing them later would add the
        // window's own movement to the drag.
        const QPointF global_from = widget->mapToGlobal(QPointF(from));
        const QPointF global_to = global_from + QPointF(to - from);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global_from, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        // A move event names no button as its cause but lists the left one as held.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), global_to, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        // The local point is mapped afresh because the move may have shifted the widget. After a
        // title drag from x 200 to 205 the window has moved by 5, so the release is at local x 200
        // again.
        QMouseEvent release(QEvent::MouseButtonRelease, widget->mapFromGlobal(global_to), global_to,
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    test::OverlayRig rig_;
    std::shared_ptr<exchange::ExchangeStore> store_;
};

TEST_F(ExchangeOverlayTest, OpensAtLeastItsLeastSizeAndTheGripKeepsIt) {
    auto overlay = make();
    // The size is already raised at construction, before the window is shown.
    EXPECT_EQ(overlay->size(), QSize(500, 400));
    EXPECT_EQ(overlay->windowTitle(), "Vardant Exchange");
    overlay->set_wants_visible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    // QRect's bottomRight is the last pixel inside, so 497 in a window 500 wide leaves two free
    // pixels beside the grip.
    EXPECT_EQ(overlay->grip->geometry().bottomRight(), QPoint(500 - 3, 400 - 3));

    // This asks for 300 x 200, and the window stays at its least size.
    drag(overlay->grip, QPoint(8, 8), QPoint(8 - 200, 8 - 200));
    EXPECT_EQ(overlay->size(), QSize(500, 400));
    drag(overlay->grip, QPoint(8, 8), QPoint(8 + 60, 8 + 80));
    // Growth counts from the actual 500 x 400, not from the smaller size the previous drag asked
    // for.
    EXPECT_EQ(overlay->size(), QSize(560, 480));
    EXPECT_EQ(rig_.config.exchange_overlay_size(), (config_types::IntPair{560, 480}));
    EXPECT_EQ(overlay->grip->geometry().bottomRight(), QPoint(560 - 3, 480 - 3));
    // The file is read right after the release, so the new size must have been written by the time
    // drag() returns.
    std::ifstream saved(rig_.folder.path() / "config.json");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(saved), {}).find("560"), std::string::npos);
}

TEST_F(ExchangeOverlayTest, TitleClickCollapsesDragMovesAndBodyPressDoesNothing) {
    auto overlay = make();
    overlay->set_wants_visible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    // A move of 3 across and 1 down still counts as a click, so the body folds; the next click,
    // without movement, unfolds it at full size.
    drag(overlay.get(), QPoint(200, 10), QPoint(203, 11));
    EXPECT_FALSE(overlay->body_visible());
    drag(overlay.get(), QPoint(200, 10), QPoint(200, 10));
    EXPECT_TRUE(overlay->body_visible());
    EXPECT_EQ(overlay->size(), QSize(500, 400));

    const QPoint start = overlay->pos();
    drag(overlay.get(), QPoint(200, 10), QPoint(205, 10));
    EXPECT_TRUE(overlay->body_visible());
    // Five pixels make it a drag. The window follows by the whole distance, with nothing taken off
    // for the click tolerance, and the body stays open.
    EXPECT_EQ(overlay->pos(), start + QPoint(5, 0));
    EXPECT_EQ(rig_.config.exchange_overlay_position(), (config_types::IntPair{start.x() + 5, start.y()}));

    const QPoint moved = overlay->pos();
    // y 390 lies in the body of the 400 high window, and x 200 keeps clear of the grip. Even 60
    // pixels of travel must not move the window from there.
    drag(overlay.get(), QPoint(200, 390), QPoint(260, 390));
    EXPECT_EQ(overlay->pos(), moved);
    EXPECT_TRUE(overlay->body_visible());
}

TEST_F(ExchangeOverlayTest, ListsTheCatalogueAndFiltersAsYouType) {
    auto overlay = make();
    QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
    overlay->set_wants_visible(true);
    ASSERT_TRUE(loaded.wait(test::kWaitMs));
    EXPECT_EQ(overlay->item_tree->model()->rowCount(), 16);
    overlay->search->setText("opalo");
    EXPECT_EQ(overlay->item_tree->model()->rowCount(), 4);
    // The category narrows the search result instead of replacing it: 16 items, then 4, then 2.
    overlay->category->setCurrentText("Blueprints");
    EXPECT_EQ(overlay->item_tree->model()->rowCount(), 2);
    // Filtering works on the loaded catalogue, so typing causes no further request.
    EXPECT_EQ(requests("GET", "/api/market/exchange"), 1u);
}

TEST_F(ExchangeOverlayTest, EachTabLoadsItsList) {
    auto overlay = make();
    struct Case {
        int tab;
        const char* path;
        // Each case names its own store signal, so the wait can't be ended by another tab's list.
        void (exchange::ExchangeStore::*changed)();
    };
    const Case cases[] = {
        {ui::ExchangeViews::TAB_ORDERS, "/api/market/exchange/orders",
         &exchange::ExchangeStore::my_orders_changed},
        {ui::ExchangeViews::TAB_INVENTORY, "/api/users/inventory",
         &exchange::ExchangeStore::inventory_changed},
        {ui::ExchangeViews::TAB_TRADES, "/api/market/trade-requests",
         &exchange::ExchangeStore::trade_requests_changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QSignalSpy changed(store_.get(), c.changed);
        // The overlay is never made visible in this test, so choosing the tab is enough to start
        // the load.
        overlay->set_tab(c.tab);
        EXPECT_EQ(overlay->active_tab(), c.tab);
        // The tab constants double as page indexes of the stack, so the two must keep the same
        // order.
        EXPECT_EQ(overlay->views->stack->currentIndex(), c.tab);
        ASSERT_TRUE(changed.wait(test::kWaitMs));
        EXPECT_EQ(requests("GET", c.path), 1u);
    }
    EXPECT_EQ(overlay->views->orders_view->tree->model()->rowCount(), 6);
    EXPECT_EQ(overlay->views->trades_view->tree->topLevelItemCount(), 2);
}

TEST_F(ExchangeOverlayTest, OneRegistrationPerWishEvenWhileTheGameIsAway) {
    rig_.desktop->answer(test::game_view(platform::InFront::other, 0));
    // The manager has to take in the desktop's answer before the overlay exists, so that the first
    // wish already meets a game that is not in front.
    rig_.manager->poll_focus();
    auto overlay = make(rig_.manager.get());
    overlay->set_wants_visible(true);
    EXPECT_FALSE(overlay->isVisible());
    overlay->set_wants_visible(true);
    // The wish registers although the window stays hidden, and repeating it adds nothing. A second
    // registration would outlast the single withdrawal below and keep the count above 0.
    EXPECT_EQ(store_->consumer_count(), 1);
    overlay->set_wants_visible(false);
    EXPECT_EQ(store_->consumer_count(), 0);
    // Withdrawing twice must not take the count below 0.
    overlay->set_wants_visible(false);
    EXPECT_EQ(store_->consumer_count(), 0);
}

TEST_F(ExchangeOverlayTest, ADialogHiddenWithTheWindowComesBackAClosedOneDoesNot) {
    auto overlay = make();
    overlay->set_wants_visible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    auto* dialog = new ui::OrderDialog({Json{{"i", 1000301}, {"n", "Lysterium Ingot"}, {"t", "Material"}},
                                        "SELL", nullptr, store_.get(), overlay.get()});
    overlay->remember_dialog(dialog);
    dialog->show();
    overlay->set_wants_visible(false);
    // Hiding and closing both leave the dialog invisible, so the overlay has to tell them apart:
    // this one was open when the window went and returns with it.
    EXPECT_FALSE(dialog->isVisible());
    overlay->set_wants_visible(true);
    EXPECT_TRUE(dialog->isVisible());

    // Closed while the window is up, so the next hide and show must leave it closed.
    dialog->close();
    overlay->set_wants_visible(false);
    overlay->set_wants_visible(true);
    EXPECT_FALSE(dialog->isVisible());

    // A newer dialog replaces it; the forgotten hidden one goes.
    QPointer<ui::OrderDialog> forgotten(dialog);
    overlay->remember_dialog(
        new ui::OrderDialog({Json{{"i", 1000301}, {"n", "Lysterium Ingot"}, {"t", "Material"}}, "BUY",
                             nullptr, store_.get(), overlay.get()}));
    // The wait runs the event loop, so a deferred deletion passes as well as an immediate one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return forgotten.isNull(); }, test::kWaitMs));
}

}  // namespace
}  // namespace vardant::overlay
