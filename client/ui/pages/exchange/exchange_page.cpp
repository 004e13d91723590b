#include "client/ui/pages/exchange/exchange_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include <stdexcept>

#include "client/core/clock.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/exchange/order_utils.h"
#include "client/overlay/exchange_dialog_frame.h"
#include "client/overlay/exchange_item_model.h"
#include "client/overlay/exchange_order_book.h"
#include "client/ui/app_signals.h"
#include "client/ui/theme.h"

namespace vardant::ui {

ExchangePage::ExchangePage(const ExchangePageArgs& args, QWidget* parent)
    : PageBase(parent),
      _signals(args.app_signals),
      _store(args.exchange_store),
      _favourites(args.favourites_store),
      _clock(args.clock) {
    if (!_store || !_favourites) throw std::runtime_error("exchange stores are not ready");
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel("Exchange", this);
    title->setObjectName("pageHeader");
    column->addWidget(title);

    browse_pages = new QStackedWidget(this);
    auto* list_page = new QWidget(browse_pages);
    auto* list_column = new QVBoxLayout(list_page);
    list_column->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QHBoxLayout;
    search = new QLineEdit(list_page);
    search->setPlaceholderText("Search items...");
    category = new QComboBox(list_page);
    category->setMinimumContentsLength(15);
    category->addItem("All Categories");
    for (std::string_view name : exchange::order_utils::CATEGORY_ORDER)
        category->addItem(overlay::qtext(name));
    filters->addWidget(search, 1);
    filters->addWidget(category);
    list_column->addLayout(filters);
    item_model = new overlay::ExchangeItemModel(this);
    item_tree = new QTreeView(list_page);
    item_tree->setModel(item_model);
    item_tree->setUniformRowHeights(true);
    item_tree->setRootIsDecorated(false);
    item_tree->setAlternatingRowColors(true);
    item_tree->setStyleSheet(
        QStringLiteral("QTreeView { alternate-background-color: %1; }").arg(theme::TABLE_ROW_ALT));
    item_tree->setItemDelegateForColumn(overlay::COL_SB, new overlay::SellBuyDelegate(this));
    item_tree->setSortingEnabled(true);
    item_tree->sortByColumn(overlay::COL_UPDATED, Qt::DescendingOrder);
    item_tree->header()->setSectionResizeMode(overlay::COL_NAME, QHeaderView::Stretch);
    item_tree->header()->setStretchLastSection(false);
    list_column->addWidget(item_tree, 1);
    browse_pages->addWidget(list_page);

    order_book = new overlay::ExchangeOrderBook(_store, _favourites, _clock, this, browse_pages);
    browse_pages->addWidget(order_book);
    column->addWidget(browse_pages, 1);

    connect(search, &QLineEdit::textChanged, this, [this] { _filter_items(); });
    connect(category, &QComboBox::currentIndexChanged, this, [this] { _filter_items(); });
    connect(item_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (auto id = item_model->item_id(index.row())) _show_order_book(*id);
    });
    connect(order_book, &overlay::ExchangeOrderBook::back_requested, this,
            [this] { browse_pages->setCurrentIndex(0); });
    connect(order_book, &overlay::ExchangeOrderBook::open_entity, this,
            [this](const Json& entity) { emit _signals.open_entity_overlay(entity); });
    connect(&_signals, &AppSignals::auth_state_changed, this,
            [this] { order_book->_update_auth_visibility(); });
    connect(_store.get(), &exchange::ExchangeStore::items_changed, this, [this] { rebuild_items(); });
    rebuild_items();
}

ExchangePage::~ExchangePage() { set_registered(false); }

void ExchangePage::rebuild_items() {
    item_model->set_items(_store->items(), _clock.utc_now());
    _filter_items();
}

void ExchangePage::_filter_items() {
    item_model->filter(search->text(), category->currentIndex() == 0 ? QString() : category->currentText());
}

void ExchangePage::_show_order_book(int64_t item_id) {
    browse_pages->setCurrentIndex(1);
    order_book->_show_order_book(item_id);
}

void ExchangePage::set_registered(bool registered) {
    // Only transitions count, so a hide before cleanup cannot end another view's polling.
    if (registered == _registered) return;
    _registered = registered;
    if (registered)
        _store->start_polling();
    else
        _store->stop_polling();
}

void ExchangePage::showEvent(QShowEvent* event) {
    PageBase::showEvent(event);
    set_registered(true);
    order_book->_update_auth_visibility();
    if (_store->items().empty()) _store->load_items();
    _store->load_my_orders();
    _store->load_inventory();
    _store->load_trade_requests();
    _favourites->load_from_server();
}

void ExchangePage::hideEvent(QHideEvent* event) {
    PageBase::hideEvent(event);
    set_registered(false);
}

void ExchangePage::cleanup() { set_registered(false); }

}  // namespace vardant::ui
