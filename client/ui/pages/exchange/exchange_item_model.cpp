/*
 * Holds the item catalogue as a table that can be sorted and filtered, and paints its combined
 * sell/buy cell. set_items() makes one row per usable entry; resort() then orders the row numbers
 * in `order_`, and refilter() copies those that pass into `shown_`, so resort() has to come before
 * refilter(). A view row leads through `shown_` to `rows_`, and a view column through `cells_` to
 * a cell id. Rows point into the catalogue that `items_` holds, which must stay held while they
 * are in use.
 */
#include "client/ui/pages/exchange/exchange_item_model.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "client/core/release_elsewhere.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Indexed by cell id, not by column: with split counts, column 2 is CELL_SELL and takes its title
// from that id's place.
const std::array<QString, 7> kHeaders = {"Name", "Type", "S/B", "Markup", "Updated", "Sell", "Buy"};
const QColor kSellColour("#ef4444");
const QColor kBuyColour("#4ade80");

// A null value to pass by reference where an item lacks the member.
const Json kNone;

// Finds a text's entry without making a string of it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Absent or non-numeric counts become 0; a fraction is cut off, 3.7 giving 3.
int64_t count_of(const Json* value) {
    const auto count = value ? exchange::order_utils::number_from(*value) : std::nullopt;
    return count ? int64_t(*count) : 0;
}

// The markup a slim item shows: the first of "m", "bb" and "bs" it has.
const Json* markup_value(const Json* m, const Json* bb, const Json* bs) {
    // A member that is present but null is passed over: "m" null, "bb" 105 and "bs" 110 give 105.
    for (const Json* value : {m, bb, bs})
        if (value && !value->is_null()) return value;
    return nullptr;
}

// For display, where the members haven't been gathered. It shares the choice above, so the markup
// shown is the one set_items() took for sorting.
const Json* markup_value(const Json& slim) {
    return markup_value(&member(slim, "m"), &member(slim, "bb"), &member(slim, "bs"));
}

// The members a row is made of, found in one pass over the item: an
// object's members are searched in turn, and a catalogue has tens of
// thousands of items.
struct SlimMembers {
    const Json* name = nullptr;
    const Json* id = nullptr;
    const Json* type = nullptr;
    const Json* sells = nullptr;
    const Json* buys = nullptr;
    const Json* markup = nullptr;
    const Json* best_buy = nullptr;
    const Json* best_sell = nullptr;
    const Json* updated = nullptr;
};

// Tells keys apart by length first, so "b" and "bb" don't mix. The pointers lead into `slim` and
// last only as long as it does; a member not found stays null.
SlimMembers members_of(const Json& slim) {
    SlimMembers found;
    for (auto it = slim.begin(); it != slim.end(); ++it) {
        const std::string& key = it.key();
        const Json* value = &*it;
        if (key.size() == 2 && key[0] == 'b') {
            if (key[1] == 'b') found.best_buy = value;
            if (key[1] == 's') found.best_sell = value;
        }
        if (key.size() != 1) continue;
        switch (key[0]) {
            case 'n':
                found.name = value;
                break;
            case 'i':
                found.id = value;
                break;
            case 't':
                found.type = value;
                break;
            case 's':
                found.sells = value;
                break;
            case 'b':
                found.buys = value;
                break;
            case 'm':
                found.markup = value;
                break;
            case 'u':
                found.updated = value;
                break;
            default:
                break;
        }
    }
    return found;
}

// A view of the string inside the value, without a copy; empty when the value is absent or not a
// string. It must not outlive the value.
std::string_view text_of(const Json* value) {
    return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                       : std::string_view();
}

}  // namespace

// `cells_` gives each column its cell id: six columns with sells and buys apart, or five with both
// in one. Column counts, titles and sorting follow from it.
ExchangeItemModel::ExchangeItemModel(QObject* parent, bool split_counts)
    : QAbstractTableModel(parent),
      cells_(split_counts ? std::vector<int>{COL_NAME, COL_TYPE, CELL_SELL, CELL_BUY, COL_MARKUP, COL_UPDATED}
                          : std::vector<int>{COL_NAME, COL_TYPE, COL_SB, COL_MARKUP, COL_UPDATED}) {}

