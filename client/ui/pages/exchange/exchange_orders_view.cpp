#include "client/ui/pages/exchange/exchange_orders_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "client/core/clock.h"
#include "client/exchange/constants.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/payloads.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

constexpr int kOrderRole = Qt::UserRole + 1;
const std::array<std::string_view, 5> kStateOrder = {"active", "stale", "expired", "terminated", "closed"};

int state_rank(std::string_view state) {
    const auto found = std::find(kStateOrder.begin(), kStateOrder.end(), state);
    return int(found - kStateOrder.begin());
}

bool editable(const Json& order) {
    const std::string state = string_member(order, "_state");
    return state == "active" || state == "stale";
}

Json order_of(const QTreeWidgetItem* row) {
    return row ? row->data(0, kOrderRole).value<Json>() : Json(nullptr);
}

}  // namespace

std::vector<const Json*> orders_by_state_and_category(std::vector<const Json*> orders) {
    const auto category_of = [](const Json& order) {
        // The enrichment's order, which places an unknown item with "Other".
        return exchange::order_utils::whole_number(member(order, "_category_order")).value_or(99);
    };
    std::stable_sort(orders.begin(), orders.end(), [&](const Json* a, const Json* b) {
        const int left = state_rank(string_member(*a, "_state"));
        const int right = state_rank(string_member(*b, "_state"));
        if (left != right) return left < right;
        return category_of(*a) < category_of(*b);
    });
    return orders;
}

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

    tree = look.list_tree({"Item", "Side", "Qty", "Markup", "Planet", "Status", "Updated"},
                          look.order_tree_widths, this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    if (look.sortable_orders) {
        tree->setSortingEnabled(true);
        tree->sortByColumn(COL_UPDATED, Qt::DescendingOrder);
    }
    column->addWidget(tree, 1);

    login_label = ExchangeLook::note("Log in to view your orders", look.login_label_style, this);
    column->addWidget(login_label, 1);

    connect(all_button, &QPushButton::clicked, this, [this] { set_order_filter("all"); });
    connect(buy_button, &QPushButton::clicked, this, [this] { set_order_filter("BUY"); });
    connect(sell_button, &QPushButton::clicked, this, [this] { set_order_filter("SELL"); });
    connect(bump_all_button, &QPushButton::clicked, this, [this] { on_bump_all(); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { on_order_double_clicked(row); });
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { on_orders_context_menu(pos); });
}

void ExchangeOrdersView::set_order_filter(const QString& filter) {
    filter_ = filter;
    populate_orders_tree();
}

void ExchangeOrdersView::populate_orders_tree() {
    views_.update_auth_visibility();
    exchange::ExchangeStore* store = views_.store();
    if (!views_.signed_in() || !store) return;
    const ExchangeLook& look = views_.look();
    tree->setSortingEnabled(false);
    tree->clear();
    const Json& mine = store->my_orders();
    std::vector<const Json*> orders;
    int sells = 0;
    int buys = 0;
    if (mine.is_array()) {
        for (const Json& order : mine) {
            const std::string type = string_member(order, "type");
            if (string_member(order, "_state") != "closed") {
                if (type == "SELL") ++sells;
                if (type == "BUY") ++buys;
            }
            if (filter_ == "all" || qs(type) == filter_) orders.push_back(&order);
        }
    }
    summary->setText(QStringLiteral("%1 sell · %2 buy orders").arg(sells).arg(buys));
    if (!look.sortable_orders) orders = orders_by_state_and_category(std::move(orders));

    const auto now = views_.clock().utc_now();
    for (const Json* order : orders) {
        auto* row = look.sortable_orders ? new SortableItem(tree) : new QTreeWidgetItem(tree);
        const auto key = [&](int column, const QVariant& value) {
            if (look.sortable_orders) row->setData(column, SORT_ROLE, value);
        };
        const QString name = qs(string_member(*order, "_item_name"));
        row->setText(COL_ITEM, name);
        key(COL_ITEM, name);
        row->setText(COL_SIDE, qs(string_member(*order, "type")));
        key(COL_SIDE, row->text(COL_SIDE));
        const Json& quantity = member(*order, "quantity");
        row->setText(COL_QTY, quantity.is_null() ? "1" : value_text(quantity));
        key(COL_QTY, exchange::order_utils::number_from(quantity).value_or(1.0));
        const Json& markup = member(*order, "markup");
        if (!markup.is_null()) {
            const Json& absolute = member(*order, "_is_absolute");
            row->setText(COL_MARKUP, qs(exchange::order_utils::format_markup(
                                         markup, absolute.is_boolean() ? absolute.get<bool>() : true)));
            if (auto number = exchange::order_utils::number_from(markup)) key(COL_MARKUP, *number);
        }
        QString planet = qs(string_member(*order, "planet"));
        row->setText(COL_PLANET, planet.isEmpty() ? "Any" : planet);
        key(COL_PLANET, row->text(COL_PLANET));
        const std::string state = string_member(*order, "_state");
        row->setText(COL_STATUS, capitalised(state));
        const std::string_view colour = exchange::constants::status_color(state);
        row->setForeground(COL_STATUS, QColor(colour.empty() ? QString("#666") : qs(colour)));
        key(COL_STATUS, double(state_rank(state)));
        const Json& bumped = member(*order, "bumped_at");
        const Json& when = bumped.is_null() ? member(*order, "updated") : bumped;
        row->setText(COL_UPDATED, qs(exchange::order_utils::format_age(when, now)));
        key(COL_UPDATED, time_sort_key(when));
        row->setData(0, Qt::UserRole, QVariant::fromValue(member(*order, "id")));
        row->setData(0, kOrderRole, QVariant::fromValue(*order));
    }
    if (look.sortable_orders) tree->setSortingEnabled(true);
}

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

void ExchangeOrdersView::on_order_double_clicked(QTreeWidgetItem* row) {
    const Json order = order_of(row);
    if (editable(order))
        edit(order);
    else
        view_book(order);
}

QMenu* ExchangeOrdersView::make_orders_menu(QTreeWidgetItem* row) {
    if (!row) return nullptr;
    const Json order = order_of(row);
    if (!order.is_object()) return nullptr;
    auto menu = std::make_unique<QMenu>(tree);
    menu->setStyleSheet(views_.look().menu_style);
    const bool can_edit = editable(order);
    // The entries hold the order itself: a store signal may rebuild the tree while the menu is open.
    if (can_edit) connect(menu->addAction("Edit"), &QAction::triggered, this, [this, order] { edit(order); });
    connect(menu->addAction("View Order Book"), &QAction::triggered, this,
            [this, order] { view_book(order); });
    if (can_edit) {
        const Json id = member(order, "id");
        connect(menu->addAction("Close"), &QAction::triggered, this, [this, id] {
            if (views_.store()) views_.store()->close_order(api::ValueText(id));
        });
    }
    return menu.release();
}

void ExchangeOrdersView::on_orders_context_menu(const QPoint& pos) {
    std::unique_ptr<QMenu> menu(make_orders_menu(tree->itemAt(pos)));
    if (menu) menu->exec(tree->viewport()->mapToGlobal(pos));
}

void ExchangeOrdersView::on_bump_all() {
    exchange::ExchangeStore* store = views_.store();
    if (!store) return;
    bump_all_button->setEnabled(false);
    bump_all_button->setText("Bumping...");
    QPointer<QPushButton> button(bump_all_button);
    store->bump_all_orders([button](bool, const Json&) {
        if (!button) return;
        button->setEnabled(true);
        button->setText("Bump All");
    });
}

}  // namespace vardant::ui
