// The column record, the cell cache, the footer, loading and row signals.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>
#include <atomic>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/json_text.h"
#include "client/core/thread.h"
#include "tests/support/ui/image_colors.h"
#include "tests/ui/fancy_table_host.h"

namespace vardant::ui {
namespace {

using test::column;
using test::items_from;
using test::TableHost;

// Checks the data side of the fancy table: settings become column records, a JSON array of items
// becomes a cache of raw values and display texts, and a FancyTable shows, sorts, filters and
// reports from that cache. The tests of the builder functions call them directly and read cells by
// row and column. The widget tests go through TableHost, which feeds items or a ready cache to the
// table. Widget updates may land on a later turn of the event loop, so these tests settle or wait
// where they depend on one.
TEST(ColumnDefFromDict, SetsNamedFieldsAndDropsTheRest) {
    // One setting of each kind the record takes. "url" is not a column field and must vanish
    // without an error, while monostate for "get_value" leaves that function unset.
    const ColumnSettings settings = {
        {"key", std::string("value")},
        {"header", std::string("Value")},
        {"width", std::string("80px")},
        {"width_basis", std::string("header")},
        {"main", true},
        {"sortable", false},
        {"searchable", false},
        {"format", ColumnValueFn([](const Json& raw) { return Json(fancy_text(raw) + "!"); })},
        {"sort_fn", ColumnCompareFn([](const Json&, const Json&) { return 0; })},
        {"sort_phases", std::vector<SortPhase>{{}, {}}},
        {"alignment", Qt::Alignment(Qt::AlignCenter)},
        {"url", std::string("ignored")},
        {"get_value", std::monostate{}},
    };
    const ColumnDef def = column_def_from_dict(settings);
    EXPECT_EQ(def.key, "value");
    EXPECT_EQ(def.header, "Value");
    EXPECT_EQ(def.width, "80px");
    EXPECT_EQ(def.width_basis, "header");
    EXPECT_TRUE(def.main);
    EXPECT_FALSE(def.sortable);
    EXPECT_FALSE(def.searchable);
    // Fatal if unset, because the next line calls format: 2 becomes the text "2" and the lambda
    // adds "!".
    ASSERT_TRUE(def.format);
    EXPECT_EQ(def.format(Json(2)), "2!");
    EXPECT_TRUE(def.sort_fn);
    EXPECT_FALSE(def.get_value);
    EXPECT_EQ(def.sort_phases->size(), 2u);
    EXPECT_EQ(def.alignment, Qt::AlignCenter);

    // With just the two required keys, the other fields keep their defaults: sortable, measured on
    // both header and content, and no fixed width.
    const ColumnDef minimal = column_def_from_dict({{"header", std::string("N")}, {"key", std::string("n")}});
    EXPECT_EQ(minimal.width_basis, "both");
    EXPECT_TRUE(minimal.sortable);
    EXPECT_FALSE(minimal.width.has_value());
}

TEST(ColumnDefFromDict, RefusesMissingKeysAndWrongKinds) {
    // Each entry breaks one rule: key or header missing, key unset, or a value of the wrong kind.
    // The sort_fn case passes a ColumnValueFn, which is a function but not a comparison. Monostate
    // is fine for get_value but refused for key and alignment.
    const ColumnSettings refused[] = {
        {{"header", std::string("N")}},
        {{"key", std::string("n")}},
        {{"key", std::monostate{}}, {"header", std::string("N")}},
        {{"key", std::string("n")}, {"header", true}},
        {{"key", std::string("n")}, {"header", std::string("N")}, {"main", std::string("yes")}},
        {{"key", std::string("n")}, {"header", std::string("N")}, {"width", true}},
        {{"key", std::string("n")}, {"header", std::string("N")}, {"sort_fn", ColumnValueFn()}},
        {{"key", std::string("n")}, {"header", std::string("N")}, {"alignment", std::monostate{}}},
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_THROW(column_def_from_dict(refused[i]), std::invalid_argument) << "case " << i;
    }
}

// Doubles keep a mark of their type, so 1.0 shows as "1.0" while the integer 5 shows as "5".
// Booleans show as "True" and null as an empty text.
TEST(FancyCacheBuild, DisplayTextsAndNumericFlags) {
    struct Case {
        Json raw;
        const char* display;
    };
    const Case cases[] = {
        {Json(1.0), "1.0"}, {Json(0.25), "0.25"}, {Json(1e-05), "1e-05"}, {Json(1e16), "1e+16"},
        {Json(5), "5"},     {Json(true), "True"}, {Json(nullptr), ""},    {Json("x"), "x"},
    };
    auto list = Json::array();
    for (const auto& c : cases) list.push_back(Json{{"v", c.raw}});
    const FancyCache cache = build_fancy_cache(std::make_shared<const Json>(list), {column("v")});
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cache.rows->display(i, 0).toStdString(), cases[i].display);
        EXPECT_EQ(cache.rows->raw(i, 0), cases[i].raw);
    }

