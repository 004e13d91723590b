#pragma once
// The user's exchange inventory as one table, in the order the service
// keeps it: a row keeps its entry's place in the list it shares with the
// store and its catalogue item's; the cell texts are made when a cell is
// shown. A search lists the rows whose item name holds it.
#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/core/json.h"
#include "client/core/json_records.h"
#include "client/exchange/order_utils.h"

namespace vardant::ui {

class ExchangeInventoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_NAME = 0, COL_TYPE, COL_QTY, COL_VALUE, COL_DEMAND, COLUMNS };

    using QAbstractTableModel::QAbstractTableModel;

    // Lists the entries of `rows` (held, not copied) whose item name holds
    // `search` (trimmed and lower-cased; empty: every entry), naming them
    // from `catalogue` (held too) through its `lookup`. Called again with the
    // same lists (a new search), it reads only the names' search keys, made
    // at the first search over those lists.
    void set_rows(std::shared_ptr<const JsonRecords> rows, std::shared_ptr<const Json> catalogue,
                  const exchange::order_utils::ItemLookup& lookup, const QString& search);

    // The item id of a shown row; 0 for none.
    int64_t item_id(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        std::size_t entry = 0;  // its place in `rows_held_`
        // Inside `catalogue_`; null for an item the catalogue lacks.
        const Json* slim = nullptr;
        int64_t id = 0;
    };
    QString text(const Row& row, int column) const;

    std::shared_ptr<const JsonRecords> rows_held_;
    std::shared_ptr<const Json> catalogue_;
    std::vector<Row> all_;              // every entry of the held list, in its order
    std::vector<QString> search_keys_;  // all_'s names as searched; made at the first search
    std::vector<std::size_t> rows_;     // the shown rows: places in all_
};

}  // namespace vardant::ui
