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

struct TabEntry {
    const char* tooltip;
    const char* page_title;
    const char* icon;
};
const std::array<TabEntry, 5> kTabs = {{{"Browse", "Browse", ui::icons::MAGNIFIER},
                                        {"Favourites", "Favourites", ui::icons::STAR_FILLED},
                                        {"My Orders", "My Orders", ui::icons::LIST_BULLETED},
                                        {"Inventory", "Inventory", ui::icons::INVENTORY},
                                        {"Trade Requests", "Trades", ui::icons::TWO_PEOPLE}}};

}  // namespace

ExchangeViews::ExchangeViews(const ExchangeViewsArgs& args, QWidget* owner)
    : QObject(owner),
      _look(args.look),
      _host(args.host),
      _store(args.store),
      _favourites(args.favourites),
      _dialogs(args.dialogs),
      _clock(args.clock) {
    tabs = _look.tab_bar ? build_tab_bar(owner) : build_tab_strip(owner);
    stack = new QStackedWidget(owner);
    browse = new ExchangeBrowseView(*this, stack);
    favourites_view = new ExchangeFavouritesView(*this, stack);
    orders_view = new ExchangeOrdersView(*this, stack);
    inventory_view = new ExchangeInventoryView(*this, stack);
    trades_view = new ExchangeTradesView(*this, stack);
    for (QWidget* view :
         std::initializer_list<QWidget*>{browse, favourites_view, orders_view, inventory_view, trades_view})
        stack->addWidget(view);
    restyle_tabs();
    _stack_guard = stack;
    _tabs_guard = tabs;

    ExchangeOrderBook* book = browse->order_book;
    connect(book, &ExchangeOrderBook::open_entity, this,
            [this](const Json& entity) { _host.open_entity(entity); });
    connect(book, &ExchangeOrderBook::back_requested, this, [this] { browse->setCurrentIndex(0); });
    connect(book, &ExchangeOrderBook::dialog_opened, this, [this](ExchangeDialogFrame* dialog) {
        remember_dialog(dialog);
        emit dialog_opened(dialog);
    });
    if (_store) {
        using Store = exchange::ExchangeStore;
        connect(_store.get(), &Store::items_changed, this, [this] { rebuild_items(); });
        connect(_store.get(), &Store::my_orders_changed, this,
                [this] { orders_view->_populate_orders_tree(); });
        connect(_store.get(), &Store::inventory_changed, this,
                [this] { inventory_view->_populate_inventory_tree(); });
        connect(_store.get(), &Store::trade_requests_changed, this,
                [this] { trades_view->_populate_trades_tree(); });
        rebuild_items();
    }
    if (_favourites) {
        connect(_favourites.get(), &exchange::FavouritesStore::changed, this, [this] {
            if (_active_tab == TAB_FAVOURITES) favourites_view->_populate_favourites();
        });
    }
    _update_auth_visibility();
}

ExchangeViews::~ExchangeViews() {
    set_registered(false);
    // The views refer to this object: they go first, unless their owner already took them.
    delete _stack_guard.data();
    delete _tabs_guard.data();
}

QWidget* ExchangeViews::build_tab_strip(QWidget* owner) {
    auto* strip = new QWidget(owner);
    strip->setObjectName("exchangeTabStrip");
    strip->setFixedWidth(TAB_STRIP_W);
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
        connect(button, &QPushButton::clicked, this, [this, i] { _set_tab(int(i)); });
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
        connect(button, &QPushButton::clicked, this, [this, i] { _set_tab(int(i)); });
        row->addWidget(button);
        tab_buttons[i] = button;
    }
    row->addStretch(1);
    return bar;
}

void ExchangeViews::restyle_tabs() {
    for (size_t i = 0; i < tab_buttons.size(); ++i) {
        const bool active = int(i) == _active_tab;
        if (_look.tab_bar) {
            tab_buttons[i]->setChecked(active);
            continue;
        }
        tab_buttons[i]->setIcon(
            ui::icons::svg_icon(kTabs[i].icon, active ? _look.accent : _look.text_dim, 16));
        tab_buttons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; }"
                           "QPushButton:hover { background: %2; }")
                .arg(active ? TAB_ACTIVE_BG : "transparent", TAB_HOVER_BG));
    }
}

bool ExchangeViews::signed_in() const {
    return _store && _store->client() && _store->client()->is_authenticated();
}

void ExchangeViews::_set_tab(int index) {
    if (index < 0 || index >= int(kTabs.size())) return;
    _active_tab = index;
    stack->setCurrentIndex(index);
    restyle_tabs();
    switch (index) {
        case TAB_FAVOURITES:
            favourites_view->_populate_favourites();
            break;
        case TAB_ORDERS:
            if (_store) _store->load_my_orders();
            break;
        case TAB_INVENTORY:
            if (_store) _store->load_inventory();
            break;
        case TAB_TRADES:
            if (_store) _store->load_trade_requests();
            break;
        default:
            break;
    }
}

void ExchangeViews::_update_auth_visibility() {
    const bool in = signed_in();
    orders_view->tree->setVisible(in);
    orders_view->login_label->setVisible(!in);
    orders_view->bump_all_button->setEnabled(in);
    inventory_view->tree->setVisible(in);
    inventory_view->login_label->setVisible(!in);
    trades_view->tree->setVisible(in);
    trades_view->login_label->setVisible(!in);
    browse->order_book->_update_auth_visibility();
}

void ExchangeViews::_filter_items() { browse->_filter_items(); }

void ExchangeViews::rebuild_items() { browse->rebuild_items(); }

void ExchangeViews::_show_order_book(int64_t item_id) {
    _update_auth_visibility();
    browse->_show_order_book(item_id);
}

void ExchangeViews::_back_to_listings() { browse->order_book->_back_to_listings(); }

void ExchangeViews::_open_order_dialog(const QString& side, const Json& order,
                                       std::optional<int64_t> item_id) {
    browse->order_book->_open_order_dialog(side, order, item_id);
}

void ExchangeViews::view_order_book(int64_t item_id) {
    _set_tab(TAB_BROWSE);
    _show_order_book(item_id);
}

void ExchangeViews::set_registered(bool registered) {
    if (registered == _registered || !_store) return;
    _registered = registered;
    if (registered)
        _store->start_polling();
    else
        _store->stop_polling();
}

void ExchangeViews::set_wanted(bool wanted, bool every_list) {
    if (!wanted) {
        set_registered(false);
        return;
    }
    _update_auth_visibility();
    set_registered(true);
    if (_store) {
        // Every catalogue change already rebuilt the rows: only ages and the filter need a new pass.
        if (_store->items().empty())
            _store->load_items();
        else
            browse->refresh_items();
        if (signed_in()) {
            _store->load_my_orders();
            if (every_list) {
                _store->load_inventory();
                _store->load_trade_requests();
            }
        }
    }
    if (_favourites) _favourites->load_from_server();
}

void ExchangeViews::cleanup() { set_registered(false); }

ExchangeDialogFrame* ExchangeViews::last_dialog() const { return _dialog.data(); }

void ExchangeViews::remember_dialog(ExchangeDialogFrame* dialog) {
    if (_dialog && _dialog != dialog) _dialog->set_remembered(false);
    _dialog = dialog;
}

}  // namespace vardant::ui