    // The key "f" is in no item, so the value can only come from get_value, which reads "v". The
    // first item gives 3 and then "#3"; the second has no "v", so null goes through format and
    // comes out as null.
    ColumnDef formatted = column("f");
    formatted.get_value = [](const Json& item) { return item.value("v", Json()); };
    formatted.format = [](const Json& raw) { return raw.is_null() ? Json() : Json("#" + fancy_text(raw)); };
    ColumnDef missing = column("absent");
    const FancyCache flags = build_fancy_cache(
        items_from(R"([{"a": null, "b": null, "c": 1, "v": 3}, {"a": "", "b": false, "c": "x"}])"),
        {column("a"), column("b"), column("c"), missing, formatted});
    // Booleans count as numeric, and so does column "c" although a text follows its number. Column
    // "a" with null and an empty text does not, nor does a key that no item has.
    EXPECT_EQ(flags.numeric, (std::vector<bool>{false, true, true, false, true}));
    EXPECT_EQ(flags.rows->display(0, 4), u"#3");
    EXPECT_EQ(flags.rows->display(1, 4), u"");  // format's null shows as nothing
    // A null items pointer and a JSON value that is no array both give a cache without rows
    // instead of an error.
    EXPECT_EQ(build_fancy_cache(nullptr, {column("a")}).rows->size(), 0u);
    EXPECT_EQ(build_fancy_cache(items_from(R"({"a": 1})"), {column("a")}).rows->size(), 0u);
}

TEST(FancyCacheBuild, RawValuesComeBackAsTheyWere) {
    // Each kind the cache keeps in its own way, and texts of every width.
    Json raws = Json::parse(R"([null, false, true, 0, -9223372036854775808, 18446744073709551615,
        9007199254740993, -0.0, 1.5e300, "", "Long Blade", "Äpfel ✓ 𝄞", [1, "a"], {"a": {"b": null}}])");
    auto list = Json::array();
    for (const Json& raw : raws) list.push_back(Json{{"v", raw}, {"w", "second"}});
    // A text made in code may hold bytes that are no UTF-8: shown as before.
    list.push_back(Json{{"v", "Bad \xff\xc3 end"}, {"w", "second"}});
    // The same bytes go into the expected values, so that raws and list stay equally long and
    // index i means the same row in both.
    raws.push_back("Bad \xff\xc3 end");
    const FancyCache cache =
        build_fancy_cache(std::make_shared<const Json>(list), {column("v"), column("w")});
    const FancyCacheRows& rows = *cache.rows;
    ASSERT_EQ(rows.size(), raws.size());
    EXPECT_EQ(rows.columns(), 2u);
    for (size_t i = 0; i < raws.size(); ++i) {
        // The replace handler is needed for the last row: dump throws on invalid UTF-8 by default,
        // which would end the test in its own trace message.
        SCOPED_TRACE(raws[i].dump(-1, ' ', false, Json::error_handler_t::replace));
        const Json back = rows.raw(i, 0);
        EXPECT_EQ(back, raws[i]);
        // JSON numbers of different types can compare equal, so the value check alone would miss a
        // change of type. 9007199254740993 is 2^53 + 1, which a double cannot hold exactly.
        EXPECT_EQ(back.type(), raws[i].type());  // 9007199254740993 stays an integer
        EXPECT_EQ(rows.display(i, 0), fancy_display_text(raws[i], column("v")));
        EXPECT_EQ(rows.display(i, 1), u"second");
        const std::optional<double> number = rows.number(i, 0);
        // Booleans have a number too, as sorting and comparing need one, while null, texts, arrays
        // and objects have none.
        EXPECT_EQ(number.has_value(), raws[i].is_number() || raws[i].is_boolean());
        if (raws[i].is_number()) {
            EXPECT_EQ(*number, raws[i].get<double>());
        }
    }
    EXPECT_EQ(rows.raw(1, 0), false);
    EXPECT_EQ(rows.number(2, 0), 1.0);
    // Beyond the columns or the rows: nothing.
    EXPECT_TRUE(rows.raw(0, 2).is_null());
    EXPECT_TRUE(rows.display(0, 2).isEmpty());
    // Row 3 holds the number 0 in column 0, so the empty result comes from the column bound and
    // not from the row's own value.
    EXPECT_FALSE(rows.number(3, 2).has_value());
    EXPECT_TRUE(rows.display(raws.size(), 0).isEmpty());
}

