#include "client/ui/pages/inventory/inventory_views.h"

#include "client/core/inventory_utils.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "client/ui/fitted_columns.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

namespace vardant::ui {
namespace {

// The text the list sorts a name by.
QString name_key(const Json& record) {
    return qs(lower_text(qs(string_member_view(record, "item_name")).toStdString()));
}

QTreeWidgetItem* list_item(const ListRow& row, std::size_t index) {
    auto* item = new NumericItem(row, index);
    item->setForeground(COL_MARKUP, row.custom_markup ? accent_brush() : muted_brush());
    if (row.custom_total) item->setForeground(COL_TOTAL, accent_brush());
    return item;
}

// Doubles in a strict order, a NaN after every number (none comes from the
// service, whose numbers are JSON's).
bool key_less(double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

// What a shown row sorts by in a column, a number or a text; a number sorts
// before a text (a column holds one or the other).
struct SortKey {
    bool numeric = false;
    double number = 0;
    QString text;
};

bool key_less(const QString* a, const QString* b) { return *a < *b; }
bool key_less(const SortKey& a, const SortKey& b) {
    if (a.numeric != b.numeric) return a.numeric;
    return a.numeric ? key_less(a.number, b.number) : a.text < b.text;
}

// Stable: entries whose keys tie keep the order they came in. Descending
// asks b < a, as Qt's own sort does, so ties keep their order either way.
template <typename Key, typename Value>
std::vector<Value> sorted_values(std::vector<std::pair<Key, Value>> keyed, bool descending) {
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        return descending ? key_less(b.first, a.first) : key_less(a.first, b.first);
    });
    std::vector<Value> values;
    values.reserve(keyed.size());
    for (auto& entry : keyed) values.push_back(entry.second);
    return values;
}

bool sorted_descending(const QTreeWidget* list) {
    return list->header()->sortIndicatorOrder() == Qt::DescendingOrder;
}

// Rows `indices` (rising) in the order of their names, read from `by_name`
// (every row's index in name order, ties in index order): what the stable
// sort of the rows by name gives, without sorting them.
std::vector<std::size_t> in_name_order(const std::vector<ListRow>& rows,
                                       const std::vector<std::size_t>& by_name,
                                       const std::vector<std::size_t>& indices, bool descending) {
    std::vector<char> shown(rows.size());
    for (const auto i : indices) shown[i] = 1;
    std::vector<std::size_t> ordered;
    ordered.reserve(indices.size());
    if (!descending) {
        for (const auto i : by_name)
            if (shown[i] != 0) ordered.push_back(i);
        return ordered;
    }
    // Down: the groups of equal names from the last, each in index order.
    const auto place = [&](std::size_t at) { return rows[by_name[at]].sort_values[COL_NAME]; };
    for (std::size_t end = by_name.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && place(begin - 1) == place(end - 1)) --begin;
        for (std::size_t at = begin; at < end; ++at)
            if (shown[by_name[at]] != 0) ordered.push_back(by_name[at]);
        end = begin;
    }
    return ordered;
}

// The rows in the order the list's sort column and direction give them.
std::vector<std::size_t> in_sorted_order(const QTreeWidget* list, const std::vector<ListRow>& rows,
                                         const ListItems& items, const std::vector<std::size_t>& indices) {
    const int column = list->sortColumn();
    if (column < COL_NAME || column > COL_TYPE) return indices;
    const auto at = static_cast<std::size_t>(column);
    const bool descending = sorted_descending(list);
    // The list's first order, and the one most kept: read, not sorted, when
    // the rows shown are enough of all for a walk over all to pay.
    if (column == COL_NAME && items.by_name().size() == rows.size() && indices.size() >= rows.size() / 8 &&
        std::adjacent_find(indices.begin(), indices.end(), std::greater_equal<>()) == indices.end()) {
        return in_name_order(rows, items.by_name(), indices, descending);
    }
    if (column <= COL_TOTAL) {
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(indices.size());
        for (const auto i : indices) keyed.emplace_back(rows[i].sort_values[at], i);
        return sorted_values(std::move(keyed), descending);
    }
    std::vector<std::pair<const QString*, std::size_t>> keyed;
    keyed.reserve(indices.size());
    for (const auto i : indices) keyed.emplace_back(&rows[i].texts[at], i);
    return sorted_values(std::move(keyed), descending);
}

// The key a shown item sorts by: its sort value, a number or a text, else its text.
SortKey item_key(const QTreeWidgetItem& item, int column) {
    const QVariant value = item.data(column, SORT_ROLE);
    if (value.metaType() == QMetaType::fromType<double>()) return {true, value.toDouble(), {}};
    return {false, 0, value.isValid() ? value.toString() : item.text(column)};
}

