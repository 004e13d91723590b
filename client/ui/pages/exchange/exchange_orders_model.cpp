#include "client/ui/pages/exchange/exchange_orders_model.h"

#include <QColor>

#include <algorithm>
#include <array>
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

const std::array<QString, ExchangeOrdersModel::COLUMNS> kOrderHeaders = {
    "Item", "Side", "Qty", "Markup", "Planet", "Status", "Updated"};
const std::array<std::string_view, 5> kStateOrder = {"active", "stale", "expired", "terminated", "closed"};

int state_rank(std::string_view state) {
    const auto found = std::find(kStateOrder.begin(), kStateOrder.end(), state);
    return int(found - kStateOrder.begin());
}

// The time an order's age counts from: its bump, else its update.
const Json& age_time(const Json& order) {
    const Json& bumped = member(order, "bumped_at");
    return bumped.is_null() ? member(order, "updated") : bumped;
}

// An order with what the page's order reads of it.
struct StateKeyed {
    int state;
    // The enrichment's order, which places an unknown item with "Other".
    int64_t category;
    const Json* order;
};

StateKeyed state_keyed(const Json& order, std::string_view state) {
    return {state_rank(state),
            exchange::order_utils::whole_number(member(order, "_category_order")).value_or(99), &order};
}

// Each order's key read once: a sort compares each order many times.
std::vector<const Json*> sorted_by_state_and_category(std::vector<StateKeyed> keyed) {
    std::stable_sort(keyed.begin(), keyed.end(), [](const StateKeyed& a, const StateKeyed& b) {
        if (a.state != b.state) return a.state < b.state;
        return a.category < b.category;
    });
    std::vector<const Json*> orders;
    orders.reserve(keyed.size());
    for (const StateKeyed& entry : keyed) orders.push_back(entry.order);
    return orders;
}

}  // namespace

ExchangeOrdersModel::ExchangeOrdersModel(bool sortable, QObject* parent)
    : QAbstractTableModel(parent), sortable_(sortable) {}

void ExchangeOrdersModel::set_orders(std::shared_ptr<const Json> orders, const QString& side, TimePoint now) {
    beginResetModel();
    now_ = now;
    rows_.clear();
    // The list replaced may be the last copy of a large one.
    release_elsewhere(std::exchange(orders_, std::move(orders)));
    open_sells_ = 0;
    open_buys_ = 0;
    if (orders_ && orders_->is_array()) {
        const std::string wanted = side == QLatin1String("all") ? std::string() : side.toStdString();
        std::vector<StateKeyed> keyed;
        if (sortable_)
            rows_.reserve(orders_->size());
        else
            keyed.reserve(orders_->size());
        // One pass reads what the summary, the filter and the order need.
        for (const Json& order : *orders_) {
            const std::string_view type = string_member_view(order, "type");
            const std::string_view state = string_member_view(order, "_state");
            if (state != "closed") {
                if (type == "SELL") ++open_sells_;
                if (type == "BUY") ++open_buys_;
            }
            if (!wanted.empty() && type != wanted) continue;
            if (sortable_)
                rows_.push_back(&order);
            else
                keyed.push_back(state_keyed(order, state));
        }
        if (sortable_)
            resort();
        else
            rows_ = sorted_by_state_and_category(std::move(keyed));
    }
    endResetModel();
}

QString ExchangeOrdersModel::text(const Json& order, int column) const {
    switch (column) {
        case COL_ITEM:
            return qs(string_member(order, "_item_name"));
        case COL_SIDE:
            return qs(string_member(order, "type"));
        case COL_QTY: {
            const Json& quantity = member(order, "quantity");
            return quantity.is_null() ? QStringLiteral("1") : value_text(quantity);
        }
        case COL_MARKUP: {
            const Json& markup = member(order, "markup");
            if (markup.is_null()) return {};
            const Json& absolute = member(order, "_is_absolute");
            return qs(exchange::order_utils::format_markup(
                markup, absolute.is_boolean() ? absolute.get<bool>() : true));
        }
        case COL_PLANET: {
            QString planet = qs(string_member(order, "planet"));
            return planet.isEmpty() ? QStringLiteral("Any") : planet;
        }
        case COL_STATUS:
            return capitalised(string_member(order, "_state"));
        case COL_UPDATED:
            return qs(exchange::order_utils::format_age(age_time(order), now_));
        default:
            return {};
    }
}

void ExchangeOrdersModel::resort() {
    // Each row's key made once: a sort compares each row many times.
    const auto sort_by = [this](auto& keyed, auto less) {
        stable_sort_by(keyed.begin(), keyed.end(), sort_order_, less);
        for (size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].second;
    };
    if (sort_column_ == COL_QTY || sort_column_ == COL_STATUS || sort_column_ == COL_UPDATED) {
        // Every row has a number here.
        std::vector<std::pair<double, const Json*>> keyed;
        keyed.reserve(rows_.size());
        for (const Json* order : rows_) {
            double key = 0.0;
            if (sort_column_ == COL_QTY)
                key = exchange::order_utils::number_from(member(*order, "quantity")).value_or(1.0);
            else if (sort_column_ == COL_STATUS)
                key = state_rank(string_member_view(*order, "_state"));
            else
                key = time_sort_key(age_time(*order));
            keyed.emplace_back(key, order);
        }
        sort_by(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
        return;
    }
    // A text, or a markup: a row whose markup is no number compares by its cell text.
    std::vector<std::pair<SortKey, const Json*>> keyed;
    keyed.reserve(rows_.size());
    for (const Json* order : rows_) {
        SortKey key;
        if (sort_column_ == COL_MARKUP) {
            key.cell_text = text(*order, COL_MARKUP);
            if (const auto markup = exchange::order_utils::number_from(member(*order, "markup"))) {
                key.kind = SortKey::Kind::number;
                key.first = *markup;
            }
        } else {
            key.kind = SortKey::Kind::text;
            key.key_text = text(*order, sort_column_);
        }
        keyed.emplace_back(std::move(key), order);
    }
    sort_by(keyed, [](const auto& a, const auto& b) { return sort_key_less(a.first, b.first); });
}

void ExchangeOrdersModel::sort(int column, Qt::SortOrder order) {
    if (!sortable_ || column < 0 || column >= COLUMNS) return;
    beginResetModel();
    sort_column_ = column;
    sort_order_ = order;
    resort();
    endResetModel();
}

const Json* ExchangeOrdersModel::order(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

int ExchangeOrdersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ExchangeOrdersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant ExchangeOrdersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= COLUMNS) return {};
    const Json& order = *rows_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return text(order, index.column());
        case Qt::ForegroundRole:
            if (index.column() == COL_STATUS) {
                const std::string_view colour =
                    exchange::constants::status_color(string_member_view(order, "_state"));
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