// A display text that is its raw text is kept once; one that differs (a
// formatted text) beside it. Either reads back whole, beyond ASCII too.
TEST(FancyCacheBuild, ADisplayThatIsItsRawTextIsKeptOnce) {
    constexpr size_t kRows = 200;
    // A hundred characters per text make the texts outweigh other differences in size: a second
    // copy of 200 such texts adds more than 200 * 100 = 20000 bytes, the margin checked at the
    // end.
    const std::string long_text(100, 'x');
    auto list = Json::array();
    for (size_t i = 0; i < kRows; ++i)
        list.push_back(Json{{"v", long_text + std::to_string(i) + " Äpfel 𝄞"}});
    ColumnDef formatted = column("v");
    formatted.format = [](const Json& raw) { return Json("#" + fancy_text(raw)); };
    const auto items = std::make_shared<const Json>(list);
    const FancyCache plain = build_fancy_cache(items, {column("v")});
    const FancyCache other = build_fancy_cache(items, {formatted});
    // The first and the last row, where a wrong start or end of a stored text would show.
    for (const size_t i : {size_t{0}, kRows - 1}) {
        const QString text = QString::fromStdString(list[i]["v"].get<std::string>());
        EXPECT_EQ(plain.rows->display(i, 0), text);
        EXPECT_EQ(other.rows->display(i, 0), "#" + text);
        EXPECT_EQ(plain.rows->raw(i, 0), list[i]["v"]);
        EXPECT_EQ(other.rows->raw(i, 0), list[i]["v"]);
    }
    // The formatted cache holds every text twice, the plain one once.
    EXPECT_GT(other.rows->memory_bytes(), plain.rows->memory_bytes() + kRows * long_text.size());
}

TEST(FancyTableData, CacheBuiltOnAWorkerShowsTheSameTexts) {
    const auto items =
        items_from(R"([{"n": 1.0, "name": "a"}, {"n": 2, "name": null}, {"n": true, "name": "c"}])");
    const std::vector<ColumnDef> columns{column("n"), column("name")};
    // Written by the worker and read here only after join, which orders the two accesses. The
    // lambda holds references to locals, so the worker must also end before they go out of scope.
    FancyCache worker_cache;
    ThreadHandle worker =
        start_thread("table-cache-test", [&] { worker_cache = build_fancy_cache(items, columns); });
    worker.join();

    TableHost on_gui(columns);
    on_gui.show_items(items);
    TableHost from_worker(columns);
    // The rows and their numeric flags come from one build and are handed over together; the table
    // then shows them as it shows a cache made from the same items.
    from_worker.table->set_data(items, worker_cache.rows, worker_cache.numeric);
    TableHost::settle();
    for (int c = 0; c < 2; ++c) EXPECT_EQ(from_worker.column_texts(c), on_gui.column_texts(c));
    EXPECT_EQ(from_worker.column_texts(0), (std::vector<std::string>{"1.0", "2", "True"}));

    // A cache without its numeric flags is ignored; columns beyond the cache's show empty cells.
    auto odd = std::make_shared<FancyCacheRows>(1);
    odd->append(Json("wrong"), "wrong");
    odd->append(Json(), "");
    odd->append(Json(), "");
    from_worker.table->set_data(items, odd);
    TableHost::settle();
    // Still the texts made from the items, as set_data came without flags.
    EXPECT_EQ(from_worker.column_texts(0), (std::vector<std::string>{"1.0", "2", "True"}));
    // Two flags, one for each table column, although the cache has a single cell per row. That is
    // enough for the cache to be used, and column 1 has no cell to read.
    from_worker.table->set_data(items, odd, std::vector<bool>{false, false});
    TableHost::settle();
    EXPECT_EQ(from_worker.column_texts(0), (std::vector<std::string>{"wrong", "", ""}));
    EXPECT_EQ(from_worker.column_texts(1), (std::vector<std::string>{"", "", ""}));
}

