/*
 * Turns the catalogue's JSON array into table rows and answers the view from three layers. _rows
 * keeps the load order, _order holds its indices sorted, and _shown holds those of _order that
 * pass the filter. Loading rebuilds all three, sorting the last two and filtering only the last,
 * each inside a model reset because row numbers change their meaning. A row number from a view
 * therefore indexes _shown and goes through it to reach _rows. The delegate takes the S/B text
 * apart again to colour its two counts.
 */
#include "client/overlay/exchange_item_model.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "client/core/iso_time.h"
#include "client/exchange/order_utils.h"
#include "client/overlay/exchange_dialog_frame.h"
#include "client/overlay/exchange_look.h"
#include "client/overlay/sortable_item.h"

namespace vardant::overlay {

namespace ou = exchange::order_utils;

namespace {

// The order must match ItemColumn, whose values index this array.
const std::array<QString, ITEM_COLUMNS> kHeaders = {"Name", "Type", "S/B", "Markup", "Updated"};

// A value that can't be read as a number counts as 0, and a fraction is cut off.
int64_t count_of(const Json& slim, const char* key) {
    const auto value = ou::number_from(member(slim, key));
    return value ? int64_t(*value) : 0;
}

// Seconds since the epoch; a time without a zone is read as local time.
double epoch_seconds(const Json& value) {
    // Anything but a readable time becomes 0.0, the epoch itself, and so sorts like a very old
    // entry.
    if (!value.is_string()) return 0.0;
    const auto parsed = parse_iso_time(value.get<std::string>());
    if (!parsed) return 0.0;
    return std::chrono::duration<double>(to_utc(*parsed, NaiveTime::local).time_since_epoch()).count();
}

}  // namespace

ExchangeItemModel::ExchangeItemModel(QObject* parent) : QAbstractTableModel(parent) {}

// The search, category and sort settings are members and survive a reload, so the new rows appear
// sorted and filtered as before. Anything but an array empties the table.
void ExchangeItemModel::set_items(const Json& items, TimePoint now) {
    beginResetModel();
    _rows.clear();
    if (items.is_array()) {
        _rows.reserve(items.size());
        for (const Json& slim : items) {
            Row row;
            // May stay empty; the row is still listed, but item_id and UserRole then give no id.
            row.id = ou::whole_number(member(slim, "i"));
            const QString name = qtext(string_member(slim, "n"));
            const std::string type = string_member(slim, "t");
            const int64_t sells = count_of(slim, "s");
            const int64_t buys = count_of(slim, "b");
            row.texts[COL_NAME] = name;
            row.keys[COL_NAME] = name;
            row.texts[COL_TYPE] = qtext(type);
            row.keys[COL_TYPE] = row.texts[COL_TYPE];
            row.texts[COL_SB] = QStringLiteral("%1/%2").arg(sells).arg(buys);
            // Sorts by the number of orders on both sides together: 3/4 and 7/0 both get the key
            // 7.
            row.keys[COL_SB] = double(sells + buys);
            double markup_key = 0.0;
            // The first of these keys that isn't null supplies both text and sort key. If "m" is
            // null and "bb" is 120, "bb" is used and "bs" is never looked at. With all three null
            // the text stays empty and the key is 0.
            for (const char* key : {"m", "bb", "bs"}) {
                const Json& value = member(slim, key);
                if (value.is_null()) continue;
                row.texts[COL_MARKUP] = qtext(ou::format_markup(value, ou::is_absolute_markup(slim)));
                markup_key = ou::number_from(value).value_or(0.0);
                break;
            }
            row.keys[COL_MARKUP] = markup_key;
            const Json& updated = member(slim, "u");
            row.texts[COL_UPDATED] = qtext(ou::format_age(updated, now));
            // The key is a pair that puts "has orders" ahead of the time: 2 sells and 1 buy give
            // 1.0 first, no orders give 0.0, each followed by the seconds.
            row.keys[COL_UPDATED] = QVariantList{sells + buys > 0 ? 1.0 : 0.0, epoch_seconds(updated)};
            // Kept so that a filter pass needn't convert each name again.
            row.lower_name = name.toLower();
            row.category = qtext(ou::get_top_category(type));
            _rows.push_back(std::move(row));
        }
    }
    _order.resize(_rows.size());
    for (size_t i = 0; i < _rows.size(); ++i) _order[i] = int(i);
    // Sorting must come first, because the filter walks _order and copies its sequence.
    resort();
    refilter();
    endResetModel();
}

void ExchangeItemModel::resort() {
    const int column = _sort_column;
    const auto less = [this, column](int a, int b) {
        const Row& left = _rows[size_t(a)];
        const Row& right = _rows[size_t(b)];
        return sortable_less(left.keys[size_t(column)], right.keys[size_t(column)],
                             left.texts[size_t(column)], right.texts[size_t(column)]);
    };
    // Back to load order first, so that rows comparing equal end up in catalogue order and not in
    // whatever order the previous sort left.
    std::sort(_order.begin(), _order.end());
    // Descending swaps the arguments instead of reversing the result, which keeps ties in load
    // order both ways. If rows 0, 1 and 2 have the keys 5, 9 and 5 and the same text, ascending
    // gives 0, 2, 1 and descending 1, 0, 2.
    if (_sort_order == Qt::AscendingOrder)
        std::stable_sort(_order.begin(), _order.end(), less);
    else
        std::stable_sort(_order.begin(), _order.end(), [&less](int a, int b) { return less(b, a); });
}

// Expects _search to be lower-cased already. An empty search or category sets no limit; a category
// must match exactly.
void ExchangeItemModel::refilter() {
    _shown.clear();
    const bool any_name = _search.isEmpty();
    for (int index : _order) {
        const Row& row = _rows[size_t(index)];
        if (!any_name && !row.lower_name.contains(_search)) continue;
        if (!_category.isEmpty() && row.category != _category) continue;
        _shown.push_back(index);
    }
}

void ExchangeItemModel::filter(const QString& search, const QString& category) {
    beginResetModel();
    // A search of blanks only becomes empty here and so matches every name.
    _search = search.trimmed().toLower();
    _category = category;
    refilter();
    endResetModel();
}

void ExchangeItemModel::sort(int column, Qt::SortOrder order) {
    // A column outside the table, such as the -1 Qt uses for "no sorting", leaves the present
    // order as it is.
    if (column < 0 || column >= ITEM_COLUMNS) return;
    beginResetModel();
    _sort_column = column;
    _sort_order = order;
    resort();
    refilter();
    endResetModel();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ExchangeItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_shown.size());
}

int ExchangeItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ITEM_COLUMNS;
}

QVariant ExchangeItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(_shown.size())) return {};
    const Row& row = _rows[size_t(_shown[size_t(index.row())])];
    const auto column = size_t(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return row.texts[column];
        case Qt::UserRole:
            // The id hangs on the Name column only; other columns return nothing for this role.
            if (index.column() == COL_NAME && row.id) return qint64(*row.id);
            return {};
        case SORT_ROLE:
            return row.keys[column];
        case Qt::TextAlignmentRole:
            if (index.column() == COL_SB) return int(Qt::AlignCenter);
            if (index.column() == COL_MARKUP) return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant ExchangeItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ITEM_COLUMNS)
        return {};
    return kHeaders[size_t(section)];
}

// Gives nothing both for a row out of range and for a shown row that has no id.
std::optional<int64_t> ExchangeItemModel::item_id(int row) const {
    if (row < 0 || row >= int(_shown.size())) return std::nullopt;
    return _rows[size_t(_shown[size_t(row)])].id;
}

void SellBuyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QString text = background.text;
    // The style draws the cell without its text, which keeps the selection and hover look; with
    // the text left in, it would show beneath the coloured pieces.
    background.text.clear();
    const QStyle* style = background.widget ? background.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);

    const qsizetype slash = text.indexOf('/');
    // Text that isn't two whole numbers around a slash leaves the cell with its background only.
    if (slash < 0) return;
    bool sells_ok = false;
    bool buys_ok = false;
    const QString sells = text.left(slash);
    const QString buys = text.mid(slash + 1);
    const int sell_count = sells.toInt(&sells_ok);
    const int buy_count = buys.toInt(&buys_ok);
    if (!sells_ok || !buys_ok) return;

    // The view uses the same painter for other cells, so font and pen are put back at the end.
    painter->save();
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    const int total =
        metrics.horizontalAdvance(sells) + metrics.horizontalAdvance("/") + metrics.horizontalAdvance(buys);
    const QRect cell = option.rect;
    int x = cell.left() + (cell.width() - total) / 2;
    // Centres the line by its font height: in a cell 24 high, with ascent 12 and descent 4, the
    // baseline is 16 below the top.
    const int baseline = cell.top() + (cell.height() + metrics.ascent() - metrics.descent()) / 2;
    // Each call moves x on by the width it drew, so the pieces must be drawn from left to right.
    // The alpha of 77 out of 255 is about 30 percent.
    const auto piece = [&](const QString& part, QColor colour, bool faint) {
        if (faint) colour.setAlpha(77);
        painter->setPen(colour);
        painter->drawText(QPoint(x, baseline), part);
        x += metrics.horizontalAdvance(part);
    };
    piece(sells, QColor("#ef4444"), sell_count == 0);
    piece("/", QColor(exchange_look::TEXT_DIM), false);
    piece(buys, QColor("#4ade80"), buy_count == 0);
    painter->restore();
}

}  // namespace vardant::overlay
