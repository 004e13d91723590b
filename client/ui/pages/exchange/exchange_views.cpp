/*
 * Holds the five exchange views in one stack and ties them to the tab selector, the shared stores
 * and the container. A tab change or set_wanted() asks the stores to load, and the stores' change
 * signals then refill the views, so loading and displaying stay separate. One index links the tab
 * buttons, the stack pages and the active tab. The store may be null, in which case the views
 * exist but stay without data. Polling is started and stopped through set_registered() alone,
 * which keeps the starts and stops paired.
 */
#include "client/ui/pages/exchange/exchange_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/api/vardant_client.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/ui/icons.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_favourites_view.h"
#include "client/ui/pages/exchange/exchange_inventory_view.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_orders_view.h"
#include "client/ui/pages/exchange/exchange_trades_view.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

// The icon strip uses the tooltip and the icon, the text bar uses the page title.
struct TabEntry {
    const char* tooltip;
    const char* page_title;
    const char* icon;
};
// The order must match the TAB_ constants and the order in which the views are added to the stack,
// because the position in this array is passed to set_tab() as the index.
const std::array<TabEntry, 5> kTabs = {{{"Browse", "Browse", ui::icons::MAGNIFIER},
                                        {"Favourites", "Favourites", ui::icons::STAR_FILLED},
                                        {"My Orders", "My Orders", ui::icons::LIST_BULLETED},
                                        {"Inventory", "Inventory", ui::icons::INVENTORY},
                                        {"Trade Requests", "Trades", ui::icons::TWO_PEOPLE}}};

}  // namespace

// The child views receive this object while it is still being built. They can use what the
// initialisers above the body have set, but not the view pointers, which are filled one after
// another.
ExchangeViews::ExchangeViews(const ExchangeViewsArgs& args, QWidget* owner)
    : QObject(owner),
      look_(args.look),
      host_(args.host),
      store_(args.store),
      favourites_(args.favourites),
      dialogs_(args.dialogs),
      clock_(args.clock) {
    tabs = look_.tab_bar ? build_tab_bar(owner) : build_tab_strip(owner);
    stack = new QStackedWidget(owner);
    browse = new ExchangeBrowseView(*this, stack);
    favourites_view = new ExchangeFavouritesView(*this, stack);
    orders_view = new ExchangeOrdersView(*this, stack);
    inventory_view = new ExchangeInventoryView(*this, stack);
    trades_view = new ExchangeTradesView(*this, stack);
    for (QWidget* view :
         std::initializer_list<QWidget*>{browse, favourites_view, orders_view, inventory_view, trades_view})
        stack->addWidget(view);
    // Needs the tab buttons built above, and marks Browse as the active tab from the start.
    restyle_tabs();
    // Both widgets belong to the owner, which may delete them before this object goes. The guards
    // then turn null, so the destructor does not delete them a second time.
    stack_guard_ = stack;
    tabs_guard_ = tabs;

    ExchangeOrderBook* book = browse->order_book;
    connect(book, &ExchangeOrderBook::open_entity, this,
            [this](const Json& entity) { host_.open_entity(entity); });
    connect(book, &ExchangeOrderBook::back_requested, this, [this] { browse->setCurrentIndex(0); });
    connect(book, &ExchangeOrderBook::dialog_opened, this, [this](ExchangeDialogFrame* dialog) {
        remember_dialog(dialog);
        emit dialog_opened(dialog);
    });
    if (store_) {
        using Store = exchange::ExchangeStore;
        connect(store_.get(), &Store::items_changed, this, [this] { rebuild_items(); });
        connect(store_.get(), &Store::my_orders_changed, this,
                [this] { orders_view->populate_orders_tree(); });
        connect(store_.get(), &Store::inventory_changed, this,
                [this] { inventory_view->populate_inventory_tree(); });
        connect(store_.get(), &Store::trade_requests_changed, this,
                [this] { trades_view->populate_trades_tree(); });
        // The store is shared and may already hold a catalogue; no items_changed would come for
        // that, so the rows are built once here.
        rebuild_items();
    }
    if (favourites_) {
        connect(favourites_.get(), &exchange::FavouritesStore::changed, this, [this] {
            // A change can be ignored while another tab is active, because set_tab() refills the
            // favourites each time that tab is opened.
            if (active_tab_ == TAB_FAVOURITES) favourites_view->populate_favourites();
        });
    }
    // Touches the trees and labels of several views, so it can run only after all of them exist.
    update_auth_visibility();
}

