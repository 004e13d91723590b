/*
 * Turns a list of named settings into a ColumnDef by looking each name up in a constant table and
 * running the setter found there. The setters go through three helpers that differ in how they
 * treat null: required() rejects it, nullable() clears the field, and function_or_none() leaves an
 * empty function. A value of the wrong type ends in wrong_kind(), which throws with the field's
 * name.
 */
#include "client/ui/widgets/fancy_column.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace vardant::ui {

namespace {

[[noreturn]] void wrong_kind(std::string_view field) {
    throw std::invalid_argument("column setting '" + std::string(field) + "' has the wrong kind of value");
}

template <class T>
const T& required(const ColumnSetting& value, std::string_view field) {
    // The variant must hold exactly T; nothing is converted, so a bool given for "width" is
    // refused rather than turned into text.
    if (const auto* held = std::get_if<T>(&value)) return *held;
    wrong_kind(field);
}

// An optional field: null clears it.
template <class T>
std::optional<T> nullable(const ColumnSetting& value, std::string_view field) {
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    return required<T>(value, field);
}

// A function field: null leaves no function.
template <class Fn>
Fn function_or_none(const ColumnSetting& value, std::string_view field) {
    return nullable<Fn>(value, field).value_or(Fn{});
}

using Setter = void (*)(ColumnDef&, const ColumnSetting&);

// The setter is a plain function pointer, which works because the lambdas in the table capture
// nothing; one that captures would not convert. A new ColumnDef field needs an entry in the table,
// else column_def_from_dict() drops its setting.
struct Field {
    std::string_view name;
    Setter set;
};

// In the order of ColumnDef's fields.
constexpr Field kFields[] = {
    {"key", [](ColumnDef& c, const ColumnSetting& v) { c.key = required<std::string>(v, "key"); }},
    {"header",
     [](ColumnDef& c, const ColumnSetting& v) {
         c.header = QString::fromStdString(required<std::string>(v, "header"));
     }},
    {"width", [](ColumnDef& c, const ColumnSetting& v) { c.width = nullable<std::string>(v, "width"); }},
    {"width_basis",
     [](ColumnDef& c, const ColumnSetting& v) { c.width_basis = required<std::string>(v, "width_basis"); }},
    {"main", [](ColumnDef& c, const ColumnSetting& v) { c.main = required<bool>(v, "main"); }},
    {"sortable", [](ColumnDef& c, const ColumnSetting& v) { c.sortable = required<bool>(v, "sortable"); }},
    {"searchable",
     [](ColumnDef& c, const ColumnSetting& v) { c.searchable = required<bool>(v, "searchable"); }},
    {"get_value",
     [](ColumnDef& c, const ColumnSetting& v) {
         c.get_value = function_or_none<ColumnValueFn>(v, "get_value");
     }},
    {"format",
     [](ColumnDef& c, const ColumnSetting& v) { c.format = function_or_none<ColumnValueFn>(v, "format"); }},
    {"sort_value",
     [](ColumnDef& c, const ColumnSetting& v) {
         c.sort_value = function_or_none<ColumnValueFn>(v, "sort_value");
     }},
    {"sort_fn", [](ColumnDef& c,
                   const ColumnSetting& v) { c.sort_fn = function_or_none<ColumnCompareFn>(v, "sort_fn"); }},
    {"sort_phases",
     [](ColumnDef& c, const ColumnSetting& v) {
         c.sort_phases = nullable<std::vector<SortPhase>>(v, "sort_phases");
     }},
    {"alignment",
     [](ColumnDef& c, const ColumnSetting& v) { c.alignment = required<Qt::Alignment>(v, "alignment"); }},
    {"cell_class",
     [](ColumnDef& c, const ColumnSetting& v) {
         c.cell_class = function_or_none<ColumnClassFn>(v, "cell_class");
     }},
};

}  // namespace

ColumnDef column_def_from_dict(const ColumnSettings& settings) {
    // Fields that no setting names keep the defaults of ColumnDef.
    ColumnDef column;
    bool has_key = false;
    bool has_header = false;
    // Settings apply in order, so of two entries with the same name the last one wins.
    for (const auto& [name, value] : settings) {
        const auto* field = std::find_if(std::begin(kFields), std::end(kFields),
                                         [&name](const Field& f) { return f.name == name; });
        if (field == std::end(kFields)) continue;
        field->set(column, value);
        // Reached only once the setter has accepted the value. An empty string counts as given,
        // while a null key has already thrown.
        has_key = has_key || name == "key";
        has_header = has_header || name == "header";
    }
    if (!has_key || !has_header) throw std::invalid_argument("a column needs both \"key\" and \"header\"");
    return column;
}

}  // namespace vardant::ui