// The shown rows sorted again by the header's column and direction, ties in
// the order they were shown (a sort by one column, then by another, keeps
// the first order within equal values of the second).
// The selected and the current row stay so, and the list stays where it
// was scrolled to, as with Qt's own sort.
void sort_shown_items(QTreeWidget* list) {
    const int column = list->sortColumn();
    if (column < 0 || list->topLevelItemCount() < 2) return;
    QTreeWidgetItem* current = list->currentItem();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    const int scrolled = list->verticalScrollBar()->value();
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    const QList<QTreeWidgetItem*> shown = list->invisibleRootItem()->takeChildren();
    std::vector<std::pair<SortKey, QTreeWidgetItem*>> keyed;
    keyed.reserve(static_cast<std::size_t>(shown.size()));
    for (QTreeWidgetItem* item : shown) keyed.emplace_back(item_key(*item, column), item);
    const std::vector<QTreeWidgetItem*> ordered = sorted_values(std::move(keyed), sorted_descending(list));
    list->addTopLevelItems(QList<QTreeWidgetItem*>(ordered.begin(), ordered.end()));
    if (current != nullptr) list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    list->doItemsLayout();  // the scroll range of the rows added
    list->verticalScrollBar()->setValue(scrolled);
    list->setUpdatesEnabled(updates);
}

QString view_style() {
    return QStringLiteral(
               "QTreeView { background-color: %1; alternate-background-color: %2; border: 1px solid %3;"
               " border-radius: 4px; color: %4; }"
               "QTreeView::item { min-height: 24px; }"
               "QTreeView::item:selected { background-color: %5; color: white; }"
               "QTreeView::item:hover { background-color: %6; }")
        .arg(QLatin1String(theme::PRIMARY), QLatin1String(theme::TABLE_ROW_ALT), QLatin1String(theme::BORDER),
             QLatin1String(theme::TEXT), QLatin1String(theme::ACCENT), QLatin1String(theme::HOVER));
}

}  // namespace

QString ped_text(const std::optional<double>& amount, bool unit) {
    if (!amount) return {};
    return qs(inventory_utils::format_ped(*amount)) + (unit ? QStringLiteral(" PED") : QString());
}

// Made once: a brush made per cell costs an allocation each.
const QBrush& accent_brush() {
    static const QBrush brush{QColor(theme::ACCENT)};
    return brush;
}

const QBrush& muted_brush() {
    static const QBrush brush{QColor(theme::TEXT_MUTED)};
    return brush;
}

void style_view(QTreeView* view) {
    view->setAlternatingRowColors(true);
    view->setStyleSheet(view_style());
    QHeaderView* header = view->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setResizeContentsPrecision(FITTED_ROWS);
    header->setSectionResizeMode(COL_NAME, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    view->setUniformRowHeights(true);
}

QStringList list_headers() {
    return {QStringLiteral("Name"),   QStringLiteral("Qty"),         QStringLiteral("TT Value"),
            QStringLiteral("Markup"), QStringLiteral("Total Value"), QStringLiteral("Container"),
            QStringLiteral("Type")};
}

QStringList tree_headers() {
    return {QStringLiteral("Name"), QStringLiteral("Items"), QStringLiteral("TT Value"),
            QStringLiteral("Est. Value")};
}

NumericItem::NumericItem(const ListRow& row, std::size_t record) : QTreeWidgetItem(ROW_ITEM) {
    for (std::size_t column = COL_NAME; column <= COL_TYPE; ++column) texts_[column] = row.texts[column];
    for (std::size_t column = COL_NAME; column <= COL_TOTAL; ++column)
        sort_values_[column] = row.sort_values[column];
    record_ = static_cast<qulonglong>(record);
}

QVariant NumericItem::data(int column, int role) const {
    const QVariant* value = kept(column, role);
    return value ? *value : QTreeWidgetItem::data(column, role);
}

void NumericItem::setData(int column, int role, const QVariant& value) {
    QVariant* slot = kept(column, role);
    if (slot == nullptr) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    // A fresh slot holds no value: no comparison of values of two types.
    if (slot->isValid() ? *slot == value : !value.isValid()) return;
    *slot = value;
    if (treeWidget() != nullptr) emitDataChanged();
}

const QVariant* NumericItem::kept(int column, int role) const {
    if (column >= 0 && column < kKeptColumns) {
        if (role == SORT_ROLE) return &sort_values_[static_cast<std::size_t>(column)];
        // Qt keeps one value for both.
        if (role == Qt::DisplayRole || role == Qt::EditRole) return &texts_[static_cast<std::size_t>(column)];
    }
    if (role == RECORD_ROLE && column == COL_NAME) return &record_;
    return nullptr;
}

QVariant* NumericItem::kept(int column, int role) {
    return const_cast<QVariant*>(std::as_const(*this).kept(column, role));
}

bool NumericItem::operator<(const QTreeWidgetItem& other) const {
    const QTreeWidget* view = treeWidget();
    const int column = view ? view->sortColumn() : 0;
    const QVariant* a = kept(column, SORT_ROLE);
    const auto* numeric = dynamic_cast<const NumericItem*>(&other);
    const QVariant* b = numeric ? numeric->kept(column, SORT_ROLE) : nullptr;
    if (a == nullptr || b == nullptr)
        return less(data(column, SORT_ROLE), other.data(column, SORT_ROLE), other);
    return less(*a, *b, other);
}

bool NumericItem::less(const QVariant& a, const QVariant& b, const QTreeWidgetItem& other) const {
    if (!a.isValid() || !b.isValid()) return QTreeWidgetItem::operator<(other);
    const QMetaType real = QMetaType::fromType<double>();
    if (a.metaType() == real && b.metaType() == real)
        return *static_cast<const double*>(a.constData()) < *static_cast<const double*>(b.constData());
    const QMetaType text = QMetaType::fromType<QString>();
    if (a.metaType() == text && b.metaType() == text)
        return *static_cast<const QString*>(a.constData()) < *static_cast<const QString*>(b.constData());
    return a.toString() < b.toString();
}

int record_index(const QTreeWidgetItem* item) {
    if (item == nullptr) return -1;
    const QVariant index = item->data(COL_NAME, RECORD_ROLE);
    return index.isValid() ? static_cast<int>(index.toULongLong()) : -1;
}

ListRow list_row(const Json& record, double name_place) {
    ListRow row;
    const auto tt = optional_number_member(record, "_tt_value");
    const auto custom = optional_number_member(record, "_markup");
    const auto market = optional_number_member(record, "_market_price");
    const auto total = optional_number_member(record, "_total_value");
    const bool absolute = record.value("_is_absolute", true);
    const int64_t quantity = quantity_of(record);
    row.texts = {qs(string_member_view(record, "item_name")),
                 qs(format_grouped(quantity)),
                 ped_text(tt, false),
                 custom   ? qs(inventory_utils::format_markup(*custom, absolute))
                 : market ? qs(inventory_utils::format_markup(*market, absolute))
                          : QStringLiteral("—"),
                 ped_text(total, false),
                 qs(string_member_view(record, "container")),
                 qs(string_member_view(record, "_category"))};
    row.sort_values = {name_place, static_cast<double>(quantity), tt.value_or(-1),
                       custom ? *custom : (market && *market != 0 ? *market : -1), total.value_or(-1)};
    row.custom_markup = custom.has_value();
    row.custom_total = record.value("_value_source", std::string()) == "custom";
    return row;
}

std::vector<ListRow> list_rows(const std::vector<Json>& records, const std::vector<double>& name_places) {
    std::vector<ListRow> rows;
    rows.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        rows.push_back(list_row(records[i], i < name_places.size() ? name_places[i] : 0));
    return rows;
}

std::vector<double> name_sort_values(const std::vector<Json>& records) {
    std::vector<QString> keys;
    keys.reserve(records.size());
    for (const Json& record : records) keys.push_back(name_key(record));
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<double> places(records.size());
    double place = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]] != keys[order[i]]) ++place;
        places[order[i]] = place;
    }
    return places;
}