ExchangeViews::~ExchangeViews() {
    set_registered(false);
    // The views refer to this object: they go first, unless their owner already took them.
    delete stack_guard_.data();
    delete tabs_guard_.data();
}

QWidget* ExchangeViews::build_tab_strip(QWidget* owner) {
    auto* strip = new QWidget(owner);
    strip->setObjectName("exchangeTabStrip");
    strip->setFixedWidth(TAB_STRIP_W);
    // The rule selects the strip by its object name, so the buttons inside do not inherit its
    // background and rounded corner.
    strip->setStyleSheet(
        QStringLiteral("QWidget#exchangeTabStrip { background: %1; border-bottom-left-radius: 8px; }")
            .arg(TAB_BG));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(3, 4, 3, 4);
    column->setSpacing(2);
    for (size_t i = 0; i < kTabs.size(); ++i) {
        auto* button = new QPushButton(strip);
        button->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(kTabs[i].tooltip);
        button->setIconSize(QSize(16, 16));
        connect(button, &QPushButton::clicked, this, [this, i] { set_tab(int(i)); });
        column->addWidget(button);
        tab_buttons[i] = button;
    }
    column->addStretch(1);
    return strip;
}

QWidget* ExchangeViews::build_tab_bar(QWidget* owner) {
    auto* bar = new QWidget(owner);
    bar->setObjectName("exchangeTabBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("QWidget#exchangeTabBar { background: %1; border-bottom: 1px solid %2; }"
                       "QPushButton { background: transparent; color: %3; font-size: 13px; font-weight: bold;"
                       " padding: 6px 16px; border: none; border-bottom: 2px solid transparent; }"
                       "QPushButton:checked { color: %4; border-bottom: 2px solid %4; }"
                       "QPushButton:hover:!checked { color: %5; }")
            .arg(theme::PRIMARY, theme::BORDER, theme::TEXT_MUTED, theme::ACCENT, theme::TEXT));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    for (size_t i = 0; i < kTabs.size(); ++i) {
        auto* button = new QPushButton(kTabs[i].page_title, bar);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { set_tab(int(i)); });
        row->addWidget(button);
        tab_buttons[i] = button;
    }
    row->addStretch(1);
    return bar;
}

void ExchangeViews::restyle_tabs() {
    for (size_t i = 0; i < tab_buttons.size(); ++i) {
        const bool active = int(i) == active_tab_;
        if (look_.tab_bar) {
            // A click on the tab that is already active makes Qt uncheck that button. Setting the
            // state of every button again restores it, and setChecked() does not emit clicked, so
            // set_tab() is not entered again.
            tab_buttons[i]->setChecked(active);
            continue;
        }
        // The colour is passed in when the icon is made, so a change of active tab needs new icons
        // as well as new styles.
        tab_buttons[i]->setIcon(
            ui::icons::svg_icon(kTabs[i].icon, active ? look_.accent : look_.text_dim, 16));
        tab_buttons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; }"
                           "QPushButton:hover { background: %2; }")
                .arg(active ? TAB_ACTIVE_BG : "transparent", TAB_HOVER_BG));
    }
}

bool ExchangeViews::signed_in() const {
    return store_ && store_->client() && store_->client()->is_authenticated();
}

