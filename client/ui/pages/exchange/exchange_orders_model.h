#pragma once
// The user's own orders as one table: a row keeps its order's place in the
// list it shares with the store and what its sorting reads; the cell texts
// are made when a cell is shown. Sorted by a column (the window), or by state
// then category whatever the header says (the page).
#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "client/core/json.h"
#include "client/exchange/order_utils.h"

namespace vardant::ui {

class ExchangeOrdersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_ITEM = 0, COL_SIDE, COL_QTY, COL_MARKUP, COL_PLANET, COL_STATUS, COL_UPDATED, COLUMNS };
    using TimePoint = std::chrono::system_clock::time_point;

    // `sortable`: the header sorts; else the rows keep the page's order: by
    // state (active, stale, expired, terminated, closed, then any other),
    // then by `_category_order` (99 when absent), keeping the list's order
    // among equals.
    explicit ExchangeOrdersModel(bool sortable, QObject* parent = nullptr);

    using KeyedOrders = exchange::order_utils::KeyedOrders;
    // Lists the orders of `orders` (held, not copied) on `side` ("all",
    // "BUY" or "SELL"); ages read against `now`. Counting, those two sides
    // and the first order read the orders' keys only.
    void set_orders(std::shared_ptr<const KeyedOrders> orders, const QString& side, TimePoint now);
    // Of every order set, whatever the side listed: those not closed, per side.
    int open_sells() const { return open_sells_; }
    int open_buys() const { return open_buys_; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The enriched order of a shown row; nothing for no row.
    std::optional<Json> order(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    using Order = JsonRecords::Value;
    QString text(Order order, int column) const;
    Order order_at(std::size_t index) const { return orders_->orders[index]; }
    void resort();

    bool sortable_;
    std::shared_ptr<const KeyedOrders> orders_;
    // The shown orders' places in `orders_`, in their shown order.
    std::vector<std::size_t> rows_;
    TimePoint now_{};
    int open_sells_ = 0;
    int open_buys_ = 0;
    int sort_column_ = COL_UPDATED;
    Qt::SortOrder sort_order_ = Qt::DescendingOrder;
};

}  // namespace vardant::ui
