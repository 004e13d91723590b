/*
 * Serves a grouped container tree to Qt's item views without building an object per row. set_tree
 * takes the tree over, keeps pointers to the rows and labels, and has order_levels sort each
 * node's range of child nodes and of leaves in place. The same pass records the row of every node
 * and leaf shown, which parent and sort later read back. An index's internal id tells a node from
 * a leaf by its top bit, and data follows that bit to the node's sums or the record's list row.
 * Any change to the tree's ranges must therefore be followed by order_levels before a view asks
 * again.
 */
#include "client/ui/pages/inventory/inventory_tree_model.h"

#include "client/core/numbers.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace vardant::ui {
namespace {

constexpr int kTreeColumns = 4;  // name, items, TT value, estimated value
constexpr int kItemsColumn = 1;
constexpr int kTtColumn = 2;
constexpr int kEstColumn = 3;

// A leaf's index carries its record index with this bit; a node's, its node number.
constexpr quintptr kLeafBit = quintptr{1} << (sizeof(quintptr) * 8 - 1);

// A value of a leaf's column, or none (sorts first, as an empty text would).
struct LeafKey {
    bool has = false;
    double value = 0;
};

// A missing value comes before any present one, even a negative, and two missing values are equal.
// This keeps the comparison a strict ordering, as sorting requires.
bool key_less(const LeafKey& a, const LeafKey& b) {
    if (a.has != b.has) return !a.has;
    return a.has && a.value < b.value;
}

// Every column is compared as a number, the name included, by the sort value the row already
// holds; no text is made or compared here.
LeafKey leaf_key(const ListRow& row, int column) {
    switch (column) {
        case COL_NAME:
            return {true, row.sort_values[COL_NAME]};
        case kTtColumn:
            return {row.has_tt, row.sort_values[COL_TT]};
        case kEstColumn:
            return {row.has_total, row.sort_values[COL_TOTAL]};
        default:
            return {};  // a leaf shows no count: all equal
    }
}

// The row's text of `from` with its unit, when it has one.
QString with_unit(const ListRow& row, int from) {
    const QString text = row.text(from);
    return text.isEmpty() ? QString() : text + QStringLiteral(" PED");
}

}  // namespace

// Node 0, the invisible root, is there from the start, so index and rowCount can read it on a
// model that was never filled.
InventoryTreeModel::InventoryTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    tree_.nodes.emplace_back();
    node_rows_.assign(1, 0);
}

void InventoryTreeModel::set_tree(ContainerTree tree, const std::vector<ListRow>& rows,
                                  const ContainerLabels& labels) {
    beginResetModel();
    rows_ = &rows;
    labels_ = &labels;
    tree_ = std::move(tree);
    // An empty tree still needs its root node.
    if (tree_.nodes.empty()) tree_.nodes.emplace_back();
    node_rows_.assign(tree_.nodes.size(), 0);
    // Sized for every row, not just the leaves shown, since leaves are addressed by record index.
    leaf_places_.resize(rows.size());
    // Sorting inside the reset means the view first sees the new rows in the order it last asked
    // for.
    order_levels();
    endResetModel();
}

void InventoryTreeModel::clear() {
    beginResetModel();
    // With both pointers dropped the owner may free the rows and labels; order_levels and the data
    // methods test for null.
    rows_ = nullptr;
    labels_ = nullptr;
    tree_ = ContainerTree{};
    tree_.nodes.emplace_back();
    node_rows_.assign(1, 0);
    leaf_places_ = {};
    endResetModel();
}

bool InventoryTreeModel::node_less(std::uint32_t a, std::uint32_t b) const {
    const ContainerTree::Node& x = tree_.nodes[a];
    const ContainerTree::Node& y = tree_.nodes[b];
    switch (sort_column_) {
        case COL_NAME:
            // Names compare by their place in the labels' order, looked up by container number.
            return labels_->places[x.container] < labels_->places[y.container];
        case kItemsColumn:
            return x.count < y.count;
        case kTtColumn:
            return x.tt < y.tt;
        case kEstColumn:
            return x.est < y.est;
        default:
            return false;
    }
}

