#pragma once
// The column record of FancyTable and its build from the settings maps that
// the wiki's column tables are written in. A column names the item key it
// shows, how it is measured, shown and sorted; the functions in it take the
// item (or the raw cell value) and must have no effects, since the cache
// builder calls them on any thread.
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/core/json.h"

namespace vardant::ui {

// A JSON array of item records, shared and never changed by the table. A null
// pointer or a value that is not an array counts as no items.
using FancyItems = std::shared_ptr<const Json>;

// item → value, or raw value → value (get_value, format, sort_value).
using ColumnValueFn = std::function<Json(const Json&)>;
// (a, b) → negative when a comes first, 0 when equal, positive otherwise.
// Must be a consistent order: the sort relies on it.
using ColumnCompareFn = std::function<int(const Json&, const Json&)>;
// (raw value, item) → class name.
using ColumnClassFn = std::function<std::string(const Json&, const Json&)>;

// One step of a column's multi-phase sort cycle.
struct SortPhase {
    ColumnValueFn sort_value{};
    std::string order = "ASC";       // only "DESC" sorts descending
    std::optional<QString> color{};  // indicator colour while in force
};

struct ColumnDef {
    std::string key{};
    QString header{};
    // "<integer>px" is a fixed width; any other text, or none, is automatic.
    std::optional<std::string> width{};
    // What the automatic width measures: "header", "content" or "both".
    std::string width_basis = "both";
    bool main = false;
    bool sortable = true;
    bool searchable = true;
    ColumnValueFn get_value{};
    ColumnValueFn format{};
    ColumnValueFn sort_value{};
    ColumnCompareFn sort_fn{};
    std::optional<std::vector<SortPhase>> sort_phases{};
    // Qt::AlignLeft means automatic: numeric columns right, others left.
    Qt::Alignment alignment = Qt::AlignLeft;
    // Stored for owners that tag cells; nothing is drawn from it.
    ColumnClassFn cell_class{};
};

// One value of a column settings map.
using ColumnSetting = std::variant<std::monostate, std::string, bool, Qt::Alignment, ColumnValueFn,
                                   ColumnCompareFn, ColumnClassFn, std::vector<SortPhase>>;
// (field name, value) in the map's order.
using ColumnSettings = std::vector<std::pair<std::string, ColumnSetting>>;

// Entries naming a ColumnDef field set it (std::monostate clears an optional
// field); others are dropped. Throws std::invalid_argument when "key" or
// "header" is missing or a value has the wrong kind for its field.
ColumnDef column_def_from_dict(const ColumnSettings& settings);

}  // namespace vardant::ui
