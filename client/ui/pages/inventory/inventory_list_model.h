#pragma once
// The inventory page's list: one row per record shown, in the order of the
// view's sort. The model holds the shown records' indices in that order, not
// an item per row: a refill costs the order (none in the list's first order,
// which is read from the rows' name order), a header click a stable sort of
// the rows shown (ties keep the order they had, so a sort by one column and
// then another orders the second's equal values by the first), and a row's
// cells are read from its list row when the view asks for them.
// It reads the page's list rows: show others, or clear, before the rows go.
// GUI thread only.
#include "client/ui/pages/inventory/inventory_views.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <vector>

class QTreeView;
class QWidget;

namespace vardant::ui {

class InventoryListModel : public QAbstractTableModel {
public:
    explicit InventoryListModel(QObject* parent = nullptr);

    // Shows `rows[indices]` in the order of the view's sort, ties in the
    // order of `indices`; `by_name` is rows_by_name(rows), or empty.
    void show_rows(const std::vector<ListRow>& rows, const std::vector<std::size_t>& by_name,
                   const std::vector<std::size_t>& indices);
    void clear();
    // The records shown, top to bottom.
    const std::vector<std::size_t>& shown() const { return shown_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The rows shown sorted again; the selected and the current row stay so.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const std::vector<ListRow>* rows_ = nullptr;
    std::vector<std::size_t> shown_;
    int sort_column_ = COL_NAME;
    bool descending_ = false;
};

// The list view on `model`, with the page's look and sorting by header click.
QTreeView* make_list_view(InventoryListModel* model, QWidget* parent);

}  // namespace vardant::ui