bool InventoryTreeModel::leaf_less(std::size_t a, std::size_t b) const {
    const auto& rows = *rows_;
    return key_less(leaf_key(rows[a], sort_column_), leaf_key(rows[b], sort_column_));
}

// Sorts each node's two ranges separately and then numbers the rows, so no node moves to another
// parent and container nodes stay above leaves in either direction.
void InventoryTreeModel::order_levels() {
    const bool descending = sort_order_ == Qt::DescendingOrder;
    // Descending asks b < a: ties keep their order either way.
    const auto by = [descending](auto less) {
        return [less, descending](auto a, auto b) { return descending ? less(b, a) : less(a, b); };
    };
    const auto nodes = by([this](std::uint32_t a, std::uint32_t b) { return node_less(a, b); });
    const auto leaves = by([this](std::size_t a, std::size_t b) { return leaf_less(a, b); });
    for (std::size_t at = 0; at < tree_.nodes.size(); ++at) {
        const ContainerTree::Node& node = tree_.nodes[at];
        const auto first_child = tree_.children.begin() + static_cast<std::ptrdiff_t>(node.first_child);
        const auto end_child = tree_.children.begin() + static_cast<std::ptrdiff_t>(node.end_child);
        const auto first_leaf = tree_.leaves.begin() + static_cast<std::ptrdiff_t>(node.first_leaf);
        const auto end_leaf = tree_.leaves.begin() + static_cast<std::ptrdiff_t>(node.end_leaf);
        // The comparisons read through these pointers, and a cleared model may still be asked to
        // sort.
        if (labels_ != nullptr) stable_sort_range(first_child, end_child, nodes);
        if (rows_ != nullptr) stable_sort_range(first_leaf, end_leaf, leaves);
        // One counter runs through both ranges: with two child nodes and three leaves, the nodes
        // get rows 0 and 1 and the leaves rows 2 to 4.
        int row = 0;
        for (auto child = first_child; child != end_child; ++child) node_rows_[*child] = row++;
        for (auto leaf = first_leaf; leaf != end_leaf; ++leaf)
            leaf_places_[*leaf] = {static_cast<std::uint32_t>(at), row++};
    }
}

// An invalid index stands for the top level in Qt's models, hence node 0.
int InventoryTreeModel::node_of(const QModelIndex& index) const {
    if (!index.isValid()) return 0;
    const quintptr id = index.internalId();
    return (id & kLeafBit) != 0 ? -1 : static_cast<int>(id);
}

int InventoryTreeModel::row_of(quintptr id) const {
    return (id & kLeafBit) != 0 ? leaf_places_[static_cast<std::size_t>(id & ~kLeafBit)].row
                                : node_rows_[static_cast<std::size_t>(id)];
}

// Rows below the number of child nodes name nodes, the rest leaves. With two child nodes, row 3 is
// the leaf at first_leaf + 1; a row past end_leaf gives an invalid index.
QModelIndex InventoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kTreeColumns || parent.column() > 0) return {};
    const int at = node_of(parent);
    if (at < 0) return {};
    const ContainerTree::Node& node = tree_.nodes[static_cast<std::size_t>(at)];
    const auto place = static_cast<std::size_t>(row);
    const std::size_t children = node.end_child - node.first_child;
    if (place < children)
        return createIndex(row, column, static_cast<quintptr>(tree_.children[node.first_child + place]));
    const std::size_t leaf = node.first_leaf + (place - children);
    if (leaf < node.end_leaf)
        return createIndex(row, column, static_cast<quintptr>(tree_.leaves[leaf]) | kLeafBit);
    return {};
}

