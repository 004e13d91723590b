#include "client/ui/pages/inventory/inventory_tree_model.h"

#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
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

// A leaf's index carries its leaf number with this bit; a node's, its node number.
constexpr quintptr kLeafBit = quintptr{1} << (sizeof(quintptr) * 8 - 1);

// A value of a leaf's column, or none (sorts first, as an empty text would).
struct LeafKey {
    bool has = false;
    double value = 0;
};

bool key_less(const LeafKey& a, const LeafKey& b) {
    if (a.has != b.has) return !a.has;
    return a.has && a.value < b.value;
}

LeafKey leaf_key(const ListRow& row, int column) {
    switch (column) {
        case COL_NAME:
            return {true, row.sort_values[COL_NAME]};
        case kTtColumn:
            return {!row.texts[COL_TT].isEmpty(), row.sort_values[COL_TT]};
        case kEstColumn:
            return {!row.texts[COL_TOTAL].isEmpty(), row.sort_values[COL_TOTAL]};
        default:
            return {};  // a leaf shows no count: all equal
    }
}

// The row's text of `from` with its unit, when it has one.
QString with_unit(const ListRow& row, int from) {
    const QString& text = row.texts[static_cast<std::size_t>(from)];
    return text.isEmpty() ? QString() : text + QStringLiteral(" PED");
}

}  // namespace

InventoryTreeModel::InventoryTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    nodes_.emplace_back();
}

void InventoryTreeModel::set_tree(const std::vector<ContainerNode>& roots, const std::vector<ListRow>& rows) {
    beginResetModel();
    rows_ = &rows;
    nodes_.assign(1, Node{});
    leaves_.clear();
    for (const ContainerNode& root : roots) add_node(root, 0);
    order_levels();
    endResetModel();
}

void InventoryTreeModel::clear() {
    beginResetModel();
    rows_ = nullptr;
    nodes_.assign(1, Node{});
    leaves_.clear();
    endResetModel();
}

void InventoryTreeModel::add_node(const ContainerNode& from, int parent) {
    const int at = static_cast<int>(nodes_.size());
    nodes_[static_cast<std::size_t>(parent)].nodes.push_back(at);
    {
        Node node;
        node.parent = parent;
        node.name = qs(from.name);
        // A root by its whole segment, reference included; a node below by its name.
        node.key = qs(lower_text(parent == 0 ? from.segment : from.name));
        node.count = from.count;
        node.tt = from.tt;
        node.est = from.est;
        node.leaves.reserve(from.leaves.size());
        nodes_.push_back(std::move(node));
    }
    for (const ContainerNode& child : from.children) add_node(child, at);
    for (const std::size_t record : from.leaves) {
        nodes_[static_cast<std::size_t>(at)].leaves.push_back(static_cast<int>(leaves_.size()));
        leaves_.push_back({at, 0, record});
    }
}

bool InventoryTreeModel::node_less(int a, int b) const {
    const Node& x = nodes_[static_cast<std::size_t>(a)];
    const Node& y = nodes_[static_cast<std::size_t>(b)];
    switch (sort_column_) {
        case COL_NAME:
            return x.key < y.key;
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

bool InventoryTreeModel::leaf_less(int a, int b) const {
    const auto& rows = *rows_;
    return key_less(leaf_key(rows[leaves_[static_cast<std::size_t>(a)].record], sort_column_),
                    leaf_key(rows[leaves_[static_cast<std::size_t>(b)].record], sort_column_));
}

void InventoryTreeModel::order_levels() {
    const bool descending = sort_order_ == Qt::DescendingOrder;
    // Descending asks b < a: ties keep their order either way.
    const auto by = [descending](auto less) {
        return [less, descending](int a, int b) { return descending ? less(b, a) : less(a, b); };
    };
    const auto nodes = by([this](int a, int b) { return node_less(a, b); });
    const auto leaves = by([this](int a, int b) { return leaf_less(a, b); });
    for (Node& node : nodes_) {
        std::stable_sort(node.nodes.begin(), node.nodes.end(), nodes);
        if (rows_ != nullptr) std::stable_sort(node.leaves.begin(), node.leaves.end(), leaves);
        int row = 0;
        for (const int child : node.nodes) nodes_[static_cast<std::size_t>(child)].row = row++;
        for (const int leaf : node.leaves) leaves_[static_cast<std::size_t>(leaf)].row = row++;
    }
}

int InventoryTreeModel::node_of(const QModelIndex& index) const {
    if (!index.isValid()) return 0;
    const quintptr id = index.internalId();
    return (id & kLeafBit) != 0 ? -1 : static_cast<int>(id);
}

QModelIndex InventoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kTreeColumns || parent.column() > 0) return {};
    const int at = node_of(parent);
    if (at < 0) return {};
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    const auto place = static_cast<std::size_t>(row);
    if (place < node.nodes.size()) return createIndex(row, column, static_cast<quintptr>(node.nodes[place]));
    const std::size_t leaf = place - node.nodes.size();
    if (leaf < node.leaves.size())
        return createIndex(row, column, static_cast<quintptr>(node.leaves[leaf]) | kLeafBit);
    return {};
}

