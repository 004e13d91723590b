/*
 * Turns column definitions and cached texts into pixel widths and alignments, keeping no state
 * between calls. measure_columns prefers a width that fixed_column_width can parse, falls back to
 * a character count times the letter advance, and then applies the minimum. expand_main_column
 * changes finished widths in place, so they must be in the same order as its columns.
 */
#include "client/ui/widgets/fancy_table_widths.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "client/core/numbers.h"

namespace vardant::ui {

namespace {

// Characters as a person counts them: a surrogate pair is one.
int character_count(QStringView text) {
    // One letter plus one surrogate pair is three code units with one low surrogate, so it counts
    // as 2.
    const auto pairs = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
    return static_cast<int>(text.size() - pairs);
}

int measured_characters(const ColumnDef& column, size_t index, const FancyCacheRows& rows) {
    // A basis that names neither header nor content stays at 4 characters; with an advance of 7
    // that gives 4 * 7 + 38 = 66 pixels.
    int count = WIDTH_MIN_CHARACTERS;
    const bool header = column.width_basis == "header" || column.width_basis == "both";
    const bool content = column.width_basis == "content" || column.width_basis == "both";
    if (header) count = std::max(count, character_count(column.header));
    if (content) {
        const size_t sample = std::min(rows.size(), static_cast<size_t>(WIDTH_SAMPLE_ROWS));
        for (size_t r = 0; r < sample; ++r) {
            if (index < rows.columns()) count = std::max(count, character_count(rows.display(r, index)));
        }
    }
    return std::min(count, WIDTH_MAX_CHARACTERS);
}

}  // namespace

std::optional<int> fixed_column_width(const std::optional<std::string>& width) {
    if (!width) return std::nullopt;
    std::string_view text(*width);
    // Three characters is the shortest match, as in "1px"; a bare "px" has no digits to parse.
    if (text.size() < 3 || !text.ends_with("px")) return std::nullopt;
    const auto value = parse_int(text.substr(0, text.size() - 2));
    // The range makes the cast to int lossless. Negative values pass here, and measure_columns
    // raises them to the minimum.
    if (!value || *value > 100000 || *value < -100000) return std::nullopt;
    return static_cast<int>(*value);
}

ColumnLayout measure_columns(const std::vector<ColumnDef>& columns, const FancyCacheRows& rows,
                             const std::vector<bool>& numeric, int x_advance,
                             const std::vector<size_t>& cells) {
    ColumnLayout layout;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& column = columns[i];
        const Qt::Alignment horizontal = column.alignment & Qt::AlignHorizontal_Mask;
        // Left counts as automatic too, so a numeric column set to left is still aligned right;
        // centre and right are kept.
        const bool automatic = horizontal == Qt::AlignLeft || horizontal == Qt::Alignment();
        const bool is_numeric = i < numeric.size() && numeric[i];
        layout.alignments.push_back(automatic ? (is_numeric ? Qt::AlignRight : Qt::AlignLeft) : horizontal);

        int width = fixed_column_width(column.width)
                        .value_or(x_advance * measured_characters(column, fancy_cell_index(cells, i), rows) +
                                  COLUMN_WIDTH_PADDING);
        // Fixed widths obey the minimum as well: "20px" becomes 50, or 150 for a main column.
        width = std::max(width, column.main ? MIN_MAIN_COLUMN_WIDTH : MIN_COLUMN_WIDTH);
        layout.widths.push_back(width);
    }
    return layout;
}

void expand_main_column(std::vector<int>& widths, const std::vector<ColumnDef>& columns, int viewport_width) {
    if (viewport_width <= 0) return;
    const auto main = std::find_if(columns.begin(), columns.end(), [](const ColumnDef& c) { return c.main; });
    const auto index = static_cast<size_t>(main - columns.begin());
    if (main == columns.end() || index >= widths.size()) return;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    // Widths {200, 100, 100} with the first as main give it 400 in a viewport of 600; in one of
    // 300 it stops at 150, and the columns exceed the viewport by 50.
    widths[index] = std::max(MIN_MAIN_COLUMN_WIDTH, widths[index] + viewport_width - total);
}

}  // namespace vardant::ui
