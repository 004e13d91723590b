#pragma once
// The My Orders view: the user's own orders with their age states, a side
// filter, a summary of open orders, Edit / View Order Book / Close and Bump
// All. An order is editable while it is active or stale.
#include <QString>
#include <QWidget>

#include "client/core/json.h"

#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vardant::ui {

class ExchangeViews;

// The page's order of enriched orders: by state (active, stale, expired,
// terminated, closed, then any other), then by `_category_order` (99 when
// absent), keeping the given order among equals.
std::vector<const Json*> orders_by_state_and_category(std::vector<const Json*> orders);

class ExchangeOrdersView : public QWidget {
    Q_OBJECT
public:
    enum Column { COL_ITEM = 0, COL_SIDE, COL_QTY, COL_MARKUP, COL_PLANET, COL_STATUS, COL_UPDATED };

    explicit ExchangeOrdersView(ExchangeViews& views, QWidget* parent = nullptr);

    void populate_orders_tree();
    // "all", "BUY" or "SELL".
    void set_order_filter(const QString& filter);
    void on_bump_all();
    void on_order_double_clicked(QTreeWidgetItem* row);
    void on_orders_context_menu(const QPoint& pos);
    // The row's menu, its entries connected; null for a row without one. The caller owns it.
    QMenu* make_orders_menu(QTreeWidgetItem* row);

    QPushButton* all_button = nullptr;
    QPushButton* buy_button = nullptr;
    QPushButton* sell_button = nullptr;
    QPushButton* bump_all_button = nullptr;
    QLabel* summary = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* login_label = nullptr;

private:
    void edit(const Json& order);
    void view_book(const Json& order);

    ExchangeViews& views_;
    QString filter_ = "all";
};

}  // namespace vardant::ui