QModelIndex InventoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const quintptr id = child.internalId();
    const int parent = (id & kLeafBit) != 0 ? leaves_[static_cast<std::size_t>(id & ~kLeafBit)].parent
                                            : nodes_[static_cast<std::size_t>(id)].parent;
    if (parent <= 0) return {};
    return createIndex(nodes_[static_cast<std::size_t>(parent)].row, 0, static_cast<quintptr>(parent));
}

int InventoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const int at = node_of(parent);
    if (at < 0) return 0;
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    return static_cast<int>(node.nodes.size() + node.leaves.size());
}

int InventoryTreeModel::columnCount(const QModelIndex&) const { return kTreeColumns; }

QVariant InventoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const quintptr id = index.internalId();
    if ((id & kLeafBit) != 0)
        return leaf_data(leaves_[static_cast<std::size_t>(id & ~kLeafBit)], index.column(), role);
    return node_data(nodes_[static_cast<std::size_t>(id)], index.column(), role);
}

QVariant InventoryTreeModel::node_data(const Node& node, int column, int role) const {
    if (role == Qt::DisplayRole) {
        switch (column) {
            case COL_NAME:
                return node.name;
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
    const bool root = node.parent == 0;
    if (role == Qt::FontRole && root) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::ForegroundRole) return root ? QBrush(QColor(theme::TEXT)) : muted_brush();
    return {};
}

QVariant InventoryTreeModel::leaf_data(const Leaf& leaf, int column, int role) const {
    if (rows_ == nullptr) return {};
    const ListRow& row = (*rows_)[leaf.record];
    if (role == Qt::DisplayRole) {
        switch (column) {
            case COL_NAME: {
                const auto quantity = static_cast<int64_t>(row.sort_values[COL_QTY]);
                return row.texts[COL_NAME] + qs(quantity_suffix(quantity));
            }
            case kTtColumn:
                return with_unit(row, COL_TT);
            case kEstColumn:
                return with_unit(row, COL_TOTAL);
            default:
                return {};
        }
    }
    if (role == RECORD_ROLE && column == COL_NAME) return static_cast<qulonglong>(leaf.record);
    if (role == Qt::ForegroundRole && column == kEstColumn && row.custom_total) return accent_brush();
    return {};
}

QVariant InventoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header_data(tree_headers(), section, orientation, role);
}

void InventoryTreeModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kTreeColumns) return;
    sort_column_ = column;
    sort_order_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    order_levels();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const quintptr id = index.internalId();
        const int row = (id & kLeafBit) != 0 ? leaves_[static_cast<std::size_t>(id & ~kLeafBit)].row
                                             : nodes_[static_cast<std::size_t>(id)].row;
        after.append(createIndex(row, index.column(), id));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QTreeView* make_tree_view(InventoryTreeModel* model, QWidget* parent) { return make_view(model, parent); }

}  // namespace vardant::ui
