#pragma once
// The inventory page's list: a QTreeWidget of one item per row, shown whole
// from the filtered records, and what the list and the Tree view (its model
// in inventory_tree_model.h) share: the columns, the rows' texts and the look.
//
// Each list row carries the index of its enriched record (into the page's
// records) under RECORD_ROLE of column 0; every cell that sorts by value
// carries its sort value under Qt::UserRole (a double, or a QString).
// GUI thread only, but where a function says otherwise.
#include "client/core/json.h"

#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QVariant>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QBrush;
class QTreeView;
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

// The list's item type.
inline constexpr int ROW_ITEM = QTreeWidgetItem::UserType + 1;

// Keeps its texts (the display role), SORT_ROLE and RECORD_ROLE in the item
// itself, every other role as Qt does: a sort reads the sort values without
// Qt's role lookup and copies, and a row costs fewer allocations.
struct ListRow;

class NumericItem : public QTreeWidgetItem {
public:
    // A list row, its texts and sort values set in place (no item-by-item
    // setData: the list makes a hundred thousand of them at once).
    NumericItem(const ListRow& row, std::size_t record);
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

// The record index of a list row; -1 for none.
int record_index(const QTreeWidgetItem* item);

// An amount in PED as the views write it ("1,234.50", with " PED" if
// `unit`); nothing without an amount.
QString ped_text(const std::optional<double>& amount, bool unit);
// The colours of a markup or value the user set, and of a market one.
const QBrush& accent_brush();
const QBrush& muted_brush();

// The list's sort value of each record's name: its place among the records'
// lower-cased names in the order the view compares texts, equal names sharing
// a place. Comparing these numbers orders rows as comparing the names would,
// at a fraction of the cost. Touches no widget: any thread may call it.
std::vector<double> name_sort_values(const std::vector<Json>& records);

// What a record's list row shows, made ahead of the list (it touches no
// widget: any thread may make it): the texts of columns COL_NAME to COL_TYPE,
// the sort values of COL_NAME to COL_TOTAL (a name's is `name_place`, from
// name_sort_values) and which of markup and total show in the accent colour.
struct ListRow {
    std::array<QString, COL_TYPE + 1> texts;
    std::array<double, COL_TOTAL + 1> sort_values{};
    bool custom_markup = false;
    bool custom_total = false;
};
ListRow list_row(const Json& record, double name_place);
// One row per record; `name_places` from name_sort_values(records).
std::vector<ListRow> list_rows(const std::vector<Json>& records, const std::vector<double>& name_places);

// Every list row's item, made ahead of the list (it touches no widget: any
// thread may make them), so that a refill shows some of them and makes none.
// The items stay owned here while a list shows them: never clear a list they
// are in, nor let it go before them. Items that go while a list shows them
// are taken out of it first (on the list's thread: items handed to another
// thread to be freed are taken out before, with take_list_items).
class ListItems {
public:
    ListItems() = default;
    explicit ListItems(const std::vector<ListRow>& rows);
    ListItems(ListItems&& other) noexcept = default;
    ListItems& operator=(ListItems&& other) noexcept;
    ~ListItems();

    QTreeWidgetItem* at(std::size_t index) const { return items_[index].get(); }
    // A new item for the row at `index`; the one it replaces leaves the list
    // that shows it, if any.
    void replace(std::size_t index, const ListRow& row);
    std::size_t size() const { return items_.size(); }
    // The rows' indices in name order, ties in index order.
    const std::vector<std::size_t>& by_name() const { return by_name_; }

private:
    void take_out_of_lists();

    std::vector<std::unique_ptr<QTreeWidgetItem>> items_;
    std::vector<std::size_t> by_name_;
};

// Shows `items` at `indices` in the list, in its sort order by `rows` (the
// rows the items were made from; ties in the order of `indices`); the items
// it showed before are taken out, not deleted.
void show_list_items(QTreeWidget* list, const std::vector<ListRow>& rows, const ListItems& items,
                     const std::vector<std::size_t>& indices);
// Takes every item out of the list without deleting it.
void take_list_items(QTreeWidget* list);

// Gives a view the page's look: alternating rows, the name column
// stretched and the others fitted to their contents, rows of one height.
void style_view(QTreeView* view);
// Builds the list with the page's look, columns and sorting by header click.
// The list sorts its rows itself (Qt's sorting stays off on it): a header
// click sorts the shown rows again, ties in the order they were shown.
QTreeWidget* make_list_view(QWidget* parent);

}  // namespace vardant::ui
