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
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vardant::ui {
namespace {

// The text the list sorts a name by.
QString name_key(const Json& record) {
    return qs(lower_text(qs(string_member_view(record, "item_name")).toStdString()));
}

// Doubles in a strict order, a NaN after every number (none comes from the
// service, whose numbers are JSON's).
bool key_less(double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

bool key_less(const QString* a, const QString* b) { return *a < *b; }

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

QTreeView* make_view(QAbstractItemModel* model, QWidget* parent) {
    auto* view = new QTreeView(parent);
    view->setModel(model);
    view->setAlternatingRowColors(true);
    view->setStyleSheet(view_style());
    QHeaderView* header = view->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setResizeContentsPrecision(FITTED_ROWS);
    header->setSectionResizeMode(COL_NAME, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(true);
    return view;
}

int record_index(const QModelIndex& index) {
    const QVariant record = index.siblingAtColumn(COL_NAME).data(RECORD_ROLE);
    return record.isValid() ? static_cast<int>(record.toULongLong()) : -1;
}

QStringList list_headers() {
    return {QStringLiteral("Name"),   QStringLiteral("Qty"),         QStringLiteral("TT Value"),
            QStringLiteral("Markup"), QStringLiteral("Total Value"), QStringLiteral("Container"),
            QStringLiteral("Type")};
}

QVariant header_data(const QStringList& headers, int section, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return {};
    return headers.at(section);
}

QStringList tree_headers() {
    return {QStringLiteral("Name"), QStringLiteral("Items"), QStringLiteral("TT Value"),
            QStringLiteral("Est. Value")};
}

namespace {

// The texts of rows made together: in the columns whose texts repeat (a
// container, a category, a quantity of one, a markup over a hundred thousand
// rows) equal texts share one copy, and a text met before is not converted
// again. Names mostly differ from row to row: sharing them saved more memory
// but left the heap in holes that slowed the next valuing. Amounts are not
// kept (ListRow::text writes them).
class RowTexts {
public:
    QString operator()(std::size_t column, std::string_view utf8) {
        if (column == COL_NAME) return qs(utf8);
        auto& known = known_[column];
        const auto found = known.find(utf8);
        if (found != known.end()) return found->second;
        // The key refers into the text kept beside it.
        auto& kept = kept_.emplace_back(utf8);
        return known.emplace(kept, qs(kept)).first->second;
    }

private:
    std::array<std::unordered_map<std::string_view, QString>, COL_TYPE + 1> known_;
    std::deque<std::string> kept_;
};

// Every text through `text(column, utf8)`.
template <typename Text>
ListRow make_list_row(const Json& record, double name_place, Text&& text) {
    ListRow row;
    const auto tt = optional_number_member(record, "_tt_value");
    const auto custom = optional_number_member(record, "_markup");
    const auto market = optional_number_member(record, "_market_price");
    const auto total = optional_number_member(record, "_total_value");
    const bool absolute = record.value("_is_absolute", true);
    const int64_t quantity = quantity_of(record);
    row.texts = {text(COL_NAME, string_member_view(record, "item_name")),
                 text(COL_QTY, format_grouped(quantity)),
                 text(COL_MARKUP, custom   ? inventory_utils::format_markup(*custom, absolute)
                                  : market ? inventory_utils::format_markup(*market, absolute)
                                           : std::string("—")),
                 text(COL_CONTAINER, string_member_view(record, "container")),
                 text(COL_TYPE, string_member_view(record, "_category"))};
    row.sort_values = {name_place, static_cast<double>(quantity), tt.value_or(-1),
                       custom ? *custom : (market && *market != 0 ? *market : -1), total.value_or(-1)};
    row.has_tt = tt.has_value();
    row.has_total = total.has_value();
    row.custom_markup = custom.has_value();
    row.custom_total = record.value("_value_source", std::string()) == "custom";
    return row;
}

}  // namespace

QString ListRow::text(int column) const {
    if (column == COL_TT || column == COL_TOTAL) {
        const bool has = column == COL_TT ? has_tt : has_total;
        return ped_text(has ? std::optional(sort_values[static_cast<std::size_t>(column)]) : std::nullopt,
                        false);
    }
    const QString* kept = kept_text(column);
    return kept != nullptr ? *kept : QString();
}

const QString* ListRow::kept_text(int column) const {
    switch (column) {
        case COL_NAME:
            return &texts[0];
        case COL_QTY:
            return &texts[1];
        case COL_MARKUP:
            return &texts[2];
        case COL_CONTAINER:
            return &texts[3];
        case COL_TYPE:
            return &texts[4];
        default:
            return nullptr;
    }
}

ListRow list_row(const Json& record, double name_place) {
    return make_list_row(record, name_place, [](std::size_t, std::string_view utf8) { return qs(utf8); });
}

std::vector<ListRow> list_rows(const std::vector<Json>& records, const std::vector<double>& name_places) {
    std::vector<ListRow> rows;
    rows.reserve(records.size());
    RowTexts texts;
    for (std::size_t i = 0; i < records.size(); ++i)
        rows.push_back(make_list_row(records[i], i < name_places.size() ? name_places[i] : 0, texts));
    return rows;
}

namespace {

// Each key's place among `keys` in QString order, equal keys sharing one.
std::vector<double> text_places(const std::vector<QString>& keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<double> places(keys.size());
    double place = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]] != keys[order[i]]) ++place;
        places[order[i]] = place;
    }
    return places;
}

}  // namespace

