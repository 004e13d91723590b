/*
 * Shows a shared list of orders as table rows without copying the orders. The rows are indices
 * into that list, and cell texts, colours and copies are made from the order behind an index when
 * asked for. set_orders replaces the list, counts the open orders, filters by side and settles the
 * first row order; sort only reorders the indices already there. When the header sorts, both end
 * in resort, which expects its caller to have opened a model reset. A row number holds only until
 * the next reset.
 */
#include "client/ui/pages/exchange/exchange_orders_model.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/core/release_elsewhere.h"
#include "client/exchange/constants.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// In the order of the Column enum, since headerData indexes this array by section number.
const std::array<QString, ExchangeOrdersModel::COLUMNS> kOrderHeaders = {
    "Item", "Side", "Qty", "Markup", "Planet", "Status", "Updated"};
using exchange::order_utils::OrderKeys;

}  // namespace

ExchangeOrdersModel::ExchangeOrdersModel(bool sortable, QObject* parent)
    : QAbstractTableModel(parent), sortable_(sortable) {}

// A null list is allowed: it leaves no rows and both open counts at zero.
void ExchangeOrdersModel::set_orders(std::shared_ptr<const KeyedOrders> orders, const QString& side,
                                     TimePoint now) {
    beginResetModel();
    now_ = now;
    // These indices belong to the old list, so they go before it is replaced. Rows are filled
    // again only from a list that is set, which is why data and order can use orders_ unchecked
    // once a row exists.
    rows_.clear();
    // The list replaced may be the last copy of a large one.
    release_elsewhere(std::exchange(orders_, std::move(orders)));
    open_sells_ = 0;
    open_buys_ = 0;
    if (orders_) {
        // Runs parallel to the orders: keys[i] describes orders[i], so one index serves both. The
        // reference stays good because orders_ holds the list.
        const std::vector<OrderKeys>& keys = orders_->keys;
        // The side asked for, read once: a side other than these two is
        // compared with each order's own text.
        const bool every_side = side.isEmpty() || side == QLatin1String("all");
        std::optional<OrderKeys::Side> keyed_side;
        if (side == QLatin1String("SELL")) keyed_side = OrderKeys::Side::sell;
        if (side == QLatin1String("BUY")) keyed_side = OrderKeys::Side::buy;
        const std::string other_side = every_side || keyed_side ? std::string() : side.toStdString();
        const auto on_side = [&](std::size_t i) {
            if (every_side) return true;
            if (keyed_side) return keys[i].side == *keyed_side;
            return order_at(i).member("type").text() == other_side;
        };
        rows_.reserve(keys.size());
        // One pass over the keys counts, filters and keeps the list's order.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Counted before the side filter. With 2 open sells and 3 open buys, the filter "BUY"
            // lists no sells but the counts are still 2 and 3. A closed order is left out of the
            // counts, not out of the rows.
            if (!keys[i].closed()) {
                if (keys[i].side == OrderKeys::Side::sell) ++open_sells_;
                if (keys[i].side == OrderKeys::Side::buy) ++open_buys_;
            }
            if (on_side(i)) rows_.push_back(i);
        }
        // The column and direction last chosen carry over to the new list, so a refill does not
        // undo the user's sort.
        if (sortable_) {
            resort();
        } else {
            // By state, then category, the list's order among equals.
            std::stable_sort(rows_.begin(), rows_.end(), [&keys](std::size_t a, std::size_t b) {
                // State outranks category: state 0 with category 99 comes before state 1 with
                // category 1.
                if (keys[a].state != keys[b].state) return keys[a].state < keys[b].state;
                return keys[a].category < keys[b].category;
            });
        }
    }
    endResetModel();
}

// Besides filling cells, this gives resort its keys for the text columns, so changing a wording
// here can change how those columns sort.
QString ExchangeOrdersModel::text(Order order, int column) const {
    switch (column) {
        case COL_ITEM:
            return qs(order.member("_item_name").text());
        case COL_SIDE:
            return qs(order.member("type").text());
        case COL_QTY: {
            const Order quantity = order.member("quantity");
            // A missing quantity counts as one; resort uses 1.0 for it, so cell and sort agree.
            return quantity.is_null() ? QStringLiteral("1") : value_text(quantity.to_json());
        }
        case COL_MARKUP: {
            const Order markup = order.member("markup");
            if (markup.is_null()) return {};
            // Anything but a boolean here, a missing flag included, is read as absolute.
            const Order absolute = order.member("_is_absolute");
            return qs(exchange::order_utils::format_markup(
                markup.to_json(), absolute.is_boolean() ? absolute.is_true() : true));
        }
        case COL_PLANET: {
            QString planet = qs(order.member("planet").text());
            // Orders without a planet also sort under "Any", as the sort reads this text.
            return planet.isEmpty() ? QStringLiteral("Any") : planet;
        }
        case COL_STATUS:
            return capitalised(order.member("_state").text());
        case COL_UPDATED: {
            // The age counts from "bumped_at", else from "updated" when that is null.
            const Order bumped = order.member("bumped_at");
            // now_ is the time given to set_orders, so the age shown does not advance until the
            // list is set again.
            return qs(exchange::order_utils::format_age(
                (bumped.is_null() ? order.member("updated") : bumped).to_json(), now_));
        }
        default:
            return {};
    }
}