// The reverse of `cells_`. If the sorted cell has no column in this layout, the result is one past
// the last column.
int ExchangeItemModel::sort_column() const {
    return int(std::find(cells_.begin(), cells_.end(), sort_cell_) - cells_.begin());
}

void ExchangeItemModel::set_items(std::shared_ptr<const Json> items, TimePoint now) {
    beginResetModel();
    now_ = now;
    // Rows hold pointers into the old catalogue, so they go before it does.
    rows_.clear();
    // The catalogue replaced may be the last copy of a large one.
    release_elsewhere(std::exchange(items_, std::move(items)));
    if (items_ && items_->is_array()) {
        rows_.reserve(items_->size());
        // Types and categories repeat: one text each, shared by their rows.
        std::unordered_map<std::string, QString, TextHash, std::equal_to<>> shared_texts;
        const auto shared = [&shared_texts](std::string_view text) {
            if (const auto found = shared_texts.find(text); found != shared_texts.end()) return found->second;
            return shared_texts.emplace(std::string(text), qs(text)).first->second;
        };
        for (const Json& slim : *items_) {
            // An entry with neither name nor id (a stray list or value in the
            // reply) names nothing a user could trade.
            if (!slim.is_object()) continue;
            const SlimMembers found = members_of(slim);
            const std::string_view own_name = text_of(found.name);
            // The fallback runs only for a missing, empty or non-text name; when it has nothing to
            // give either, the entry is left out.
            QString name =
                own_name.empty() ? qs(exchange::order_utils::item_display_name(slim)) : qs(own_name);
            if (name.isEmpty()) continue;
            Row row;
            row.slim = &slim;
            row.id = exchange::order_utils::whole_number(found.id ? *found.id : kNone);
            const std::string_view type = text_of(found.type);
            row.category = shared(exchange::order_utils::get_top_category(type));
            row.type = shared(type);
            row.sells = count_of(found.sells);
            row.buys = count_of(found.buys);
            if (const Json* value = markup_value(found.markup, found.best_buy, found.best_sell))
                row.markup = exchange::order_utils::number_from(*value).value_or(0.0);
            row.updated = time_sort_key(found.updated ? *found.updated : kNone);
            row.lower_name = search_key(name);
            row.name = std::move(name);
            rows_.push_back(std::move(row));
        }
    }
    order_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) order_[i] = int(i);
    resort();
    refilter();
    endResetModel();
}

QString ExchangeItemModel::text(const Row& row, int cell) const {
    switch (cell) {
        case COL_NAME:
            return row.name;
        case COL_TYPE:
            return row.type;
        case COL_SB:
            return QStringLiteral("%1/%2").arg(row.sells).arg(row.buys);
        case COL_MARKUP: {
            const Json* value = markup_value(*row.slim);
            return value ? qs(exchange::order_utils::format_markup(
                               *value, exchange::order_utils::is_absolute_markup(*row.slim)))
                         : QString();
        }
        case COL_UPDATED:
            return qs(exchange::order_utils::format_age(member(*row.slim, "u"), now_));
        case CELL_SELL:
            // Zero leaves the cell blank here, while the combined cell writes it out, as in "0/3".
            return row.sells > 0 ? QString::number(row.sells) : QString();
        case CELL_BUY:
            return row.buys > 0 ? QString::number(row.buys) : QString();
        default:
            return {};
    }
}

// What a cell sorts by can differ from its text: "3/5" sorts as 8, and the update time comes
// second to whether the item has orders at all. resort() builds its own keys for name, type and
// update time, so a change to those belongs in both places.
QVariant ExchangeItemModel::sort_value(const Row& row, int cell) const {
    switch (cell) {
        case COL_NAME:
            return row.name;
        case COL_TYPE:
            return row.type;
        case COL_SB:
            return double(row.sells + row.buys);
        case COL_MARKUP:
            return row.markup;
        case COL_UPDATED:
            return QVariantList{row.sells + row.buys > 0 ? 1.0 : 0.0, row.updated};
        case CELL_SELL:
            return double(row.sells);
        case CELL_BUY:
            return double(row.buys);
        default:
            return {};
    }
}