std::vector<double> name_sort_values(const std::vector<Json>& records) {
    std::vector<QString> keys;
    keys.reserve(records.size());
    for (const Json& record : records) keys.push_back(name_key(record));
    return text_places(keys);
}

ContainerLabels container_labels(const ContainerPaths& paths) {
    ContainerLabels labels;
    labels.names.reserve(paths.containers.size());
    std::vector<QString> keys;
    keys.reserve(paths.containers.size());
    // Containers of one name (every "Bag") share its text.
    std::unordered_map<std::string, QString> texts;
    for (const ContainerPaths::Container& container : paths.containers) {
        const std::string name = display_name(container.segment);
        const auto [text, added] = texts.try_emplace(name);
        if (added) text->second = qs(name);
        labels.names.push_back(text->second);
        const bool root = container.parent == ContainerPaths::kNoParent;
        keys.push_back(qs(lower_text(root ? container.segment : name)));
    }
    labels.places = text_places(keys);
    return labels;
}

std::vector<std::size_t> rows_by_name(const std::vector<ListRow>& rows) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        return rows[a].sort_values[COL_NAME] < rows[b].sort_values[COL_NAME];
    });
    return order;
}

std::vector<std::size_t> in_sorted_order(const std::vector<ListRow>& rows,
                                         const std::vector<std::size_t>& by_name,
                                         const std::vector<std::size_t>& indices, int column,
                                         bool descending) {
    if (column < COL_NAME || column > COL_TYPE) return indices;
    const auto at = static_cast<std::size_t>(column);
    // The list's first order, and the one most kept: read, not sorted, when
    // the rows shown are enough of all for a walk over all to pay.
    if (column == COL_NAME && by_name.size() == rows.size() && indices.size() >= rows.size() / 8 &&
        std::adjacent_find(indices.begin(), indices.end(), std::greater_equal<>()) == indices.end()) {
        return in_name_order(rows, by_name, indices, descending);
    }
    if (column <= COL_TOTAL) {
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(indices.size());
        for (const auto i : indices) keyed.emplace_back(rows[i].sort_values[at], i);
        return sorted_values(std::move(keyed), descending);
    }
    std::vector<std::pair<const QString*, std::size_t>> keyed;
    keyed.reserve(indices.size());
    for (const auto i : indices) keyed.emplace_back(rows[i].kept_text(column), i);
    return sorted_values(std::move(keyed), descending);
}

}  // namespace vardant::ui