// A table showing two of three cached columns reads their cells where the
// cache holds them: texts, sort keys, filters and widths follow the map.
TEST(FancyTableData, ColumnsReadTheirCellsOutOfAWiderCache) {
    const auto items = items_from(
        R"([{"n": 3, "name": "c", "note": "a long note text"}, {"n": 1, "name": "a", "note": "x"},
            {"n": 2, "name": "b", "note": "y"}])");
    const FancyCache all = build_fancy_cache(items, {column("n"), column("name"), column("note")});
    TableHost host({column("note"), column("n")});
    // The last argument maps table columns to cache cells: column 0 reads cell 2 ("note") and
    // column 1 reads cell 0 ("n"). The numeric flags follow the table's columns, not the cache's
    // cells.
    host.table->set_data(items, all.rows, std::vector<bool>{false, true}, {2, 0});
    TableHost::settle();
    EXPECT_EQ(host.column_texts(0), (std::vector<std::string>{"a long note text", "x", "y"}));
    EXPECT_EQ(host.column_texts(1), (std::vector<std::string>{"3", "1", "2"}));
    // Measured by plain position, column 0 would see the one-character "n" cells. Through the map
    // it sees "a long note text" and must come out wider.
    EXPECT_GT(host.table->header_cells().at(0)->width(), host.table->header_cells().at(1)->width())
        << "the note column was measured on another cell";

    host.click_header(1);  // sorts by "n", cell 0
    TableHost::settle();
    EXPECT_EQ(host.column_texts(1), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_TRUE(host.type_filter(0, "y"));  // filters on "note", cell 2
    EXPECT_EQ(host.column_texts(0), (std::vector<std::string>{"y"}));
    // Both filters hold at once: "y" leaves the item whose n is 2, and 2 is not above 2, so
    // nothing remains.
    ASSERT_TRUE(host.type_filter(1, ">2"));
    EXPECT_EQ(host.column_texts(1), (std::vector<std::string>{}));
}

TEST(FancyTableData, FooterRowsShowLikeCellsWithAMutedLabelColumn) {
    TableHost host({column("label"), column("n")});
    host.show_items(items_from(R"([{"label": "x", "n": 1}])"));
    // The second argument names the column to mute. The label carries markup to show that footer
    // texts are displayed as written, and 10.0 must keep its decimal as a cell would.
    host.table->set_footer({Json{{"label", "<b>Total</b>"}, {"n", 10.0}}, Json{{"label", "Mean"}, {"n", 5}}},
                           std::string("label"));
    QWidget* footer = host.table->footer_strip();
    ASSERT_TRUE(footer->isVisibleTo(host.table));
    EXPECT_EQ(footer->height(), 2 * ROW_HEIGHT_DEFAULT);
    QList<QLabel*> labels = footer->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) {
        texts << label->text();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(texts, (QStringList{"<b>Total</b>", "10.0", "Mean", "5"}));
    // Gives the event loop a turn before the labels are grabbed as images.
    QTest::qWait(1);
    const QImage muted = labels[0]->grab().toImage();
    const QImage plain = labels[1]->grab().toImage();
    // The colours are counted in the rendered pixels: the label column must contain the muted
    // grey, and the value column white and none of that grey.
    EXPECT_GT(test::count_color(muted, muted.rect(), QColor("#aaaaaa")), 0);
    EXPECT_EQ(test::count_color(plain, plain.rect(), QColor("#aaaaaa")), 0);
    EXPECT_GT(test::count_color(plain, plain.rect(), QColor("#ffffff")), 0);

    // An empty footer hides the strip but does not delete it, so the pointer taken above is still
    // good.
    host.table->set_footer({});
    EXPECT_FALSE(footer->isVisibleTo(host.table));
}