// Pairs each row's key with its index, sorts the pairs, then writes the indices back. It changes
// the order of the filtered rows, never which rows are shown.
void ExchangeOrdersModel::resort() {
    // Each row's key made once: a sort compares each row many times.
    const auto sort_by = [this](auto& keyed, auto less) {
        stable_sort_by(keyed.begin(), keyed.end(), sort_order_, less);
        // keyed has one entry for each row, so this overwrites rows_ exactly, with no gaps or
        // leftovers.
        for (size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].second;
    };
    if (!orders_) return;  // sorted before any list was set
    const std::vector<OrderKeys>& keys = orders_->keys;
    // These three compare as numbers because their texts would not: as text, a quantity of "10"
    // would come before "9".
    if (sort_column_ == COL_QTY || sort_column_ == COL_STATUS || sort_column_ == COL_UPDATED) {
        // Every row has a number here.
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(rows_.size());
        for (const std::size_t row : rows_) {
            double key = 0.0;
            if (sort_column_ == COL_QTY)
                key = exchange::order_utils::number_from(order_at(row).member("quantity").to_json())
                          .value_or(1.0);
            else if (sort_column_ == COL_STATUS)
                key = keys[row].state;
            else
                key = keys[row].age;
            keyed.emplace_back(key, row);
        }
        sort_by(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
        return;
    }
    // A text, or a markup: a row whose markup is no number compares by its cell text.
    std::vector<std::pair<SortKey, std::size_t>> keyed;
    keyed.reserve(rows_.size());
    for (const std::size_t row : rows_) {
        const Order order = order_at(row);
        SortKey key;
        if (sort_column_ == COL_MARKUP) {
            // Kept even when the markup is a number, so that a numeric row has a text to offer
            // beside a row without one.
            key.cell_text = text(order, COL_MARKUP);
            if (const auto markup = exchange::order_utils::number_from(order.member("markup").to_json())) {
                key.kind = SortKey::Kind::number;
                key.first = *markup;
            }
        } else {
            key.kind = SortKey::Kind::text;
            key.key_text = text(order, sort_column_);
        }
        keyed.emplace_back(std::move(key), row);
    }
    sort_by(keyed, [](const auto& a, const auto& b) { return sort_key_less(a.first, b.first); });
}

void ExchangeOrdersModel::sort(int column, Qt::SortOrder order) {
    // A column outside the table, such as the -1 Qt uses for no sort column, leaves the last sort
    // standing. In a model that is not sortable, header requests cannot disturb the order by state
    // and category.
    if (!sortable_ || column < 0 || column >= COLUMNS) return;
    // A full reset makes views drop their selection and indexes, so no persistent index has to be
    // moved to its order's new row. Before any list is set, the choice is still stored and applies
    // to the first one.
    beginResetModel();
    sort_column_ = column;
    sort_order_ = order;
    resort();
    endResetModel();
}

// Hands out a Json of its own, which stays usable after the list is replaced or the rows move.
std::optional<Json> ExchangeOrdersModel::order(int row) const {
    if (row < 0 || row >= int(rows_.size())) return std::nullopt;
    return order_at(rows_[size_t(row)]).to_json();
}

int ExchangeOrdersModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a tree view asks for the children of each row, and a valid parent has
    // none.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ExchangeOrdersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant ExchangeOrdersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= COLUMNS) return {};
    const Order order = order_at(rows_[size_t(index.row())]);
    switch (role) {
        case Qt::DisplayRole:
            return text(order, index.column());
        case Qt::ForegroundRole:
            // Only the status cell has its own colour. An empty variant for the others leaves the
            // view's normal text colour in place.
            if (index.column() == COL_STATUS) {
                const std::string_view colour =
                    exchange::constants::status_color(order.member("_state").text());
                return QColor(colour.empty() ? QStringLiteral("#666") : qs(colour));
            }
            return {};
        default:
            return {};
    }
}

QVariant ExchangeOrdersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMNS)
        return {};
    return kOrderHeaders[size_t(section)];
}

}  // namespace vardant::ui
