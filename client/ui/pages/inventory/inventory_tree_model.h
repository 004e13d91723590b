#pragma once
// The inventory page's Tree view: the records shown, grouped by container.
// Container nodes carry their count and the sums of TT and estimated value
// over the records beneath them; the records hang below as leaves, each
// level in the order of the view's sort with container nodes first in either
// direction (ties keep the order they had).
//
// The model holds the grouped tree, not an item per record: a refill costs
// the grouping, and a row's texts are made when the view asks for them.
// Leaves read the page's list rows and nodes its container labels: set
// another tree, or clear, before they go. GUI thread only.
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/pages/inventory/inventory_views.h"

#include <QAbstractItemModel>

#include <cstddef>
#include <cstdint>
#include <vector>

class QTreeView;
class QWidget;

namespace vardant::ui {

class InventoryTreeModel : public QAbstractItemModel {
public:
    explicit InventoryTreeModel(QObject* parent = nullptr);

    // Shows `tree`, its nodes named by `labels` and its leaves made from
    // `rows` (indexed by record), sorted as the view last asked.
    void set_tree(ContainerTree tree, const std::vector<ListRow>& rows, const ContainerLabels& labels);
    void clear();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts every level, stable; the view's expanded nodes and selection stay.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // Where a leaf shows: its node and its row there.
    struct LeafPlace {
        std::uint32_t parent = 0;
        int row = 0;
    };

    // Orders every level by the sort column and order; rows follow.
    void order_levels();
    bool node_less(std::uint32_t a, std::uint32_t b) const;
    bool leaf_less(std::size_t a, std::size_t b) const;
    QVariant node_data(std::uint32_t node, int column, int role) const;
    QVariant leaf_data(std::size_t record, int column, int role) const;
    // The node an index names; -1 for a leaf. The invisible root is node 0.
    int node_of(const QModelIndex& index) const;
    // The row of the node or leaf an index's id names.
    int row_of(quintptr id) const;

    // A node's index carries its node number; a leaf's, its record index.
    ContainerTree tree_;
    std::vector<int> node_rows_;          // by node
    std::vector<LeafPlace> leaf_places_;  // by record; only the shown are read
    const std::vector<ListRow>* rows_ = nullptr;
    const ContainerLabels* labels_ = nullptr;
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

// The Tree view on `model`, with the page's look and sorting by header click.
QTreeView* make_tree_view(InventoryTreeModel* model, QWidget* parent);

}  // namespace vardant::ui
