#include "client/ui/widgets/fancy_cache.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "client/core/json_text.h"

namespace vardant::ui {

const Json& fancy_item_list(const FancyItems& items) {
    static const Json empty = Json::array();
    if (items && items->is_array()) return *items;
    return empty;
}

Json fancy_raw_value(const Json& item, const ColumnDef& column) {
    if (column.get_value) return column.get_value(item);
    if (!item.is_object()) return nullptr;
    const auto found = item.find(column.key);
    return found == item.end() ? Json() : *found;
}

QString fancy_display_text(const Json& raw, const ColumnDef& column) {
    if (column.format) return QString::fromStdString(fancy_text(column.format(raw)));
    return QString::fromStdString(fancy_text(raw));
}

FancyCache build_fancy_cache(const FancyItems& items, const std::vector<ColumnDef>& columns) {
    const Json& list = fancy_item_list(items);
    auto rows = std::make_shared<FancyCacheRows>();
    rows->reserve(list.size());
    std::vector<std::optional<bool>> numeric(columns.size());
    for (const Json& item : list) {
        auto& row = rows->emplace_back();
        row.reserve(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            Json raw = fancy_raw_value(item, columns[c]);
            QString display = fancy_display_text(raw, columns[c]);
            if (!numeric[c] && !raw.is_null()) numeric[c] = raw.is_number() || raw.is_boolean();
            row.push_back(FancyCell{std::move(raw), std::move(display)});
        }
    }
    FancyCache cache{std::move(rows), {}};
    for (const auto& flag : numeric) cache.numeric.push_back(flag.value_or(false));
    return cache;
}

}  // namespace vardant::ui