TEST(FancyTableData, RowSignalsCarryTheItemAndItsIndex) {
    TableHost host({column("name")});
    host.show_items(items_from(R"([{"name": "b"}, {"name": "<b>x</b>"}])"));
    // "<" sorts before "b", so the second item moves to the top. Its reported index must still be
    // 1, the place in the items and not the row on screen.
    host.click_header(0);  // "<b>x</b>" sorts first
    // All three signals append to one list, so their relative order is checked along with their
    // contents.
    std::vector<std::string> seen;
    QObject::connect(host.table, &FancyTable::row_clicked, [&](const Json& item, int index) {
        seen.push_back("clicked " + item.dump() + " " + std::to_string(index));
    });
    QObject::connect(host.table, &FancyTable::row_activated, [&](const Json& item, int index) {
        seen.push_back("activated " + item.dump() + " " + std::to_string(index));
    });
    QObject::connect(host.table, &FancyTable::row_hover,
                     [&](const Json& item) { seen.push_back("hover " + item.dump()); });
    FancyTableRow* first = host.visible_rows().at(0);
    EXPECT_EQ(first->text(0), "<b>x</b>");
    EXPECT_EQ(first->findChild<QLabel*>()->textFormat(), Qt::PlainText);

    // What a window system delivers for a double click.
    QTest::mousePress(first, Qt::LeftButton);
    QTest::mouseRelease(first, Qt::LeftButton);
    // The second press of a double click arrives as its own event type. It must give "activated"
    // and no second "clicked", and the release after it adds nothing.
    QMouseEvent second_press(QEvent::MouseButtonDblClick, QPointF(5, 5), first->mapToGlobal(QPointF(5, 5)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &second_press);
    QTest::mouseRelease(first, Qt::LeftButton);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(first, &enter);
    // Leaving the row emits row_hover with a null item, which is how a listener learns that no row
    // is hovered.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &leave);
    const std::string item = R"({"name":"<b>x</b>"})";
    EXPECT_EQ(seen, (std::vector<std::string>{"clicked " + item + " 1", "activated " + item + " 1",
                                              "hover " + item, "hover null"}));
}

TEST(FancyTableData, HoverPaintsTheRowAndLeavingRestoresItsStripe) {
    TableHost host({column("name")});
    host.show_items(items_from(R"([{"name": "a"}, {"name": "b"}])"));
    FancyTableRow* second = host.visible_rows().at(1);
    // Takes a pixel close to the row's corner, where the background shows and not the text. The
    // grab renders the row anew, so each call sees the current state.
    const auto colour = [&] { return second->grab().toImage().pixelColor(2, 2).name().toStdString(); };
    EXPECT_EQ(colour(), "#3a3a3a");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(second, &enter);
    EXPECT_EQ(colour(), "#263042");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(second, &leave);
    EXPECT_EQ(colour(), "#3a3a3a");
}

TEST(FancyTableData, SetColumnsShowsTheNewColumnsOnceOnTheNextTurn) {
    // Declared before the host, which keeps the getter and its reference to this counter: locals
    // die in reverse order, so the counter outlives the table.
    std::atomic<int> calls = 0;
    ColumnDef counted = column("name", "Counted");
    counted.get_value = [&calls](const Json& item) {
        ++calls;
        return item["name"];
    };
    const auto items = items_from(R"([{"n": 1, "name": "a"}, {"n": 2, "name": "b"}])");
    TableHost host({column("n")});
    host.show_items(items);

    host.table->set_columns({column("n"), counted});
    // set_columns only schedules the rebuild; the getter has not run by the time it returns.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.table->header_cells().size() == 2; }, 5000));
    // One call for each of the two items. A second build on the same turn would give 4.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(host.column_texts(1), (std::vector<std::string>{"a", "b"}));

    // The owner's own cache right after set_columns: no second build.
    calls = 0;
    // Leaves a rebuild pending, which set_data below must make needless. The explicit build
    // accounts for both expected calls.
    host.table->set_columns({counted});
    const FancyCache cache = build_fancy_cache(items, {counted});
    host.table->set_data(items, cache.rows, cache.numeric);
    // Two turns, so that a rebuild still queued would get its chance to run and be counted.
    TableHost::settle();
    TableHost::settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(host.column_texts(0), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace vardant::ui