ListItems::ListItems(const std::vector<ListRow>& rows) {
    // Made in name order, the list's first order: showing them, the list
    // then reads them in the order they lie in memory, where reading 100,000
    // of them in another costs a cache miss each.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        return rows[a].sort_values[COL_NAME] < rows[b].sort_values[COL_NAME];
    });
    items_.resize(rows.size());
    for (const std::size_t i : order) items_[i].reset(list_item(rows[i], i));
    by_name_ = std::move(order);
}

void ListItems::replace(std::size_t index, const ListRow& row) { items_[index].reset(list_item(row, index)); }

ListItems& ListItems::operator=(ListItems&& other) noexcept {
    if (this != &other) {
        take_out_of_lists();
        items_ = std::move(other.items_);
        by_name_ = std::move(other.by_name_);
    }
    return *this;
}

ListItems::~ListItems() { take_out_of_lists(); }

void ListItems::take_out_of_lists() {
    // Deleted while shown, each item would search the list to leave it; the
    // list shows only these items, so it gives them all up at once.
    for (const auto& item : items_)
        if (item && item->treeWidget()) take_list_items(item->treeWidget());
}

void show_list_items(QTreeWidget* list, const std::vector<ListRow>& rows, const ListItems& items,
                     const std::vector<std::size_t>& indices) {
    list->setUpdatesEnabled(false);
    take_list_items(list);
    QList<QTreeWidgetItem*> shown;
    shown.reserve(static_cast<qsizetype>(indices.size()));
    for (const auto i : in_sorted_order(list, rows, items, indices)) shown.append(items.at(i));
    list->addTopLevelItems(shown);
    list->setUpdatesEnabled(true);
}

void take_list_items(QTreeWidget* list) { list->invisibleRootItem()->takeChildren(); }

QTreeWidget* make_list_view(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    const QStringList headers = list_headers();
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    style_view(list);
    list->setRootIsDecorated(false);
    list->setIndentation(0);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list sorts its rows itself, from the rows' own keys, when they are
    // shown and when the header's sort changes: Qt's sort of a hundred
    // thousand items, run whenever sorting is switched on, compares them
    // through their items. The header keeps its clickable sort indicator.
    list->setSortingEnabled(false);
    QHeaderView* header = list->header();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, list, [list] { sort_shown_items(list); });
    return list;
}

}  // namespace vardant::ui
