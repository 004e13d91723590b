#pragma once
// The two orders a FancyTable shows, as pure functions of the cell cache and
// the items: the sorted order (every item index) and the filtered order (the
// sorted order less the rows some column filter rejects). Qt-free apart from
// QString, no widgets: the table, its tests and the benchmark share them.
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/ui/widgets/fancy_cache.h"
#include "client/ui/widgets/fancy_column.h"

namespace vardant::ui {

// null, "" and "-": such rows follow the others in item order, whichever the
// direction.
bool is_empty_sort_key(const Json& key);

// Natural order of two sort keys, negative / 0 / positive. Total: numbers by
// value (a boolean is 0 or 1, NaN after every other number), texts by UTF-8
// bytes (code-point order, no locale), numbers before texts before everything
// else, which compares by its compact JSON text.
int natural_compare(const Json& a, const Json& b);

// The sort in force: a column of the cache (by its position in the cache
// rows), its direction ("DESC" descends, anything else ascends) and, for a
// phased column, the phase.
struct FancySortSpec {
    const ColumnDef* column = nullptr;
    size_t column_index = 0;
    std::string_view direction = "ASC";
    size_t phase = 0;
};

// Every row index of `rows` in sorted order. Keys come from the phase's
// sort_value, else the column's sort_value (both called with the item), else
// the cached raw value; each is computed once. Non-empty keys are ordered by
// sort_fn, else naturally, with a stable sort; equal keys keep item order in
// both directions.
std::vector<int> fancy_sorted_order(const Json& items, const FancyCacheRows& rows, const FancySortSpec& sort);

// One column filter, parsed once: ">", "<", ">=", "<=" compare the raw value
// with a number; "=" matches the whole display text and "!" rejects texts
// holding the operand; any other text must occur in the display text. Case
// is ignored by lower-casing both sides.
class CellFilter {
public:
    explicit CellFilter(const QString& text);

    // Only white space: accepts everything.
    bool blank() const { return blank_; }
    bool accepts(const Json& raw, const QString& display) const;
    // `number`: the raw value as a number, for a number or a boolean.
    bool accepts(std::optional<double> number, QString display) const;
    // The same for a display text in UTF-8.
    bool accepts(std::optional<double> number, std::string_view display) const;
    // Whether accepts() reads the display text (else only the number).
    bool reads_text() const;

private:
    void set_text(QString lowered);
    // A comparison's answer (every kind but the three that read text).
    bool accepts_number(std::optional<double> number) const;

    enum class Kind { AcceptAll, Greater, Less, GreaterOrEqual, LessOrEqual, Equal, Absent, Contains };
    Kind kind_ = Kind::AcceptAll;
    bool blank_ = true;
    double number_ = 0;
    QString text_;                           // lower-cased operand or text
    std::optional<std::string> ascii_text_;  // text_ when it is ASCII
};

bool matches_filter(const Json& raw, const QString& display, const QString& filter_text);

// `sorted` less the rows failing a non-blank filter; filter i tests the
// cache cell of column i (see fancy_cell_index), and is skipped when that
// cell lies beyond the cache's columns.
std::vector<int> fancy_filtered_order(const FancyCacheRows& rows, const std::vector<int>& sorted,
                                      const std::vector<QString>& filter_texts,
                                      const std::vector<size_t>& cells = {});

}  // namespace vardant::ui