// Switches the tab and refreshes what it shows; an index such as -1 or 5 changes nothing.
// Favourites are filled directly, while orders, inventory and trades are requested from the store:
// tab 4 calls load_trade_requests(), and trade_requests_changed later fills the tree. Browse needs
// no load here.
void ExchangeViews::set_tab(int index) {
    if (index < 0 || index >= int(kTabs.size())) return;
    active_tab_ = index;
    stack->setCurrentIndex(index);
    restyle_tabs();
    switch (index) {
        case TAB_FAVOURITES:
            favourites_view->populate_favourites();
            break;
        case TAB_ORDERS:
            if (store_) store_->load_my_orders();
            break;
        case TAB_INVENTORY:
            if (store_) store_->load_inventory();
            break;
        case TAB_TRADES:
            if (store_) store_->load_trade_requests();
            break;
        default:
            break;
    }
}

// Shows either the tree or the login note in the three views that need an account. This class does
// not listen for sign-in changes itself, so the container has to call this when the sign-in state
// changes.
void ExchangeViews::update_auth_visibility() {
    const bool in = signed_in();
    orders_view->tree->setVisible(in);
    orders_view->login_label->setVisible(!in);
    orders_view->bump_all_button->setEnabled(in);
    inventory_view->tree->setVisible(in);
    inventory_view->login_label->setVisible(!in);
    trades_view->tree->setVisible(in);
    trades_view->login_label->setVisible(!in);
    browse->order_book->update_auth_visibility();
}

void ExchangeViews::filter_items() { browse->filter_items(); }

void ExchangeViews::rebuild_items() { browse->rebuild_items(); }

void ExchangeViews::show_order_book(int64_t item_id) {
    // The order book also depends on the sign-in state, so that is brought up to date before the
    // book is shown.
    update_auth_visibility();
    browse->show_order_book(item_id);
}

void ExchangeViews::back_to_listings() { browse->order_book->back_to_listings(); }

void ExchangeViews::open_order_dialog(const QString& side, const Json& order,
                                      std::optional<int64_t> item_id) {
    browse->order_book->open_order_dialog(side, order, item_id);
}

void ExchangeViews::view_order_book(int64_t item_id) {
    // The order book is part of the Browse view, so without this switch it would open behind
    // another tab.
    set_tab(TAB_BROWSE);
    show_order_book(item_id);
}

// Calls the store only when the state really changes, so two calls with true lead to one
// start_polling(). Without a store the flag stays false.
void ExchangeViews::set_registered(bool registered) {
    if (registered == registered_ || !store_) return;
    // Set before the store is called, so a call that comes back in here meanwhile already sees the
    // new state.
    registered_ = registered;
    if (registered)
        store_->start_polling();
    else
        store_->stop_polling();
}

// Repeating a wish with true keeps the single polling registration but does ask for the data
// again. With false, polling ends and the rows already loaded stay in place.
void ExchangeViews::set_wanted(bool wanted, bool every_list) {
    if (!wanted) {
        set_registered(false);
        return;
    }
    update_auth_visibility();
    set_registered(true);
    if (store_) {
        // Every catalogue change already rebuilt the rows: only ages and the filter need a new pass.
        if (store_->items().empty())
            store_->load_items();
        else
            browse->refresh_items();
        if (signed_in()) {
            store_->load_my_orders();
            // Leaving these two out only delays them, because set_tab() loads each one when its
            // tab is opened.
            if (every_list) {
                store_->load_inventory();
                store_->load_trade_requests();
            }
        }
    }
    // Stands outside the store check because favourites have their own store and can exist without
    // the other.
    if (favourites_) favourites_->load_from_server();
}

// The destructor unregisters too; after this call that second attempt does nothing.
void ExchangeViews::cleanup() { set_registered(false); }

ExchangeDialogFrame* ExchangeViews::last_dialog() const { return dialog_.data(); }

// Passing the current dialog again keeps it remembered. The stored pointer is guarded, so once the
// dialog is destroyed last_dialog() returns null.
void ExchangeViews::remember_dialog(ExchangeDialogFrame* dialog) {
    if (dialog_ && dialog_ != dialog) dialog_->set_remembered(false);
    dialog_ = dialog;
}

}  // namespace vardant::ui