QModelIndex InventoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const quintptr id = child.internalId();
    const std::uint32_t parent = (id & kLeafBit) != 0
                                     ? leaf_places_[static_cast<std::size_t>(id & ~kLeafBit)].parent
                                     : tree_.nodes[static_cast<std::size_t>(id)].parent;
    // The root is never shown, so what hangs directly under it has an invalid parent.
    if (parent == 0) return {};
    // Parents are given in column 0, the only column under which index and rowCount offer
    // children.
    return createIndex(node_rows_[parent], 0, static_cast<quintptr>(parent));
}

int InventoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const int at = node_of(parent);
    if (at < 0) return 0;
    const ContainerTree::Node& node = tree_.nodes[static_cast<std::size_t>(at)];
    return static_cast<int>((node.end_child - node.first_child) + (node.end_leaf - node.first_leaf));
}

int InventoryTreeModel::columnCount(const QModelIndex&) const { return kTreeColumns; }

QVariant InventoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const quintptr id = index.internalId();
    if ((id & kLeafBit) != 0)
        return leaf_data(static_cast<std::size_t>(id & ~kLeafBit), index.column(), role);
    return node_data(static_cast<std::uint32_t>(id), index.column(), role);
}

QVariant InventoryTreeModel::node_data(std::uint32_t at, int column, int role) const {
    const ContainerTree::Node& node = tree_.nodes[at];
    if (role == Qt::DisplayRole) {
        switch (column) {
            case COL_NAME:
                return labels_ != nullptr ? labels_->names[node.container] : QString();
            case kItemsColumn:
                return qs(format_grouped(node.count));
            case kTtColumn:
                return ped_text(node.tt, true);
            case kEstColumn:
                return ped_text(node.est, true);
            default:
                return {};
        }
    }
    if (column != COL_NAME) return {};
    // Top-level containers stand out in bold and full colour; those nested deeper are muted.
    const bool root = node.parent == 0;
    if (role == Qt::FontRole && root) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::ForegroundRole) return root ? QBrush(QColor(theme::TEXT)) : muted_brush();
    return {};
}

QVariant InventoryTreeModel::leaf_data(std::size_t record, int column, int role) const {
    if (rows_ == nullptr) return {};
    const ListRow& row = (*rows_)[record];
    if (role == Qt::DisplayRole) {
        switch (column) {
            case COL_NAME: {
                // The quantity shows only as a suffix of the name, and quantity_suffix gives none
                // for a single item.
                const auto quantity = static_cast<int64_t>(row.sort_values[COL_QTY]);
                return *row.kept_text(COL_NAME) + qs(quantity_suffix(quantity));
            }
            case kTtColumn:
                return with_unit(row, COL_TT);
            case kEstColumn:
                return with_unit(row, COL_TOTAL);
            default:
                return {};
        }
    }
    // Lets the page get from a selected row back to its record; container nodes answer nothing for
    // this role.
    if (role == RECORD_ROLE && column == COL_NAME) return static_cast<qulonglong>(record);
    if (role == Qt::ForegroundRole && column == kEstColumn && row.custom_total) return accent_brush();
    return {};
}

QVariant InventoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header_data(tree_headers(), section, orientation, role);
}

void InventoryTreeModel::sort(int column, Qt::SortOrder order) {
    // Qt views may pass column -1 for "no sorting"; the present order then stays.
    if (column < 0 || column >= kTreeColumns) return;
    // Kept for the next set_tree as well, which sorts by the same column and order.
    sort_column_ = column;
    sort_order_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views may create persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    order_levels();
    QModelIndexList after;
    after.reserve(before.size());
    // A sort leaves node numbers and record indices alone, so each old index finds its new row by
    // its id. This is what keeps expanded nodes and the selection in place.
    for (const QModelIndex& index : before)
        after.append(createIndex(row_of(index.internalId()), index.column(), index.internalId()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QTreeView* make_tree_view(InventoryTreeModel* model, QWidget* parent) { return make_view(model, parent); }

}  // namespace vardant::ui
