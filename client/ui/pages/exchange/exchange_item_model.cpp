#include "client/ui/pages/exchange/exchange_item_model.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

const std::array<QString, 7> kHeaders = {"Name", "Type", "S/B", "Markup", "Updated", "Sell", "Buy"};
const QColor kSellColour("#ef4444");
const QColor kBuyColour("#4ade80");

int64_t count_of(const Json& slim, const char* key) {
    const auto value = exchange::order_utils::number_from(member(slim, key));
    return value ? int64_t(*value) : 0;
}

}  // namespace

ExchangeItemModel::ExchangeItemModel(QObject* parent, bool split_counts)
    : QAbstractTableModel(parent),
      cells_(split_counts ? std::vector<int>{COL_NAME, COL_TYPE, CELL_SELL, CELL_BUY, COL_MARKUP, COL_UPDATED}
                          : std::vector<int>{COL_NAME, COL_TYPE, COL_SB, COL_MARKUP, COL_UPDATED}) {}

int ExchangeItemModel::sort_column() const {
    return int(std::find(cells_.begin(), cells_.end(), sort_cell_) - cells_.begin());
}

void ExchangeItemModel::set_items(const Json& items, TimePoint now) {
    beginResetModel();
    now_ = now;
    rows_.clear();
    if (items.is_array()) {
        rows_.reserve(items.size());
        for (const Json& slim : items) {
            // An entry with neither name nor id (a stray list or value in the
            // reply) names nothing a user could trade.
            const QString name = qs(exchange::order_utils::item_display_name(slim));
            if (!slim.is_object() || name.isEmpty()) continue;
            Row row;
            row.id = exchange::order_utils::whole_number(member(slim, "i"));
            const std::string type = string_member(slim, "t");
            const int64_t sells = count_of(slim, "s");
            const int64_t buys = count_of(slim, "b");
            row.texts[COL_NAME] = name;
            row.keys[COL_NAME] = name;
            row.texts[COL_TYPE] = qs(type);
            row.keys[COL_TYPE] = row.texts[COL_TYPE];
            row.texts[COL_SB] = QStringLiteral("%1/%2").arg(sells).arg(buys);
            row.keys[COL_SB] = double(sells + buys);
            row.texts[CELL_SELL] = sells > 0 ? QString::number(sells) : QString();
            row.keys[CELL_SELL] = double(sells);
            row.texts[CELL_BUY] = buys > 0 ? QString::number(buys) : QString();
            row.keys[CELL_BUY] = double(buys);
            double markup_key = 0.0;
            for (const char* key : {"m", "bb", "bs"}) {
                const Json& value = member(slim, key);
                if (value.is_null()) continue;
                row.texts[COL_MARKUP] = qs(exchange::order_utils::format_markup(
                    value, exchange::order_utils::is_absolute_markup(slim)));
                markup_key = exchange::order_utils::number_from(value).value_or(0.0);
                break;
            }
            row.keys[COL_MARKUP] = markup_key;
            row.updated = member(slim, "u");
            row.keys[COL_UPDATED] = QVariantList{sells + buys > 0 ? 1.0 : 0.0, time_sort_key(row.updated)};
            row.lower_name = name.toLower();
            row.category = qs(exchange::order_utils::get_top_category(type));
            rows_.push_back(std::move(row));
        }
    }
    order_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) order_[i] = int(i);
    resort();
    refilter();
    endResetModel();
}

void ExchangeItemModel::set_now(TimePoint now) {
    now_ = now;
    if (!shown_.empty()) emit dataChanged(index(0, 0), index(int(shown_.size()) - 1, columnCount() - 1));
}

void ExchangeItemModel::resort() {
    const size_t column = size_t(sort_cell_);
    // Each row's key read once: a sort compares each row many times.
    std::vector<SortKey> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) keys.push_back(make_sort_key(row.keys[column], row.texts[column]));
    const auto less = [&keys](int a, int b) { return sort_key_less(keys[size_t(a)], keys[size_t(b)]); };
    std::sort(order_.begin(), order_.end());
    if (sort_order_ == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(), [&less](int a, int b) { return less(b, a); });
}

void ExchangeItemModel::refilter() {
    shown_.clear();
    const bool any_name = search_.isEmpty();
    for (int index : order_) {
        const Row& row = rows_[size_t(index)];
        if (!any_name && !row.lower_name.contains(search_)) continue;
        if (!category_.isEmpty() && row.category != category_) continue;
        shown_.push_back(index);
    }
}

void ExchangeItemModel::filter(const QString& search, const QString& category) {
    beginResetModel();
    search_ = search.trimmed().toLower();
    category_ = category;
    refilter();
    endResetModel();
}

void ExchangeItemModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= int(cells_.size())) return;
    beginResetModel();
    sort_cell_ = cells_[size_t(column)];
    sort_order_ = order;
    resort();
    refilter();
    endResetModel();
}

int ExchangeItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int ExchangeItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cells_.size());
}

QVariant ExchangeItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size()) || index.column() >= int(cells_.size()))
        return {};
    const Row& row = rows_[size_t(shown_[size_t(index.row())])];
    const int cell = cells_[size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            if (cell == COL_UPDATED) return qs(exchange::order_utils::format_age(row.updated, now_));
            return row.texts[size_t(cell)];
        case Qt::UserRole:
            if (cell == COL_NAME && row.id) return qint64(*row.id);
            return {};
        case SORT_ROLE:
            return row.keys[size_t(cell)];
        case Qt::ForegroundRole:
            if (cell == CELL_SELL && !row.texts[size_t(cell)].isEmpty()) return kSellColour;
            if (cell == CELL_BUY && !row.texts[size_t(cell)].isEmpty()) return kBuyColour;
            return {};
        case Qt::TextAlignmentRole:
            if (cell == COL_SB) return int(Qt::AlignCenter);
            // The page's markup stays left-aligned like its other cells.
            if (cell == COL_MARKUP && cells_.size() == ITEM_COLUMNS)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant ExchangeItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(cells_.size()))
        return {};
    return kHeaders[size_t(cells_[size_t(section)])];
}

std::optional<int64_t> ExchangeItemModel::item_id(int row) const {
    if (row < 0 || row >= int(shown_.size())) return std::nullopt;
    return rows_[size_t(shown_[size_t(row)])].id;
}

void SellBuyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QString text = background.text;
    background.text.clear();
    const QStyle* style = background.widget ? background.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);

    const qsizetype slash = text.indexOf('/');
    if (slash < 0) return;
    bool sells_ok = false;
    bool buys_ok = false;
    const QString sells = text.left(slash);
    const QString buys = text.mid(slash + 1);
    const int sell_count = sells.toInt(&sells_ok);
    const int buy_count = buys.toInt(&buys_ok);
    if (!sells_ok || !buys_ok) return;

    painter->save();
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    const int total =
        metrics.horizontalAdvance(sells) + metrics.horizontalAdvance("/") + metrics.horizontalAdvance(buys);
    const QRect cell = option.rect;
    int x = cell.left() + (cell.width() - total) / 2;
    const int baseline = cell.top() + (cell.height() + metrics.ascent() - metrics.descent()) / 2;
    const auto piece = [&](const QString& part, QColor colour, bool faint) {
        if (faint) colour.setAlpha(77);
        painter->setPen(colour);
        painter->drawText(QPoint(x, baseline), part);
        x += metrics.horizontalAdvance(part);
    };
    piece(sells, kSellColour, sell_count == 0);
    piece("/", QColor(TEXT_DIM), false);
    piece(buys, kBuyColour, buy_count == 0);
    painter->restore();
}

}  // namespace vardant::ui
