#include "client/ui/pages/exchange/exchange_inventory_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/payloads.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/empty_state.h"

namespace vardant::ui {

namespace {

constexpr int kRowRole = Qt::UserRole + 1;

int64_t item_id_of(const QTreeWidgetItem* row) { return row ? row->data(0, Qt::UserRole).toLongLong() : 0; }

}  // namespace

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

    tree = look.list_tree({"Name", "Type", "Qty", "TT Value", "Demand"}, look.inventory_widths, this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(tree, 1);
    empty_state = ui::EmptyState::attach(tree, QString::fromUtf8(NO_INVENTORY_TEXT));

    login_label = ExchangeLook::note("Log in to view your inventory", look.login_label_style, this);
    column->addWidget(login_label, 1);

    connect(search, &QLineEdit::textChanged, search_timer, qOverload<>(&QTimer::start));
    connect(search_timer, &QTimer::timeout, this, [this] { filter_inventory(); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { on_inv_double_clicked(row); });
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { on_inv_context_menu(pos); });
}

void ExchangeInventoryView::populate_inventory_tree() {
    views_.update_auth_visibility();
    filter_inventory();
}

void ExchangeInventoryView::filter_inventory() {
    exchange::ExchangeStore* store = views_.store();
    if (!views_.signed_in() || !store) {
        emit filtered();
        return;
    }
    const QString text = search->text().trimmed().toLower();
    empty_state->setText(QString::fromUtf8(text.isEmpty() ? NO_INVENTORY_TEXT : NO_INVENTORY_MATCH_TEXT));
    tree->setUpdatesEnabled(false);
    tree->clear();
    const Json& rows = store->inventory();
    const auto& lookup = store->item_lookup();
    if (rows.is_array()) {
        for (const Json& entry : rows) {
            const int64_t id = exchange::order_utils::whole_number(member(entry, "item_id")).value_or(0);
            auto found = lookup.find(id);
            const Json* slim = found == lookup.end() ? nullptr : found->second;
            const QString name = slim ? qs(string_member(*slim, "n")) : QStringLiteral("#%1").arg(id);
            if (!text.isEmpty() && !name.toLower().contains(text)) continue;
            auto* row = new QTreeWidgetItem(tree);
            row->setText(0, name);
            row->setText(1, slim ? qs(string_member(*slim, "t")) : QString());
            const Json& quantity = member(entry, "quantity");
            row->setText(2, quantity.is_null() ? "1" : value_text(quantity));
            const auto value = exchange::order_utils::number_from(member(entry, "value"));
            row->setText(3, value ? qs(exchange::order_utils::format_ped(*value)) : QString());
            const int64_t buys =
                slim ? exchange::order_utils::whole_number(member(*slim, "b")).value_or(0) : 0;
            if (buys > 0) {
                const Json& best = member(*slim, "bb");
                row->setText(4, best.is_null()
                                    ? QString::number(buys)
                                    : QStringLiteral("%1 (%2)")
                                          .arg(qs(exchange::order_utils::format_markup(
                                              best, exchange::order_utils::is_absolute_markup(*slim))))
                                          .arg(buys));
                row->setForeground(4, QColor("#4ade80"));
            }
            row->setData(0, Qt::UserRole, qint64(id));
            row->setData(0, kRowRole, QVariant::fromValue(entry));
        }
    }
    tree->setUpdatesEnabled(true);
    emit filtered();
}

void ExchangeInventoryView::on_inv_double_clicked(QTreeWidgetItem* row) {
    if (const int64_t id = item_id_of(row)) views_.view_order_book(id);
}

void ExchangeInventoryView::sell_inventory_item(int64_t item_id) {
    views_.open_order_dialog("SELL", nullptr, item_id);
}

QMenu* ExchangeInventoryView::make_inv_menu(QTreeWidgetItem* row) {
    const int64_t id = item_id_of(row);
    if (id == 0) return nullptr;
    auto menu = std::make_unique<QMenu>(tree);
    menu->setStyleSheet(views_.look().menu_style);
    connect(menu->addAction("Sell"), &QAction::triggered, this, [this, id] { sell_inventory_item(id); });
    connect(menu->addAction("View Order Book"), &QAction::triggered, this,
            [this, id] { views_.view_order_book(id); });
    return menu.release();
}

void ExchangeInventoryView::on_inv_context_menu(const QPoint& pos) {
    std::unique_ptr<QMenu> menu(make_inv_menu(tree->itemAt(pos)));
    if (menu) menu->exec(tree->viewport()->mapToGlobal(pos));
}

}  // namespace vardant::ui