void ExchangeItemModel::set_now(TimePoint now) {
    now_ = now;
    // Only the ages depend on the time, not the sort or the filter, so the rows stay put and a
    // repaint is enough; a reset would cost the view its selection. Without rows there is no index
    // to name.
    if (!shown_.empty()) emit dataChanged(index(0, 0), index(int(shown_.size()) - 1, columnCount() - 1));
}

void ExchangeItemModel::resort() {
    // Each row's key made once: a sort compares each row many times. Every
    // row of a column has a key of one kind, so the cell texts never decide.
    std::vector<SortKey> keys(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        SortKey& key = keys[i];
        switch (sort_cell_) {
            case COL_NAME:
            case COL_TYPE:
                key.kind = SortKey::Kind::text;
                key.key_text = sort_cell_ == COL_NAME ? row.name : row.type;
                break;
            case COL_UPDATED:
                key.kind = SortKey::Kind::pair;
                key.first = row.sells + row.buys > 0 ? 1.0 : 0.0;
                key.second = row.updated;
                break;
            default:
                key.kind = SortKey::Kind::number;
                key.first = sort_value(row, sort_cell_).toDouble();
                break;
        }
    }
    const auto less = [&keys](int a, int b) { return sort_key_less(keys[size_t(a)], keys[size_t(b)]); };
    // Back to catalogue order first, so that rows with equal keys don't carry over the order of
    // the sort before: 2, 0, 1 becomes 0, 1, 2 again.
    std::sort(order_.begin(), order_.end());
    stable_sort_by(order_.begin(), order_.end(), sort_order_, less);
}

// Walks `order_`, so what it keeps is already sorted: with `order_` 2, 0, 1 and row 0 failing the
// search, `shown_` is 2, 1. A name must hold the search text, while a category must match whole;
// leaving either empty switches that test off.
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
    // No new sort is needed, since `order_` covers the hidden rows too.
    refilter();
    endResetModel();
}

void ExchangeItemModel::sort(int column, Qt::SortOrder order) {
    // Qt uses column -1 for no sorting; that and other columns out of range leave the order as it
    // is.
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
            return text(row, cell);
        case Qt::UserRole:
            // The id travels with the name cell only, and only if the entry had a whole-number
            // one.
            if (cell == COL_NAME && row.id) return qint64(*row.id);
            return {};
        case SORT_ROLE:
            return sort_value(row, cell);
        case Qt::ForegroundRole:
            if (cell == CELL_SELL && row.sells > 0) return kSellColour;
            if (cell == CELL_BUY && row.buys > 0) return kBuyColour;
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
    // Empty for a row out of range, and also for a listed item without a whole-number id.
    return rows_[size_t(shown_[size_t(row)])].id;
}

void SellBuyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QString text = background.text;
    // The text is taken out so that the style paints the cell without it; the coloured pieces are
    // then drawn on top.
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
    // Without two whole numbers around the slash, no pieces are drawn.
    if (!sells_ok || !buys_ok) return;

    // The painter goes on to serve other cells, so font and pen have to be put back at the end.
    painter->save();
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    const int total =
        metrics.horizontalAdvance(sells) + metrics.horizontalAdvance("/") + metrics.horizontalAdvance(buys);
    const QRect cell = option.rect;
    // Centres the three pieces as one: in a cell 60 wide with its left edge at 100 and 20 of text,
    // x starts at 120.
    int x = cell.left() + (cell.width() - total) / 2;
    // Centres ascent and descent together: height 24, ascent 12 and descent 4 put the baseline 16
    // below the top, with the text reaching from 4 to 20.
    const int baseline = cell.top() + (cell.height() + metrics.ascent() - metrics.descent()) / 2;
    const auto piece = [&](const QString& part, QColor colour, bool faint) {
        // 77 of 255 is about 30 percent opacity, used for a side whose count is 0.
        if (faint) colour.setAlpha(77);
        painter->setPen(colour);
        painter->drawText(QPoint(x, baseline), part);
        // `x` is captured by reference, so the order of the calls below is the order on screen.
        x += metrics.horizontalAdvance(part);
    };
    piece(sells, kSellColour, sell_count == 0);
    piece("/", QColor(TEXT_DIM), false);
    piece(buys, kBuyColour, buy_count == 0);
    painter->restore();
}

}  // namespace vardant::ui
