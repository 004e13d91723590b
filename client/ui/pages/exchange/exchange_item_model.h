#pragma once
// The exchange catalogue as one table: every slim item of the store with what
// its sorting and filtering read computed once per catalogue load, one stable
// sorted order, and a filter pass over that order per keystroke. A row keeps
// only those figures and its place in the catalogue it shares with the store;
// the other texts are made when a cell is shown. The S/B column is painted by
// SellBuyDelegate.
#include <QAbstractTableModel>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::ui {

// The window's columns; the page lists Sell and Buy (PAGE_COL_*) instead of S/B.
enum ItemColumn { COL_NAME = 0, COL_TYPE, COL_SB, COL_MARKUP, COL_UPDATED, ITEM_COLUMNS };
enum PageItemColumn { PAGE_COL_SELL = 2, PAGE_COL_BUY, PAGE_COL_MARKUP, PAGE_COL_UPDATED, PAGE_ITEM_COLUMNS };

class ExchangeItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // `split_counts`: the page's six columns, with Sell and Buy in place of S/B.
    explicit ExchangeItemModel(QObject* parent = nullptr, bool split_counts = false);

    // Recomputes every row of `items` (held, not copied) and sorts them;
    // ages read against `now`.
    void set_items(std::shared_ptr<const Json> items, TimePoint now);
    // Ages read against `now` from here on; the rows stay.
    void set_now(TimePoint now);
    // Lists the rows whose lower-cased name holds the trimmed, lower-cased
    // `search` and, unless `category` is empty, whose top category is it.
    void filter(const QString& search, const QString& category);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sort_column() const;
    Qt::SortOrder sort_order() const { return sort_order_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The slim item id of a shown row.
    std::optional<int64_t> item_id(int row) const;

private:
    // Every cell either layout shows: the window's five, then Sell and Buy.
    enum Cell { CELL_SELL = ITEM_COLUMNS, CELL_BUY, CELLS };
    struct Row {
        // The slim item, inside `items_`.
        const Json* slim = nullptr;
        std::optional<int64_t> id;
        QString name;
        QString lower_name;
        // Shared by the rows of one type or category.
        QString type;
        QString category;
        int64_t sells = 0;
        int64_t buys = 0;
        double markup = 0.0;
        // When it was updated (see time_sort_key); its age is worked out when
        // shown, so a new "now" needs no rebuild.
        double updated = 0.0;
    };
    QString text(const Row& row, int cell) const;
    QVariant sort_value(const Row& row, int cell) const;
    void resort();
    void refilter();

    // The cell shown in each column.
    std::vector<int> cells_;
    std::shared_ptr<const Json> items_;
    std::vector<Row> rows_;
    // Row indices in sort order, and the shown ones among them.
    std::vector<int> order_;
    std::vector<int> shown_;
    QString search_;
    QString category_;
    TimePoint now_{};
    // A cell, not a column.
    int sort_cell_ = COL_UPDATED;
    Qt::SortOrder sort_order_ = Qt::DescendingOrder;
};

// Paints "s/b" with the sell count red, the buy count green, each faint at 0.
class SellBuyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace vardant::ui
