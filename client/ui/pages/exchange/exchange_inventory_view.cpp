/*
 * Wires a delayed search box, the inventory table and its context menu together. Typing restarts a
 * timer whose timeout runs filter_inventory(); that hands the store's shared lists and the tidied
 * search text to the model, then signals the end of the run. Double clicks and menu entries take
 * the item id from the model by row and pass it on to the parent views object.
 */
#include "client/ui/pages/exchange/exchange_inventory_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "client/exchange/exchange_store.h"
#include "client/ui/pages/exchange/exchange_inventory_model.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/widgets/empty_state.h"

namespace vardant::ui {

ExchangeInventoryView::ExchangeInventoryView(ExchangeViews& views, QWidget* parent)
    : QWidget(parent), views_(views) {
    const ExchangeLook& look = views.look();
    QVBoxLayout* column = look.view_layout(this);
    search = new QLineEdit(this);
    search->setPlaceholderText("Search inventory...");
    search->setStyleSheet(look.input_style);
    column->addWidget(search);
    search_timer = new QTimer(this);
    search_timer->setSingleShot(true);
    search_timer->setInterval(SEARCH_DELAY_MS);

    inventory = new ExchangeInventoryModel(this);
    tree = look.list_view(inventory, look.inventory_widths, this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(tree, 1);
    empty_state = ui::EmptyState::attach(tree, QString::fromUtf8(NO_INVENTORY_TEXT));

    login_label = ExchangeLook::note("Log in to view your inventory", look.login_label_style, this);
    column->addWidget(login_label, 1);

    // start() on a running timer begins the wait again, so a burst of keystrokes filters once. The
    // overload without an argument is picked because textChanged carries a text, not a delay.
    connect(search, &QLineEdit::textChanged, search_timer, qOverload<>(&QTimer::start));
    connect(search_timer, &QTimer::timeout, this, [this] { filter_inventory(); });
    connect(tree, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { on_inv_double_clicked(index.row()); });
    connect(tree, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& pos) { on_inv_context_menu(pos); });
}

void ExchangeInventoryView::populate_inventory_tree() {
    views_.update_auth_visibility();
    filter_inventory();
}

void ExchangeInventoryView::filter_inventory() {
    exchange::ExchangeStore* store = views_.store();
    // Signed out or without a store, the model isn't touched and keeps the rows it had.
    if (!views_.signed_in() || !store) {
        emit filtered();
        return;
    }
    const QString text = search->text().trimmed().toLower();
    // A table can be empty for two reasons, so the text tells an empty inventory from a search
    // without hits.
    empty_state->setText(QString::fromUtf8(text.isEmpty() ? NO_INVENTORY_TEXT : NO_INVENTORY_MATCH_TEXT));
    // While the store hands out the same two lists, the model only filters again and keeps its
    // rows.
    inventory->set_rows(store->shared_inventory(), store->shared_items(), store->item_lookup(), text);
    emit filtered();
}

void ExchangeInventoryView::on_inv_double_clicked(int row) {
    // Id 0 stands for no item, so it opens nothing.
    if (const int64_t id = inventory->item_id(row)) views_.view_order_book(id);
}

void ExchangeInventoryView::sell_inventory_item(int64_t item_id) {
    views_.open_order_dialog("SELL", nullptr, item_id);
}

QMenu* ExchangeInventoryView::make_inv_menu(int row) {
    const int64_t id = inventory->item_id(row);
    if (id == 0) return nullptr;
    auto menu = std::make_unique<QMenu>(tree);
    menu->setStyleSheet(views_.look().menu_style);
    // Captures the id, since the row number may mean another item after the next filter run.
    connect(menu->addAction("Sell"), &QAction::triggered, this, [this, id] { sell_inventory_item(id); });
    connect(menu->addAction("View Order Book"), &QAction::triggered, this,
            [this, id] { views_.view_order_book(id); });
    return menu.release();
}

void ExchangeInventoryView::on_inv_context_menu(const QPoint& pos) {
    const QModelIndex index = tree->indexAt(pos);
    // Empty space becomes row -1, for which the model gives id 0 and make_inv_menu() null.
    std::unique_ptr<QMenu> menu(make_inv_menu(index.isValid() ? index.row() : -1));
    if (menu) menu->exec(tree->viewport()->mapToGlobal(pos));
}

}  // namespace vardant::ui
