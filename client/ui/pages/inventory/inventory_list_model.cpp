/*
 * Feeds a Qt view from a borrowed vector of rows: shown_ maps each table row to a position in that
 * vector, and cells are looked up through it. show_rows and clear replace the mapping inside a
 * model reset, while sort permutes it and moves persistent indexes along. The column and direction
 * last given to sort are kept, so the next show_rows applies them again.
 */
#include "client/ui/pages/inventory/inventory_list_model.h"

#include <QBrush>
#include <QTreeView>

namespace vardant::ui {
namespace {

// COL_TYPE has to stay the last list column: one placed after it would be neither shown nor
// sortable.
constexpr int kListColumns = COL_TYPE + 1;

}  // namespace

InventoryListModel::InventoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

void InventoryListModel::show_rows(const std::vector<ListRow>& rows, const std::vector<std::size_t>& by_name,
                                   const std::vector<std::size_t>& indices) {
    beginResetModel();
    rows_ = &rows;
    shown_ = in_sorted_order(rows, by_name, indices, sort_column_, descending_);
    endResetModel();
}

void InventoryListModel::clear() {
    beginResetModel();
    rows_ = nullptr;
    shown_.clear();
    endResetModel();
}

int InventoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int InventoryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumns;
}

QVariant InventoryListModel::data(const QModelIndex& index, int role) const {
    if (rows_ == nullptr || !index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
    const std::size_t record = shown_[static_cast<std::size_t>(index.row())];
    const ListRow& row = (*rows_)[record];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return row.text(column);
        case Qt::ForegroundRole:
            if (column == COL_MARKUP) return row.custom_markup ? accent_brush() : muted_brush();
            if (column == COL_TOTAL && row.custom_total) return accent_brush();
            return {};
        case SORT_ROLE:
            // sort_values is indexed by column up to COL_TOTAL; later columns sort by their text.
            if (column <= COL_TOTAL) return row.sort_values[static_cast<std::size_t>(column)];
            return row.text(column);
        case RECORD_ROLE:
            // Just the name column carries the record's position, so a reader starting from
            // another cell must go to that column first.
            return column == COL_NAME ? QVariant(static_cast<qulonglong>(record)) : QVariant();
        default:
            return {};
    }
}

QVariant InventoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header_data(list_headers(), section, orientation, role);
}

void InventoryListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kListColumns) return;
    sort_column_ = column;
    descending_ = order == Qt::DescendingOrder;
    // The choice is stored by now, so a sort asked of an empty list takes effect at the next
    // show_rows.
    if (rows_ == nullptr || shown_.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Ties keep the order shown: no name order to read from.
    std::vector<std::size_t> sorted = in_sorted_order(*rows_, {}, shown_, sort_column_, descending_);
    // Inverse of the new order, indexed by record: sorted {7, 2} gives row_of[7] = 0 and row_of[2]
    // = 1.
    std::vector<int> row_of(rows_->size());
    for (std::size_t row = 0; row < sorted.size(); ++row) row_of[sorted[row]] = static_cast<int>(row);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        // The index still holds its old row, so shown_ must not be replaced until this loop is
        // done.
        const std::size_t record = shown_[static_cast<std::size_t>(index.row())];
        after.append(this->index(row_of[record], index.column()));
    }
    shown_ = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QTreeView* make_list_view(InventoryListModel* model, QWidget* parent) {
    QTreeView* view = make_view(model, parent);
    view->setRootIsDecorated(false);
    view->setIndentation(0);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

}  // namespace vardant::ui
