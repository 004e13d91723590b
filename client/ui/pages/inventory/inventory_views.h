#pragma once
// The inventory page's two views: the flat list and the container tree, both
// QTreeWidgets filled whole from the filtered records, and the item type both
// use, whose ordering keeps container nodes above leaves in either direction.
//
// Each list row and tree leaf carries the index of its enriched record (into
// the page's records) under RECORD_ROLE of column 0; every cell that sorts by
// value carries its sort value under Qt::UserRole (a double, or a QString).
// GUI thread only.
#include "client/core/json.h"

#include <QStringList>
#include <QTreeWidgetItem>
#include <QVariant>

#include <array>
#include <cstddef>
#include <vector>

class QTreeWidget;

namespace vardant::ui {

inline constexpr int COL_NAME = 0;
inline constexpr int COL_QTY = 1;
inline constexpr int COL_TT = 2;
inline constexpr int COL_MARKUP = 3;
inline constexpr int COL_TOTAL = 4;
inline constexpr int COL_CONTAINER = 5;
inline constexpr int COL_TYPE = 6;

inline constexpr int SORT_ROLE = Qt::UserRole;
inline constexpr int RECORD_ROLE = Qt::UserRole + 1;

QStringList list_headers();  // COL_HEADERS
QStringList tree_headers();

// Item types: a container node is told apart without reading its data, as a
// sort compares items some hundred thousand times.
inline constexpr int LEAF_ITEM = QTreeWidgetItem::UserType + 1;
inline constexpr int CONTAINER_ITEM = QTreeWidgetItem::UserType + 2;

// Keeps its texts (the display role), SORT_ROLE and RECORD_ROLE in the item
// itself, every other role as Qt does: a sort reads the sort values without
// Qt's role lookup and copies, and a row costs fewer allocations.
class NumericItem : public QTreeWidgetItem {
public:
    explicit NumericItem(int type = LEAF_ITEM) : QTreeWidgetItem(type) {}
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    static constexpr int kKeptColumns = COL_TYPE + 1;

    // The slot of a role kept here, or null for one Qt keeps.
    const QVariant* kept(int column, int role) const;
    QVariant* kept(int column, int role);
    // Sort values compared as doubles when both are, else as texts.
    bool less(const QVariant& a, const QVariant& b, const QTreeWidgetItem& other) const;

    std::array<QVariant, kKeptColumns> texts_;
    std::array<QVariant, kKeptColumns> sort_values_;
    QVariant record_;
};

// The record index of a list row or tree leaf; -1 for a container node.
int record_index(const QTreeWidgetItem* item);

// The list's sort value of each record's name: its place among the records'
// lower-cased names in the order the view compares texts, equal names sharing
// a place. Comparing these numbers orders rows as comparing the names would,
// at a fraction of the cost. Touches no widget: any thread may call it.
std::vector<double> name_sort_values(const std::vector<Json>& records);

// Refills a view from `records[indices]`, sorting off while the items are added.
// `name_order` from name_sort_values(records).
void fill_list(QTreeWidget* list, const std::vector<Json>& records, const std::vector<double>& name_order,
               const std::vector<std::size_t>& indices);
void fill_tree(QTreeWidget* tree, const std::vector<Json>& records, const std::vector<std::size_t>& indices);

// Builds a view with the page's look, columns and sorting by header click.
QTreeWidget* make_list_view(QWidget* parent);
QTreeWidget* make_tree_view(QWidget* parent);

}  // namespace vardant::ui
