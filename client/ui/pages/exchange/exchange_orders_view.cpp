/*
 * Builds the order table with its filter buttons and turns clicks into store calls or requests to
 * the surrounding views. populate_orders_tree moves the store's shared list into the model under
 * the current filter and rewrites the summary from the model's counts. Double clicks and the
 * context menu start from a row number, copy that row's order out at once and work on the copy,
 * because a refill can give the row to another order. The order's state then decides between
 * editing it and showing its item's order book.
 */
#include "client/ui/pages/exchange/exchange_orders_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "client/core/clock.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Decides both what a double click opens and whether the menu offers Edit and Close.
bool editable(const Json& order) {
    const std::string state = string_member(order, "_state");
    return state == "active" || state == "stale";
}

}  // namespace

ExchangeOrdersView::ExchangeOrdersView(ExchangeViews& views, QWidget* parent)
    : QWidget(parent), views_(views) {
    const ExchangeLook& look = views.look();
    QVBoxLayout* column = look.view_layout(this);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(look.view_spacing);
    all_button = look.button("All", look.accent_all_filter, true, this);
    buy_button = look.button("Buy", false, true, this);
    sell_button = look.button("Sell", false, true, this);
    bump_all_button = look.button("Bump All", false, true, this);
    filters->addWidget(all_button);
    filters->addWidget(buy_button);
    filters->addWidget(sell_button);
    filters->addStretch(1);
    filters->addWidget(bump_all_button);
    column->addLayout(filters);

    summary = new QLabel(this);
    summary->setStyleSheet(look.summary_style);
    column->addWidget(summary);

    orders = new ExchangeOrdersModel(look.sortable_orders, this);
    tree = look.list_view(orders, look.order_tree_widths, this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The same look setting went to the model above, so the header offers sorting only where the
    // model obeys it.
    if (look.sortable_orders) {
        tree->setSortingEnabled(true);
        // Enabling sorting already sorts by the header's current section, so the wanted column is
        // set after it. The model has no list yet; it remembers the column and uses it when orders
        // arrive.
        tree->sortByColumn(COL_UPDATED, Qt::DescendingOrder);
    }
    column->addWidget(tree, 1);

    login_label = ExchangeLook::note("Log in to view your orders", look.login_label_style, this);
    column->addWidget(login_label, 1);

    connect(all_button, &QPushButton::clicked, this, [this] { set_order_filter("all"); });
    connect(buy_button, &QPushButton::clicked, this, [this] { set_order_filter("BUY"); });
    connect(sell_button, &QPushButton::clicked, this, [this] { set_order_filter("SELL"); });
    connect(bump_all_button, &QPushButton::clicked, this, [this] { on_bump_all(); });
    connect(tree, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { on_order_double_clicked(index.row()); });
    connect(tree, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& pos) { on_orders_context_menu(pos); });
}

// The filter is stored before the refill, so it also holds for later refills, and a choice made
// while signed out takes effect at the next one that goes through.
void ExchangeOrdersView::set_order_filter(const QString& filter) {
    filter_ = filter;
    populate_orders_tree();
}

void ExchangeOrdersView::populate_orders_tree() {
    // Comes before the early return, so that visibility follows a sign-out too. In that case the
    // model and the summary are left as they are.
    views_.update_auth_visibility();
    exchange::ExchangeStore* store = views_.store();
    if (!views_.signed_in() || !store) return;
    orders->set_orders(store->shared_my_orders(), filter_, views_.clock().utc_now());
    summary->setText(
        QStringLiteral("%1 sell · %2 buy orders").arg(orders->open_sells()).arg(orders->open_buys()));
}

// Row -1, or a row past the end, gives a null Json, which make_orders_menu answers with no menu.
Json ExchangeOrdersView::order_of(int row) const { return orders->order(row).value_or(Json(nullptr)); }

// Does nothing when the order has no whole-number item id, since the dialog is opened for an item.
// An order without a type opens as a sell order.
void ExchangeOrdersView::edit(const Json& order) {
    const auto item_id = exchange::order_utils::whole_number(member(order, "item_id"));
    if (!item_id) return;
    const std::string type = string_member(order, "type");
    views_.open_order_dialog(type.empty() ? "SELL" : qs(type), order, *item_id);
}

void ExchangeOrdersView::view_book(const Json& order) {
    if (const auto item_id = exchange::order_utils::whole_number(member(order, "item_id")))
        views_.view_order_book(*item_id);
}

void ExchangeOrdersView::on_order_double_clicked(int row) {
    const Json order = order_of(row);
    if (editable(order))
        edit(order);
    else
        view_book(order);
}

QMenu* ExchangeOrdersView::make_orders_menu(int row) {
    const Json order = order_of(row);
    if (!order.is_object()) return nullptr;
    // The unique_ptr owns the menu until release hands it to the caller. The tree is its parent as
    // well, but a menu deleted first takes itself off the tree, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(tree);
    menu->setStyleSheet(views_.look().menu_style);
    const bool can_edit = editable(order);
    // The entries hold the order itself: a store signal may rebuild the tree while the menu is open.
    if (can_edit) connect(menu->addAction("Edit"), &QAction::triggered, this, [this, order] { edit(order); });
    connect(menu->addAction("View Order Book"), &QAction::triggered, this,
            [this, order] { view_book(order); });
    if (can_edit) {
        const Json id = member(order, "id");
        // Keeps only the id, and asks for the store when the entry is picked, as there may be none
        // by then.
        connect(menu->addAction("Close"), &QAction::triggered, this, [this, id] {
            if (views_.store()) views_.store()->close_order(api::ValueText(id));
        });
    }
    return menu.release();
}

void ExchangeOrdersView::on_orders_context_menu(const QPoint& pos) {
    const QModelIndex index = tree->indexAt(pos);
    // A click below the last row has no valid index and becomes -1, so no menu opens.
    std::unique_ptr<QMenu> menu(make_orders_menu(index.isValid() ? index.row() : -1));
    // exec blocks until the menu closes while events keep running, so the list may be refilled
    // meanwhile. The picked entry has run by the time the menu is deleted at the end of this
    // method.
    if (menu) menu->exec(tree->viewport()->mapToGlobal(pos));
}

void ExchangeOrdersView::on_bump_all() {
    exchange::ExchangeStore* store = views_.store();
    if (!store) return;
    // Stays disabled until the store answers, so a second click cannot start another bump while
    // one is running.
    bump_all_button->setEnabled(false);
    bump_all_button->setText("Bumping...");
    // The answer may come after the view is gone. The callback therefore holds this guarded
    // pointer, which turns null with the button, and not the view itself. It restores the button
    // on success and failure alike.
    QPointer<QPushButton> button(bump_all_button);
    store->bump_all_orders([button](bool, const Json&) {
        if (!button) return;
        button->setEnabled(true);
        button->setText("Bump All");
    });
}

}  // namespace vardant::ui
