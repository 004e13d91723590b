#include "client/ui/pages/exchange/sortable_item.h"

#include <QTreeWidget>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include "client/exchange/order_utils.h"

namespace vardant::ui {

double time_sort_key(const Json& value) { return exchange::order_utils::time_sort_key(value); }

QString search_key(const QString& name) {
    QString lower(name.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) return name.toLower();
        *out++ = QChar(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
    return lower;
}

SortKey make_sort_key(const QVariant& key, const QString& text) {
    SortKey sort_key;
    sort_key.cell_text = text;
    switch (key.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            sort_key.kind = SortKey::Kind::number;
            sort_key.first = key.toDouble();
            break;
        case QMetaType::QString:
            sort_key.kind = SortKey::Kind::text;
            sort_key.key_text = key.toString();
            break;
        case QMetaType::QVariantList:
            if (const QVariantList pair = key.toList(); pair.size() == 2) {
                sort_key.kind = SortKey::Kind::pair;
                sort_key.first = pair[0].toDouble();
                sort_key.second = pair[1].toDouble();
            }
            break;
        default:
            break;
    }
    return sort_key;
}

bool sort_key_less(const SortKey& left, const SortKey& right) {
    if (left.kind == SortKey::Kind::none || left.kind != right.kind)
        return QString::compare(left.cell_text, right.cell_text) < 0;
    switch (left.kind) {
        case SortKey::Kind::number:
            return left.first < right.first;
        case SortKey::Kind::text:
            return QString::compare(left.key_text, right.key_text) < 0;
        case SortKey::Kind::pair:
            if (left.first != right.first) return left.first < right.first;
            return left.second < right.second;
        case SortKey::Kind::none:
            break;
    }
    return false;
}

bool sortable_less(const QVariant& left_key, const QVariant& right_key, const QString& left_text,
                   const QString& right_text) {
    return sort_key_less(make_sort_key(left_key, left_text), make_sort_key(right_key, right_text));
}

bool SortableItem::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return sortable_less(data(column, SORT_ROLE), other.data(column, SORT_ROLE), text(column),
                         other.text(column));
}

}  // namespace vardant::ui
