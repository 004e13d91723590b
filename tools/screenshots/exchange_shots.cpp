/*
 * Renders the exchange dialogs, the exchange overlay and the main window's exchange page in the
 * states the view enums name. Dialog shots and most overlay shots get a store of their own from
 * loaded_store, so catalogue and order books are requested before a widget reads them; the
 * signed-out and large overlays set up their stores differently. Store signals, exposure and quiet
 * waits separate the steps, and a null image reports a required step that failed. Dialogs, overlay
 * windows and their stores last for one shot, while the page stays with the main window and is put
 * back to its browse view.
 */
#include "tools/screenshots/exchange_shots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>
#include "client/api/access_token_source.h"
#include "client/api/vardant_client.h"
#include "client/core/app_services.h"
#include "client/core/thread.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_order_dialog.h"
#include "client/ui/pages/exchange/exchange_page.h"
#include "client/ui/pages/exchange/exchange_quick_trade_dialog.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/ui_wiring.h"
#include "tests/exchange/support/exchange_generator.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {
namespace {

// Runs `load` and waits until the store answered it, with data or with a
// failure (other fixtures have no exchange data: the shots then show empty
// dialogs rather than wait).
template <class Signal>
void load_and_wait(exchange::ExchangeStore& store, Signal signal, const std::function<void()>& load) {
    // Both spies exist before the load starts, so an answer emitted from within the call is
    // recorded too. After a timeout the caller simply goes on with what the store holds.
    QSignalSpy answered(&store, signal);
    QSignalSpy failed(&store, &exchange::ExchangeStore::error_occurred);
    load();
    (void)test::run_events_until([&] { return !answered.isEmpty() || !failed.isEmpty(); }, SHOT_WAIT_MS);
}

// A store of its own on the run's client, with the catalogue and the books the dialogs read.
std::unique_ptr<exchange::ExchangeStore> loaded_store(ShotContext& context) {
    AppServices& services = context.shell.services();
    auto store = std::make_unique<exchange::ExchangeStore>(
        services.vardant_client(), nullptr, exchange::ExchangeStoreOptions{&services.clock(), {}});
    load_and_wait(*store, &exchange::ExchangeStore::items_changed, [&] { store->load_items(); });
    // An empty catalogue ends the loading here, which spares the waits for the books. Callers
    // still get a store, only without items.
    if (store->item_lookup().empty()) return store;
    // The books are loaded one after another, so that the awaited signal belongs to the id just
    // asked for. Ids the catalogue lacks are skipped.
    for (int64_t id : {2000101, 1000301, 6000401}) {
        if (!store->item_lookup().count(id)) continue;
        load_and_wait(*store, &exchange::ExchangeStore::item_orders_changed,
                      [&] { store->load_item_orders(id); });
    }
    return store;
}

// Returns a copy, or null for an unknown id, so the result does not depend on the store's lookup
// staying as it is.
Json slim_of(const exchange::ExchangeStore& store, int64_t id) {
    auto found = store.item_lookup().find(id);
    return found == store.item_lookup().end() ? Json(nullptr) : *found->second;
}

// The sell side is searched before the buy side. A book that is not loaded and an order that is
// not in it both give null.
Json book_order(const exchange::ExchangeStore& store, int64_t item_id, int64_t order_id) {
    const exchange::OrderBook* book = store.get_item_orders(item_id);
    if (!book) return nullptr;
    for (const Json* side : {&book->sell, &book->buy})
        for (const Json& order : *side)
            if (order.value("id", Json(nullptr)) == order_id) return order;
    return nullptr;
}

// The dialog stays shown and stays the caller's, so the same one can be grabbed again after a
// change, as the error view does.
QImage image_of(QWidget& dialog) {
    dialog.show();
    if (!test::run_events_until_exposed(&dialog)) return QImage();
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

QImage quick_shot(exchange::ExchangeStore& store, int64_t item_id, int64_t order_id, const char* side) {
    Json order = book_order(store, item_id, order_id);
    // An order that was not found becomes an empty object, so the dialog is handed an object in
    // either case.
    if (order.is_null()) order = Json::object();
    ui::QuickTradeDialog dialog({slim_of(store, item_id), order, side, &store, nullptr});
    return image_of(dialog);
}

}  // namespace

QImage exchange_dialog_shot(ShotContext& context, ExchangeDialogView view) {
    auto store = loaded_store(context);
    if (!store) return QImage();
    using ui::OrderDialog;
    // The dialogs take a raw pointer to the store. Each is built in the scope of its case and is
    // destroyed before the store, which is declared above the switch.
    switch (view) {
        case ExchangeDialogView::sell_rifle: {
            OrderDialog dialog({slim_of(*store, 2000101), "SELL", nullptr, store.get(), nullptr});
            dialog.markup->setValue(125.0);
            return image_of(dialog);
        }
        case ExchangeDialogView::sell_lysterium: {
            OrderDialog dialog({slim_of(*store, 1000301), "SELL", nullptr, store.get(), nullptr});
            // The quantity field can be null, and the partial box is touched only when it is
            // there.
            if (dialog.quantity) {
                dialog.quantity->setValue(250);
                dialog.partial->setChecked(true);
            }
            dialog.markup->setValue(110.0);
            return image_of(dialog);
        }
        case ExchangeDialogView::buy_blueprint: {
            OrderDialog dialog({slim_of(*store, 6000401), "BUY", nullptr, store.get(), nullptr});
            dialog.markup->setValue(2.5);
            return image_of(dialog);
        }
        case ExchangeDialogView::edit_7002: {
            // loaded_store does not fetch the user's own orders, so they are loaded here. If 7002
            // is not among them, the dialog gets an empty object as its order.
            load_and_wait(*store, &exchange::ExchangeStore::my_orders_changed,
                          [&] { store->load_my_orders(); });
            Json mine = Json::object();
            for (const Json& order : store->my_orders().to_json())
                if (order.value("id", Json(nullptr)) == 7002) mine = order;
            OrderDialog dialog({slim_of(*store, 1000301), "BUY", mine, store.get(), nullptr});
            return image_of(dialog);
        }
        case ExchangeDialogView::error: {
            // The refusal has to be in place before the click below sends the order.
            context.fake.add_fault(fake::Fault::reply("POST", "/api/market/exchange/orders", 400,
                                                      Json{{"error", "Markup too low"}}));
            OrderDialog dialog({slim_of(*store, 2000101), "SELL", nullptr, store.get(), nullptr});
            dialog.markup->setValue(100.5);
            // This first picture is dropped; the call is there to show and expose the dialog
            // before its button is clicked.
            if (image_of(dialog).isNull()) return QImage();
            QSignalSpy answered(&dialog, &OrderDialog::order_submitted);
            dialog.submit_button->click();
            // wait() counts only signals that come after it is called, so this relies on the
            // answer arriving through the event loop and not inside click(). The signal is awaited
            // for a refused order too.
            if (!answered.wait(SHOT_WAIT_MS)) return QImage();
            return image_of(dialog);
        }
        case ExchangeDialogView::quick_buy:
            return quick_shot(*store, 1000301, 9201, "buy");
        case ExchangeDialogView::quick_sell:
            return quick_shot(*store, 2000101, 9101, "sell");
    }
    return QImage();
}

namespace {

// The signed-out overlay's token source.
class NoTokens final : public api::AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

// The generated catalogue names its items "Item N"; one in a hundred is an Opalo here, for the filter to
// find.
Json large_catalogue() {
    Json items = test::generate_exchange_catalogue(50000, 1);
    // With 50000 items and a step of 100, the indices 0, 100 and so on up to 49900 are renamed,
    // 500 items in all.
    for (size_t i = 0; i < items.size(); i += 100)
        items[i]["n"] = "Opalo " + items[i]["n"].get<std::string>();
    return items;
}

// Which tab of the views a shot shows.
int tab_of(ExchangeOverlayView view) {
    switch (view) {
        case ExchangeOverlayView::favourites:
            return ui::ExchangeViews::TAB_FAVOURITES;
        case ExchangeOverlayView::orders:
        case ExchangeOverlayView::signed_out:
            return ui::ExchangeViews::TAB_ORDERS;
        case ExchangeOverlayView::inventory:
            return ui::ExchangeViews::TAB_INVENTORY;
        case ExchangeOverlayView::trades:
            return ui::ExchangeViews::TAB_TRADES;
        // Views without a tab of their own, such as collapsed, large and order_book, end up here.
        default:
            return ui::ExchangeViews::TAB_BROWSE;
    }
}

// Rows alone are not enough, the metrics row must be visible too. The catalogue is asked first,
// because without the item the wait could only time out.
void wait_for_book(const exchange::ExchangeStore& store, ui::ExchangeOrderBook& book) {
    const auto filled = [&] {
        return book.sell_table->topLevelItemCount() > 0 && book.metrics_row->isVisible();
    };
    if (store.item_lookup().count(2000101)) (void)test::run_events_until(filled, SHOT_WAIT_MS);
}

}  // namespace

QImage exchange_overlay_shot(ShotContext& context, ExchangeOverlayView view) {
    AppServices& services = context.shell.services();
    // Declared before the client that uses it, so that it is destroyed after the client, the
    // stores and the window.
    NoTokens no_tokens;
    std::shared_ptr<api::VardantClient> signed_out;
    std::shared_ptr<exchange::ExchangeStore> store;
    if (view == ExchangeOverlayView::signed_out) {
        signed_out = std::make_shared<api::VardantClient>(services.settings(), no_tokens);
        store = std::make_shared<exchange::ExchangeStore>(
            signed_out, nullptr, exchange::ExchangeStoreOptions{&services.clock(), {}});
    } else if (view == ExchangeOverlayView::large) {
        // Made on a thread of its own: the shot's own work is no stall of the
        // window's (the stall record runs this view).
        std::optional<fake::Fault> large;
        ThreadHandle maker = start_thread("shot-catalogue", [&large] {
            large.emplace(fake::Fault::reply("GET", "/api/market/exchange", 200, large_catalogue()));
        });
        (void)test::run_events_until([&] { return !maker.alive(); }, 120'000);
        // Joining before `large` is read guarantees that the thread has finished writing it. It
        // also keeps the captured reference valid if the wait above timed out, as join then blocks
        // until the thread ends.
        maker.join();
        if (!large) return QImage();
        // The reply is registered before the window is shown, because this store is not loaded
        // here: its catalogue comes in only when the window becomes visible.
        context.fake.add_fault(std::move(*large));
        store = std::make_shared<exchange::ExchangeStore>(
            services.vardant_client(), nullptr, exchange::ExchangeStoreOptions{&services.clock(), {}});
    } else {
        store = loaded_store(context);
    }
    if (!store) return QImage();
    // The favourites use the same client as the store and a file of their own next to the config,
    // apart from any other favourites file.
    auto favourites = std::make_shared<exchange::FavouritesStore>(
        signed_out ? signed_out : services.vardant_client(),
        context.shell.config_path().parent_path() / "shot_exchange_favourites.json");
    overlay::ExchangeOverlay window({services.settings(), context.shell.config_path(), store, favourites,
                                     nullptr, nullptr, &services.clock(), nullptr});
    // The large catalogue in a window grown as far as the screen's right half allows.
    if (view == ExchangeOverlayView::large) window.resize(900, 900);
    // Leaves 40 px between the window and x = 1920: a width of 900 puts the left edge at 980. The
    // width is read here, so a resize has to come first.
    window.move(1920 - window.width() - 40, 80);
    if (view == ExchangeOverlayView::large) {
        // Showing the window is what starts the load, so it runs inside the wait. The filter text
        // is set afterwards, to act on the items that have arrived.
        load_and_wait(*store, &exchange::ExchangeStore::items_changed,
                      [&] { window.set_wants_visible(true); });
        window.search->setText("opalo");
    } else {
        window.set_wants_visible(true);
    }
    if (!test::run_events_until_exposed(&window)) return QImage();
    context.wait_until_quiet();
    if (view == ExchangeOverlayView::collapsed) {
        // A click on the title bar, as a player collapses it.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, overlay::ExchangeOverlay::TITLE_H / 2));
        // A body that is still visible means the click did not collapse the window, and no picture
        // is better than a wrong one.
        if (window.body_visible()) return QImage();
    }
    if (view == ExchangeOverlayView::order_book) {
        window.show_order_book(2000101);
        wait_for_book(*store, *window.order_book);
    }
    window.set_tab(tab_of(view));
    context.wait_until_quiet();
    QCoreApplication::processEvents();
    QImage image = compose_overlay_shot({&window});
    window.set_wants_visible(false);
    // Only the client made for this shot is closed, after the window is hidden. In the other views
    // the pointer is null and the services' client stays open.
    if (signed_out) signed_out->close();
    return image;
}

QImage exchange_page_shot(ShotContext& context, ExchangePageView view) {
    ui::MainWindow& window = context.window;
    window.sidebar_->set_active(ui::PAGE_EXCHANGE);
    auto* page = dynamic_cast<ui::ExchangePage*>(window.ensure_page(ui::PAGE_EXCHANGE));
    if (page == nullptr) return QImage();
    context.wait_until_quiet();
    // Indexed by the numeric value of the view, so the entries must keep the order of
    // ExchangePageView: value 3 gives the orders tab. A view added to the enum needs an entry
    // here, or the read goes past the six.
    const int tabs[] = {ui::ExchangeViews::TAB_BROWSE,     ui::ExchangeViews::TAB_BROWSE,
                        ui::ExchangeViews::TAB_FAVOURITES, ui::ExchangeViews::TAB_ORDERS,
                        ui::ExchangeViews::TAB_INVENTORY,  ui::ExchangeViews::TAB_TRADES};
    page->set_tab(tabs[int(view)]);
    if (view == ExchangePageView::order_book) page->show_order_book(2000101);
    context.wait_until_quiet();
    QCoreApplication::processEvents();
    QImage image = window.grab().toImage();
    // The page outlives the shot, so after the grab it returns to the browse tab and to the first
    // page of its stack. Otherwise an opened order book could still be showing in a later shot.
    page->set_tab(ui::ExchangeViews::TAB_BROWSE);
    page->views->browse->setCurrentIndex(0);
    return image;
}

}  // namespace vardant::tools
