#pragma once
// Rows of the exchange trees that sort by a key beside the cell text: a
// number, a text, or a pair of numbers compared element by element. Rows
// whose keys are not of one kind compare by their cell texts.
#include <QString>
#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>

#include "client/core/json.h"

namespace vardant::ui {

// The item-data role of a cell's sort key.
inline constexpr int SORT_ROLE = Qt::UserRole + 10;

// A time's sort key: seconds since the epoch, a time without a zone read as
// local time; 0.0 when absent or unreadable.
double time_sort_key(const Json& value);

// The form a search compares a name in: QString::toLower's, made quicker for
// the plain ASCII most names are.
QString search_key(const QString& name);

// Sorts [first, last) by `less`, or against it for a descending order; equal
// elements keep their order either way.
template <typename It, typename Less>
void stable_sort_by(It first, It last, Qt::SortOrder order, Less less) {
    if (order == Qt::AscendingOrder)
        std::stable_sort(first, last, less);
    else
        std::stable_sort(first, last, [&less](const auto& a, const auto& b) { return less(b, a); });
}

bool sortable_less(const QVariant& left_key, const QVariant& right_key, const QString& left_text,
                   const QString& right_text);

// A row's key and cell text read once, for sorting many rows: comparing two
// gives what sortable_less gives for their keys and texts, without reading
// the variants again at every comparison.
struct SortKey {
    enum class Kind { none, number, text, pair };
    Kind kind = Kind::none;
    double first = 0.0;
    double second = 0.0;
    QString key_text;
    QString cell_text;
};
SortKey make_sort_key(const QVariant& key, const QString& text);
bool sort_key_less(const SortKey& left, const SortKey& right);

class SortableItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

}  // namespace vardant::ui
