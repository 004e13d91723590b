#pragma once
// The exchange catalogue as one table: every slim item of the store with its
// texts and sort keys computed once per catalogue load, one stable sorted
// order, and a filter pass over that order per keystroke. The S/B column is
// painted by SellBuyDelegate.
#include <QAbstractTableModel>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "client/core/json.h"

namespace vardant::overlay {

enum ItemColumn { COL_NAME = 0, COL_TYPE, COL_SB, COL_MARKUP, COL_UPDATED, ITEM_COLUMNS };

class ExchangeItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit ExchangeItemModel(QObject* parent = nullptr);

    // Recomputes every row of `items` (ages against `now`) and sorts them.
    void set_items(const Json& items, TimePoint now);
    // Lists the rows whose lower-cased name holds the trimmed, lower-cased
    // `search` and, unless `category` is empty, whose top category is it.
    void filter(const QString& search, const QString& category);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sort_column() const { return _sort_column; }
    Qt::SortOrder sort_order() const { return _sort_order; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The slim item id of a shown row.
    std::optional<int64_t> item_id(int row) const;

private:
    struct Row {
        std::optional<int64_t> id;
        std::array<QString, ITEM_COLUMNS> texts;
        std::array<QVariant, ITEM_COLUMNS> keys;
        QString lower_name;
        QString category;
    };
    void resort();
    void refilter();

    std::vector<Row> _rows;
    // Row indices in sort order, and the shown ones among them.
    std::vector<int> _order;
    std::vector<int> _shown;
    QString _search;
    QString _category;
    int _sort_column = COL_UPDATED;
    Qt::SortOrder _sort_order = Qt::DescendingOrder;
};

// Paints "s/b" with the sell count red, the buy count green, each faint at 0.
class SellBuyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace vardant::overlay
