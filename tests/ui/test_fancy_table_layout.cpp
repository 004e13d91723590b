// Column widths, the main column, compact mode and the virtual body.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "client/ui/widgets/fancy_table_widths.h"
#include "tests/support/ui/table_rows.h"
#include "tests/ui/fancy_table_host.h"

namespace vardant::ui {
namespace {

using test::column;
using test::items_from;
using test::TableHost;

// Checks how the fancy table lays itself out: column widths from settings, headers and sampled
// content, the main column that takes up the free width, compact mode with fewer columns in narrow
// windows, and a body that creates row widgets only near the viewport. Width rules are tested on
// measure_columns alone, the rest on a widget in a host of a chosen size. A resize acts through a
// delayed check, so the tests wait for the new state, or for the timer to go idle when the state
// should stay as it is.
int sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

// Waits until no timer of the table with this interval is pending.
bool wait_timer_idle(const FancyTable* table, int interval_ms) {
    // Polls for up to five seconds and returns false if a matching timer is still active then.
    // Only direct children count, so timers inside nested widgets do not hold it up, and the
    // interval tells the table's own timers apart.
    return QTest::qWaitFor(
        [&] {
            for (QTimer* timer : table->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
                if (timer->isActive() && timer->interval() == interval_ms) return false;
            }
            return true;
        },
        5000);
}

TEST(FancyTableLayout, CountAndEmptyStateFollowTheItems) {
    TableHost host({column("n")});
    host.show_items(items_from("[]"));
    // The count label has one form for every number, so a single item reads "1 items".
    EXPECT_EQ(host.table->count_label()->text(), "0 items");
    EXPECT_TRUE(host.table->empty_label()->isVisibleTo(host.table));
    EXPECT_EQ(host.table->empty_label()->text(), "No data available");
    host.show_items(items_from(R"([{"n": 1}])"));
    EXPECT_EQ(host.table->count_label()->text(), "1 items");
    EXPECT_FALSE(host.table->empty_label()->isVisibleTo(host.table));
    EXPECT_EQ(host.table->total_count(), 1);
    EXPECT_EQ(host.table->display_count(), 1);
}

TEST(FancyTableLayout, TheEmptyTextStandsWhereTheRowsWouldStart) {
    // In a tall window the text sits right under the header and filter row,
    // not at the bottom of the free space.
    for (const bool searchable : {true, false}) {
        SCOPED_TRACE(searchable);
        FancyTableOptions options;
        options.searchable = searchable;
        // The window is 800 high, far more than the text needs, so a text that was centred or
        // pushed down in the free space would fail the distance check below.
        TableHost host({column("n")}, options, 1300, 800);
        host.show_items(items_from("[]"));
        QLabel* empty = host.table->empty_label();
        ASSERT_TRUE(empty->isVisible());
        EXPECT_FALSE(host.table->body()->isVisible());
        // The lowest visible strip above the body: the filter row if there is one, else the
        // header.
        const QScrollArea* above = searchable ? host.table->filter_strip() : host.table->header_strip();
        const int under_header = above->mapTo(host.table, QPoint(0, above->height())).y();
        // The label may be much larger than its text, so the rectangle of the wrapped text inside
        // it is measured, using the label's own alignment. Both positions are then mapped to the
        // table to be comparable.
        const QRect text = empty->fontMetrics().boundingRect(
            empty->contentsRect(), empty->alignment() | Qt::TextWordWrap, empty->text());
        EXPECT_LT(empty->mapTo(host.table, text.topLeft()).y() - under_header, 60);
        // The label must be at least as high as its wrapped text at this width, or lines would be
        // cut off.
        EXPECT_GE(empty->height(), empty->heightForWidth(empty->width()));
        host.show_items(items_from(R"([{"n": 1}])"));
        EXPECT_TRUE(host.table->body()->isVisible());
        EXPECT_FALSE(empty->isVisible());
    }
}

TEST(FancyTableLayout, WidthsComeFromTheFixedWidthOrTheMeasuredCharacters) {
    // Passed to measure_columns in place of a real font's advance, which makes the expected widths
    // the same on every machine.
    const int x = 7;  // advance of "x"
    const std::string sixty(60, 'w');
    struct Case {
        const char* name;
        ColumnDef column;
        std::string content;
        int expected;
    };
    const auto def = [](std::optional<std::string> width, bool main = false, const char* basis = "both",
                        const char* header = "N") {
        ColumnDef c = column("v", header);
        c.width = std::move(width);
        c.main = main;
        c.width_basis = basis;
        return c;
    };
    // An automatic width is the longest measured text times x plus 38, with the character count
    // held between 4 and 40. "abcdef" gives 6 * 7 + 38 = 80, an empty column 4 * 7 + 38 = 66, and
    // sixty characters 40 * 7 + 38 = 318. A fixed width skips the measuring but is still raised to
    // the minimum, 50 or 150 for a main column. Six emoji are twelve UTF-16 units and must count
    // as 6.
    const Case cases[] = {
        {"30px widened to the minimum", def("30px"), "", 50},
        {"30px main widened to the main minimum", def("30px", true), "", 150},
        {"80px whatever the content", def("80px"), sixty, 80},
        {"abc is automatic", def("abc"), "abcdef", 6 * x + 38},
        {"px alone is automatic", def("px"), "abcdef", 6 * x + 38},
        {"2-character header measures 4", def(std::nullopt, false, "both", "Ab"), "", 4 * x + 38},
        {"60 characters measure 40", def(std::nullopt), sixty, 40 * x + 38},
        {"header basis ignores content", def(std::nullopt, false, "header", "Header"), sixty, 6 * x + 38},
        {"content basis ignores the header", def(std::nullopt, false, "content", "Long header"), "ab",
         4 * x + 38},
        {"unknown basis measures neither", def(std::nullopt, false, "other", "Long header"), sixty,
         4 * x + 38},
        {"surrogate pairs count once", def(std::nullopt), "😀😀😀😀😀😀", 6 * x + 38},
    };
    for (const auto& c : cases) {
        auto items = std::make_shared<const Json>(Json::array({Json{{"v", c.content}}}));
        const FancyCache cache = build_fancy_cache(items, {c.column});
        const ColumnLayout layout = measure_columns({c.column}, *cache.rows, cache.numeric, x);
        EXPECT_EQ(layout.widths, std::vector<int>{c.expected}) << c.name;
    }
}

TEST(FancyTableLayout, WidthsSampleTheFirst200ItemsWhateverTheSortAndNumbersAlignRight) {
    auto list = Json::array();
    // The one long text is in item 201, just outside the first 200. In descending order the first
    // 200 rows are items 299 to 100, which include it, so sampling the sorted rows would widen the
    // column.
    for (int i = 0; i < 300; ++i)
        list.push_back(Json{{"n", i}, {"text", i == 201 ? std::string(30, 'w') : "ab"}});
    FancyTableOptions options;
    options.default_sort = std::make_pair(std::string("n"), std::string("DESC"));
    TableHost host({column("n"), column("text")}, options);
    host.show_items(std::make_shared<const Json>(list));
    // The widget measures with its own font, so the expected widths must use that font's advance
    // here.
    const int x = host.table->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    EXPECT_EQ(host.table->column_widths(), (std::vector<int>{4 * x + 38, 4 * x + 38}));
    EXPECT_EQ(host.table->column_alignments(), (std::vector<Qt::Alignment>{Qt::AlignRight, Qt::AlignLeft}));
    const auto rows = host.visible_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]->item_index(), 299);
    // The mask removes the vertical flags, which are part of the same alignment value.
    EXPECT_EQ(rows[0]->findChildren<QLabel*>()[0]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(FancyTableLayout, MainColumnFillsTheViewportOrShrinksAndScrollsSideways) {
    ColumnDef name = column("name");
    name.main = true;
    FancyTableOptions options;
    // Far above the three columns used here, so the narrow table keeps all its columns instead of
    // going compact.
    options.compact_threshold = 99;
    const char* items = R"([{"n": 1, "name": "Item", "value": 2.5}])";

    TableHost wide({column("n"), name, column("value")}, options, 1300);
    wide.show_items(items_from(items));
    // The other two columns keep their measured widths and the main one takes the exact rest, so
    // no gap and no sideways scroll remains.
    EXPECT_EQ(sum(wide.table->column_widths()), wide.table->body()->viewport()->width());
    EXPECT_GT(wide.table->column_widths()[1], 1000);

    TableHost narrow({column("n"), name, column("value")}, options, 200);
    narrow.show_items(items_from(items));
    // At 200 pixels nothing is left over. The main column stops at its minimum and the body
    // scrolls sideways instead.
    EXPECT_EQ(narrow.table->column_widths()[1], MIN_MAIN_COLUMN_WIDTH);
    QScrollBar* body = narrow.table->body()->horizontalScrollBar();
    // setValue clamps to the maximum, so without this range the scroll to 30 would stop short and
    // the comparisons below would mislead.
    ASSERT_GT(body->maximum(), 30);
    body->setValue(30);
    EXPECT_EQ(narrow.table->header_strip()->horizontalScrollBar()->value(), 30);
    EXPECT_EQ(narrow.table->filter_strip()->horizontalScrollBar()->value(), 30);
    // Header cell and row cell have different parents, so both are mapped to the table before
    // their left edges are compared.
    const QPoint header = narrow.table->header_cells()[1]->mapTo(narrow.table, QPoint(0, 0));
    const QPoint cell =
        narrow.visible_rows()[0]->findChildren<QLabel*>()[1]->mapTo(narrow.table, QPoint(0, 0));
    EXPECT_EQ(header.x(), cell.x());
}

// One case of the threshold test: how many columns the table has, the compact_threshold it is
// given, and the state expected after a resize.
struct CompactCase {
    const char* name;
    int columns;
    int threshold;
    bool goes_compact;
};

TEST(FancyTableLayout, CompactModeStartsBelow1200AndEndsAt1220) {
    const auto data = test::generate_table_items(20, 6);
    TableHost host(data.columns, {}, 1300);
    host.show_items(data.items);
    // Compact mode shows five columns, so the sort is put on the sixth, which disappears and must
    // take the sort with it.
    host.click_header(5);  // sort by the sixth column
    ASSERT_TRUE(host.type_filter(0, "1"));

    host.resize(1199);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.table->compact(); }, 5000));
    EXPECT_EQ(host.table->get_active_column_keys().size(), 5u);
    EXPECT_TRUE(host.table->count_label()->text().endsWith(" · 5 of 6 columns"))
        << host.table->count_label()->text().toStdString();
    EXPECT_TRUE(host.table->compact_hint()->isVisibleTo(host.table));
    EXPECT_EQ(host.table->display_count(), 20);  // filters cleared
    EXPECT_EQ(host.table->filter_boxes()[0]->text(), "");
    EXPECT_EQ(host.item_indices()[0], 0);  // the sort on the sixth column is gone

    // Typed again to show that leaving compact mode clears the filters too, as entering it did.
    ASSERT_TRUE(host.type_filter(0, "1"));
    host.resize(1219);
    // Nothing visible changes at 1219, so the test waits for the delayed check to finish. The 20
    // pixels between the two limits stop a table near the edge from flipping back and forth.
    ASSERT_TRUE(wait_timer_idle(host.table, COMPACT_CHECK_DELAY_MS));
    EXPECT_TRUE(host.table->compact());

    host.resize(1220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.table->compact(); }, 5000));
    EXPECT_EQ(host.table->get_active_column_keys().size(), 6u);
    EXPECT_EQ(host.table->count_label()->text(), "20 items");
    EXPECT_FALSE(host.table->compact_hint()->isVisibleTo(host.table));
    EXPECT_EQ(host.table->filter_boxes()[0]->text(), "");
    // No header may show a sort mark after the switch back: the sort on the sixth column was
    // dropped and does not return with the column.
    for (const auto* cell : host.table->header_cells()) EXPECT_EQ(cell->indicator()->text(), "");
}

