/*
 * Serves inventory rows to a table view on top of two shared lists, the inventory and the item
 * catalogue. set_rows() builds `all_`, one light row per entry, and `rows_`, the places in `all_`
 * that match the search; a view row goes through `rows_` first and `all_` second. data() then
 * reads the held lists through that row, so both must stay held for as long as the rows point into
 * them.
 */
#include "client/ui/pages/exchange/exchange_inventory_model.h"

#include <QColor>

#include <array>
#include <utility>

#include "client/core/release_elsewhere.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

const std::array<QString, ExchangeInventoryModel::COLUMNS> kInventoryHeaders = {"Name", "Type", "Qty",
                                                                                "TT Value", "Demand"};

// An item the catalogue lacks shows as its id, such as "#42", and that text is also what the
// search looks through.
QString item_name(const Json* slim, int64_t id) {
    return slim ? qs(string_member(*slim, "n")) : QStringLiteral("#%1").arg(id);
}

int64_t buy_orders(const Json* slim) {
    return slim ? exchange::order_utils::whole_number(member(*slim, "b")).value_or(0) : 0;
}

}  // namespace

void ExchangeInventoryModel::set_rows(std::shared_ptr<const JsonRecords> rows,
                                      std::shared_ptr<const Json> catalogue,
                                      const exchange::order_utils::ItemLookup& lookup,
                                      const QString& search) {
    beginResetModel();
    rows_.clear();
    // Pointer identity decides: the same two lists mean the `slim` pointers and search keys still
    // hold, so only the filter below runs again. `lookup` isn't compared and must belong to
    // `catalogue`.
    if (rows != rows_held_ || catalogue != catalogue_) {
        // Goes before the old lists are let go, since its rows point into the old catalogue.
        all_.clear();
        search_keys_.clear();
        // What is replaced may be the last copy of a large list.
        release_elsewhere(std::exchange(rows_held_, std::move(rows)));
        release_elsewhere(std::exchange(catalogue_, std::move(catalogue)));
        if (rows_held_) {
            all_.reserve(rows_held_->size());
            for (std::size_t entry = 0; entry < rows_held_->size(); ++entry) {
                Row row;
                row.entry = entry;
                // An entry without a whole-number id gets 0; it is still listed, but item_id()
                // then gives the value that means no item.
                row.id = exchange::order_utils::whole_number((*rows_held_)[entry].member("item_id").to_json())
                             .value_or(0);
                const auto found = lookup.find(row.id);
                row.slim = found == lookup.end() ? nullptr : found->second;
                all_.push_back(row);
            }
        }
    }
    // New lists clear the keys, so differing sizes mean they haven't been made for these rows yet.
    if (!search.isEmpty() && search_keys_.size() != all_.size()) {
        search_keys_.clear();
        search_keys_.reserve(all_.size());
        for (const Row& row : all_) search_keys_.push_back(search_key(item_name(row.slim, row.id)));
    }
    rows_.reserve(search.isEmpty() ? all_.size() : 0);
    // `search_keys_` runs parallel to `all_` but may be empty while there is no search, so the
    // test on `search` must come first.
    for (std::size_t i = 0; i < all_.size(); ++i)
        if (search.isEmpty() || search_keys_[i].contains(search)) rows_.push_back(i);
    endResetModel();
}

QString ExchangeInventoryModel::text(const Row& row, int column) const {
    switch (column) {
        case COL_NAME:
            return item_name(row.slim, row.id);
        case COL_TYPE:
            return row.slim ? qs(string_member(*row.slim, "t")) : QString();
        case COL_QTY: {
            const JsonRecords::Value quantity = (*rows_held_)[row.entry].member("quantity");
            // An entry without a quantity counts as one.
            return quantity.is_null() ? QStringLiteral("1") : value_text(quantity.to_json());
        }
        case COL_VALUE: {
            const auto value =
                exchange::order_utils::number_from((*rows_held_)[row.entry].member("value").to_json());
            return value ? qs(exchange::order_utils::format_ped(*value)) : QString();
        }
        case COL_DEMAND: {
            const int64_t buys = buy_orders(row.slim);
            // A null `slim` gives 0 buy orders, so this return also guards the dereference below.
            // With 5 orders and no "bb" the cell reads "5"; with a "bb" it reads the formatted
            // markup, then "(5)".
            if (buys <= 0) return {};
            const Json& best = member(*row.slim, "bb");
            if (best.is_null()) return QString::number(buys);
            return QStringLiteral("%1 (%2)")
                .arg(qs(exchange::order_utils::format_markup(
                    best, exchange::order_utils::is_absolute_markup(*row.slim))))
                .arg(buys);
        }
        default:
            return {};
    }
}

int64_t ExchangeInventoryModel::item_id(int row) const {
    return row >= 0 && row < int(rows_.size()) ? all_[rows_[size_t(row)]].id : 0;
}

int ExchangeInventoryModel::rowCount(const QModelIndex& parent) const {
    // A flat table: Qt may ask for the children of a valid index too, and a cell has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ExchangeInventoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant ExchangeInventoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= COLUMNS) return {};
    const Row& row = all_[rows_[size_t(index.row())]];
    switch (role) {
        case Qt::DisplayRole:
            return text(row, index.column());
        case Qt::ForegroundRole:
            if (index.column() == COL_DEMAND && buy_orders(row.slim) > 0) return QColor("#4ade80");
            return {};
        default:
            return {};
    }
}

QVariant ExchangeInventoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMNS)
        return {};
    return kInventoryHeaders[size_t(section)];
}

}  // namespace vardant::ui
