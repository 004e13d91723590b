#include "client/ui/pages/exchange/sortable_item.h"

#include <QTreeWidget>
#include <QVariantList>

#include <chrono>
#include <nlohmann/json.hpp>

#include "client/core/iso_time.h"

namespace vardant::ui {

namespace {

enum class KeyKind { none, number, text, pair };

KeyKind kind_of(const QVariant& key) {
    switch (key.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return KeyKind::number;
        case QMetaType::QString:
            return KeyKind::text;
        case QMetaType::QVariantList:
            return key.toList().size() == 2 ? KeyKind::pair : KeyKind::none;
        default:
            return KeyKind::none;
    }
}

}  // namespace

double time_sort_key(const Json& value) {
    if (!value.is_string()) return 0.0;
    const auto parsed = parse_iso_time(value.get<std::string>());
    if (!parsed) return 0.0;
    return std::chrono::duration<double>(to_utc(*parsed, NaiveTime::local).time_since_epoch()).count();
}

bool sortable_less(const QVariant& left_key, const QVariant& right_key, const QString& left_text,
                   const QString& right_text) {
    const KeyKind kind = kind_of(left_key);
    if (kind == KeyKind::none || kind != kind_of(right_key))
        return QString::compare(left_text, right_text) < 0;
    switch (kind) {
        case KeyKind::number:
            return left_key.toDouble() < right_key.toDouble();
        case KeyKind::text:
            return QString::compare(left_key.toString(), right_key.toString()) < 0;
        case KeyKind::pair: {
            const QVariantList left = left_key.toList();
            const QVariantList right = right_key.toList();
            if (left[0].toDouble() != right[0].toDouble()) return left[0].toDouble() < right[0].toDouble();
            return left[1].toDouble() < right[1].toDouble();
        }
        case KeyKind::none:
            break;
    }
    return false;
}

bool SortableItem::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return sortable_less(data(column, SORT_ROLE), other.data(column, SORT_ROLE), text(column),
                         other.text(column));
}

}  // namespace vardant::ui
