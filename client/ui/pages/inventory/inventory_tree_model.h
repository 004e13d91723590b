#pragma once
// The inventory page's Tree view: the records shown, grouped by container.
// Container nodes carry their count and the sums of TT and estimated value
// over the records beneath them; the records hang below as leaves, each
// level in the order of the view's sort with container nodes first in either
// direction (ties keep the order they had).
//
// The model holds the grouped tree, not an item per record: a refill costs
// the grouping, and a row's texts are made when the view asks for them.
// Leaves read the page's list rows: set another tree, or clear, before the
// rows go. GUI thread only.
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

    // Shows `roots`, their leaves made from `rows` (indexed by record),
    // sorted as the view last asked.
    void set_tree(const std::vector<ContainerNode>& roots, const std::vector<ListRow>& rows);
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
    struct Node {
        int parent = -1;  // 0: a top-level node
        int row = 0;
        QString name;
        QString key;  // what the name column sorts it by
        int64_t count = 0;
        double tt = 0;
        double est = 0;
        std::vector<int> nodes;   // child nodes, above
        std::vector<int> leaves;  // the records' leaves, below
    };
    struct Leaf {
        int parent = 0;
        int row = 0;
        std::size_t record = 0;
    };

    void add_node(const ContainerNode& from, int parent);
    // Orders every level by the sort column and order; rows follow.
    void order_levels();
    bool node_less(int a, int b) const;
    bool leaf_less(int a, int b) const;
    QVariant node_data(const Node& node, int column, int role) const;
    QVariant leaf_data(const Leaf& leaf, int column, int role) const;
    // The node an index names; -1 for a leaf. The invisible root is node 0.
    int node_of(const QModelIndex& index) const;

    std::vector<Node> nodes_;
    std::vector<Leaf> leaves_;
    const std::vector<ListRow>* rows_ = nullptr;
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

// The Tree view on `model`, with the page's look and sorting by header click.
QTreeView* make_tree_view(InventoryTreeModel* model, QWidget* parent);

}  // namespace vardant::ui