// The switch shrinks the columns while the body shows a vertical scroll bar:
// the main column must fill what is left beside it, with no sideways scroll.
TEST(FancyTableLayout, AfterACompactSwitchTheMainColumnFitsBesideTheScrollBar) {
    // 500 rows in a window 700 high guarantee a vertical scroll bar, and 20 columns are enough to
    // trigger compact mode.
    const auto data = test::generate_table_items(500, 20);
    TableHost host(data.columns, {}, 1300, 700);
    host.show_items(data.items);
    host.resize(1150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.table->compact(); }, 5000));
    TableHost::settle();
    QScrollArea* body = host.table->body();
    // Without a visible scroll bar the width checks below would pass without testing the space it
    // takes.
    ASSERT_TRUE(body->verticalScrollBar()->isVisible());
    EXPECT_EQ(body->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(sum(host.table->column_widths()), body->viewport()->width());
}

// An owner's cache (a wiki leaf's, over more cells than the table shows, read
// through a column map) keeps serving the table in and out of compact mode:
// its texts, not ones the table would make from the items, stay on screen.
TEST(FancyTableLayout, CompactModeReadsTheCacheTheOwnerGave) {
    std::vector<ColumnDef> columns;
    for (const char* key : {"a", "b", "c", "d", "e", "f"}) columns.push_back(column(key));
    constexpr int kRowsShown = 3;
    Json list = Json::array();
    // The items hold bare row numbers, so a text built from them would read "1" and never "cell 2
    // row 1". That tells the owner's cache apart from one made by the table.
    for (int row = 0; row < kRowsShown; ++row) {
        Json item = Json::object();
        for (const auto& def : columns) item[def.key] = row;
        list.push_back(std::move(item));
    }
    // Eight cells a row; column i reads cell i + 2, whose text names them.
    constexpr size_t kCells = 8;
    auto rows = std::make_shared<FancyCacheRows>(kCells);
    for (int row = 0; row < kRowsShown; ++row) {
        // Cells are appended one by one, row after row, so the cell loop must be the inner one.
        for (size_t cell = 0; cell < kCells; ++cell)
            rows->append(Json(row), "cell " + std::to_string(cell) + " row " + std::to_string(row));
    }
    std::vector<size_t> map;
    // Shifted by two, so a table that ignored the map would show cells 0 and 1 in its first
    // columns.
    for (size_t i = 0; i < columns.size(); ++i) map.push_back(i + 2);
    const auto expected = [](size_t column) {
        std::vector<std::string> texts;
        for (int row = 0; row < kRowsShown; ++row)
            texts.push_back(QStringLiteral("cell %1 row %2").arg(column + 2).arg(row).toStdString());
        return texts;
    };

    TableHost host(columns, {}, 1300);
    host.table->set_data(std::make_shared<const Json>(std::move(list)), rows,
                         std::vector<bool>(columns.size(), true), map);
    TableHost::settle();
    for (size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(host.column_texts(static_cast<int>(c)), expected(c)) << "wide, column " << c;

    host.resize(1199);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.table->compact(); }, 5000));
    // The remaining columns must read the same cells as before: the map has to shrink with the
    // columns, not start over from cell 0.
    for (size_t c = 0; c < static_cast<size_t>(COMPACT_COLUMN_COUNT); ++c)
        EXPECT_EQ(host.column_texts(static_cast<int>(c)), expected(c)) << "compact, column " << c;

    host.resize(1220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.table->compact(); }, 5000));
    // The sixth column is back and must find its text in cell 7 of the same cache, although
    // set_data was not called again.
    for (size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(host.column_texts(static_cast<int>(c)), expected(c)) << "wide again, column " << c;
}

