#pragma once
// What the inventory page's two views share: the list's columns and each
// record's row (its texts and sort values, made ahead of the views), the
// orders the list shows rows in, and the look. The views are models over
// these rows: the list in inventory_list_model.h, the tree in
// inventory_tree_model.h.
//
// A view's row carries the index of its enriched record (into the page's
// records) under RECORD_ROLE of column 0. Touches no widget but where a
// function says so.
#include "client/core/json.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QBrush;
class QModelIndex;
class QTreeView;
class QWidget;

namespace vardant::ui {

struct ContainerPaths;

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
// A model's header data from `headers`: the horizontal texts.
QVariant header_data(const QStringList& headers, int section, Qt::Orientation orientation, int role);
// The record index of a view's row at `index`; -1 for none (a container node).
int record_index(const QModelIndex& index);

// The list's sort value of each record's name: its place among the records'
// lower-cased names in the order the view compares texts, equal names sharing
// a place. Comparing these numbers orders rows as comparing the names would,
// at a fraction of the cost.
std::vector<double> name_sort_values(const std::vector<Json>& records);

// What the Tree view shows of each container (ContainerPaths::containers),
// made with the rows: its name (display_name of its segment) and its place
// among all containers in the order the name column sorts them (a root by its
// whole segment lower-cased, a container below by its lower-cased name; equal
// texts share a place).
struct ContainerLabels {
    std::vector<QString> names;
    std::vector<double> places;
};
ContainerLabels container_labels(const ContainerPaths& paths);

// What a record's list row shows, made ahead of the list: the texts of
// columns COL_NAME to COL_TYPE, the sort values of COL_NAME to COL_TOTAL (a
// name's is `name_place`, from name_sort_values) and which of markup and
// total show in the accent colour. Columns after COL_TOTAL sort by text.
// The two amounts' texts (COL_TT, COL_TOTAL) are written from their sort
// values when shown, not kept for every row.
struct ListRow {
    // The kept texts: COL_NAME, COL_QTY, COL_MARKUP, COL_CONTAINER, COL_TYPE.
    std::array<QString, 5> texts;
    std::array<double, COL_TOTAL + 1> sort_values{};
    bool custom_markup = false;
    bool custom_total = false;
    bool has_tt = false;
    bool has_total = false;

    // The text of `column` (COL_NAME to COL_TYPE); empty for an amount the
    // record has not.
    QString text(int column) const;
    // The kept text of `column`; null for the amounts and beyond COL_TYPE.
    const QString* kept_text(int column) const;
};
ListRow list_row(const Json& record, double name_place);
// One row per record; `name_places` from name_sort_values(records).
std::vector<ListRow> list_rows(const std::vector<Json>& records, const std::vector<double>& name_places);

// Every row's index in name order, ties in index order: the list's first
// order, read rather than sorted at a refill.
std::vector<std::size_t> rows_by_name(const std::vector<ListRow>& rows);

// `indices` in the order a sort of the list by `column` gives them, stable
// (ties keep their order in `indices`); descending asks b < a, so ties keep
// their order either way. `by_name` is rows_by_name(rows), or empty.
std::vector<std::size_t> in_sorted_order(const std::vector<ListRow>& rows,
                                         const std::vector<std::size_t>& by_name,
                                         const std::vector<std::size_t>& indices, int column,
                                         bool descending);

// An amount in PED as the views write it ("1,234.50", with " PED" if
// `unit`); nothing without an amount.
QString ped_text(const std::optional<double>& amount, bool unit);
// The colours of a markup or value the user set, and of a market one.
const QBrush& accent_brush();
const QBrush& muted_brush();

// A view on `model` with the page's look (alternating rows, the name column
// stretched and the others fitted to their contents, rows of one height) and
// sorting by header click: the model sorts itself and keeps the order for
// every refill. GUI thread.
QTreeView* make_view(QAbstractItemModel* model, QWidget* parent);

}  // namespace vardant::ui
