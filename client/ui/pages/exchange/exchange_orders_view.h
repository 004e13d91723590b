#pragma once
// The My Orders view: the user's own orders with their age states, a side
// filter, a summary of open orders, Edit / View Order Book / Close and Bump
// All. An order is editable while it is active or stale.
#include <QString>
#include <QWidget>

#include "client/core/json.h"
#include "client/ui/pages/exchange/exchange_orders_model.h"

class QLabel;
class QMenu;
class QPushButton;
class QTreeView;

namespace vardant::ui {

class ExchangeViews;

class ExchangeOrdersView : public QWidget {
    Q_OBJECT
public:
    enum Column {
        COL_ITEM = ExchangeOrdersModel::COL_ITEM,
        COL_SIDE = ExchangeOrdersModel::COL_SIDE,
        COL_QTY = ExchangeOrdersModel::COL_QTY,
        COL_MARKUP = ExchangeOrdersModel::COL_MARKUP,
        COL_PLANET = ExchangeOrdersModel::COL_PLANET,
        COL_STATUS = ExchangeOrdersModel::COL_STATUS,
        COL_UPDATED = ExchangeOrdersModel::COL_UPDATED
    };

    explicit ExchangeOrdersView(ExchangeViews& views, QWidget* parent = nullptr);

    void populate_orders_tree();
    // "all", "BUY" or "SELL".
    void set_order_filter(const QString& filter);
    void on_bump_all();
    // A shown row; -1 for none.
    void on_order_double_clicked(int row);
    void on_orders_context_menu(const QPoint& pos);
    // The row's menu, its entries connected; null for a row without one. The caller owns it.
    QMenu* make_orders_menu(int row);

    QPushButton* all_button = nullptr;
    QPushButton* buy_button = nullptr;
    QPushButton* sell_button = nullptr;
    QPushButton* bump_all_button = nullptr;
    QLabel* summary = nullptr;
    ExchangeOrdersModel* orders = nullptr;
    QTreeView* tree = nullptr;
    QLabel* login_label = nullptr;

private:
    // A copy of the shown row's order; null for none.
    Json order_of(int row) const;
    void edit(const Json& order);
    void view_book(const Json& order);

    ExchangeViews& views_;
    QString filter_ = "all";
};

}  // namespace vardant::ui