TEST(FancyTableLayout, TablesWithinTheirThresholdNeverGoCompact) {
    // The limit is inclusive: five columns with a threshold of 5 stay as they are. Both tables are
    // narrow enough that only the threshold keeps them out of compact mode.
    const CompactCase cases[] = {
        {"threshold 99", 6, 99, false},
        {"exactly the threshold", 5, 5, false},
    };
    for (const auto& c : cases) {
        const auto data = test::generate_table_items(5, c.columns);
        FancyTableOptions options;
        options.compact_threshold = c.threshold;
        TableHost host(data.columns, options, 1100);
        host.show_items(data.items);
        // Starts the delayed check at a width well below 1200; the wait after it lets that check
        // run before the state is read.
        host.resize(1000);
        ASSERT_TRUE(wait_timer_idle(host.table, COMPACT_CHECK_DELAY_MS));
        EXPECT_EQ(host.table->compact(), c.goes_compact) << c.name;
        EXPECT_EQ(host.table->get_active_column_keys().size(), static_cast<size_t>(c.columns)) << c.name;
    }
}

TEST(FancyTableLayout, VirtualBodyBuildsOnlyRowsNearTheViewport) {
    const auto data = test::generate_table_items(10000, 6);
    FancyTableOptions options;
    options.compact_threshold = 99;
    TableHost host(data.columns, options, 1300, 800);
    host.show_items(data.items);
    QScrollBar* bar = host.table->body()->verticalScrollBar();
    const int viewport = host.table->body()->viewport()->height();
    // The whole rows that fit, plus two for a row cut off at the top and one at the bottom.
    const int touching = viewport / ROW_HEIGHT_DEFAULT + 2;
    ASSERT_GT(bar->maximum(), 0);
    size_t most = 0;
    // Scrolls a full viewport at a time, so each step needs new rows. The largest number of
    // widgets alive at any stop shows whether old ones pile up.
    for (int position = 0; position <= bar->maximum(); position += viewport) {
        bar->setValue(position);
        most = std::max(most, host.all_row_widgets().size());
    }
    // The steps need not land on the maximum, so the end is visited separately.
    bar->setValue(bar->maximum());
    most = std::max(most, host.all_row_widgets().size());
    // The bound depends on the viewport and not on the 10000 items; 21 rows beyond those touching
    // the viewport are tolerated.
    EXPECT_LE(most, static_cast<size_t>(touching + 21));
    EXPECT_EQ(host.visible_rows().back()->item_index(), 9999);

    // A one-pixel step that keeps the first and last visible rows.
    int position = 5 * ROW_HEIGHT_DEFAULT;
    // Moves on while one more pixel would carry the top or the bottom edge into another row.
    // Integer division gives the row index at each edge, so the loop ends where both indices stay
    // the same.
    while ((position + 1) / ROW_HEIGHT_DEFAULT != position / ROW_HEIGHT_DEFAULT ||
           (position + 1 + viewport) / ROW_HEIGHT_DEFAULT != (position + viewport) / ROW_HEIGHT_DEFAULT) {
        ++position;
    }
    bar->setValue(position);
    // Pairs each widget with its position, so both a replaced and a moved row would make the two
    // sets differ.
    std::set<std::pair<FancyTableRow*, int>> before;
    for (auto* row : host.visible_rows()) before.emplace(row, row->y());
    const size_t made = host.all_row_widgets().size();
    bar->setValue(position + 1);
    std::set<std::pair<FancyTableRow*, int>> after;
    for (auto* row : host.visible_rows()) after.emplace(row, row->y());
    EXPECT_EQ(before, after);
    // The set covers only visible rows; this count also catches rows added outside the view.
    EXPECT_EQ(host.all_row_widgets().size(), made);
}

TEST(FancyTableLayout, MaxVisibleRowsFixesTheBodyHeight) {
    FancyTableOptions options;
    options.max_visible_rows = 12;
    TableHost host({column("n")}, options);
    host.show_items(items_from(R"([{"n": 1}, {"n": 2}, {"n": 3}])"));
    // The limit of 12 is an upper bound: three items take three rows of 28 plus 2, which is 86.
    EXPECT_EQ(host.table->body()->height(), 3 * 28 + 2);
    host.show_items(items_from("[]"));
    // Without items the body keeps the height of a single row, 28 + 2, and does not collapse to
    // nothing.
    EXPECT_EQ(host.table->body()->height(), 30);
}

}  // namespace
}  // namespace vardant::ui
