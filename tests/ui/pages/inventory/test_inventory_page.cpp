// The inventory page offscreen against the fake service with the worked
// example: the list's cells and colours, the tree's nodes and sums, sorting,
// loads and their failures, sign-in changes and the item dialog.
#include <gtest/gtest.h>

#include "client/core/gui_handoff.h"
#include "client/core/inventory_utils.h"
#include "client/core/unicode_text.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/inventory/inventory_list_model.h"
#include "client/ui/pages/inventory/inventory_tree_model.h"
#include "client/ui/pages/inventory/inventory_views.h"
#include "client/ui/pages/inventory/item_detail_dialog.h"
#include "client/ui/pages/inventory/loaded_inventory.h"
#include "client/ui/theme.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/support/inventory/inventory_generator.h"
#include "tests/support/ui/column_text.h"
#include "tests/support/ui/qt_print.h"
#include "tests/ui/pages/inventory/page_harness.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <numeric>

namespace vardant::ui {
namespace {

using fake::Fault;
using namespace std::chrono_literals;

// The markups address extends this one. Tests count and fault the two separately, so a load may
// ask this address once and the longer one once.
const char kInventory[] = "/api/users/inventory";

// GoogleTest builds a new fixture for each test, so faults, sign-in state and markups set through
// `h` in one test do not reach the next.
class InventoryPageTest : public ::testing::Test {
protected:
    test::PageHarness h;

    // The page asks the service during this call. Faults, saved markups and hooks meant for the
    // first load must therefore be in place on `h` before it.
    InventoryPage& loaded_page() { return h.loaded_page(); }
};

// One expected row as shown text, its members in the column order from COL_NAME on, so that a
// plain array of them can be walked by column number.
struct ListRow {
    const char* name;
    const char* qty;
    const char* tt;
    const char* markup;
    const char* total;
    const char* container;
    const char* type;
};

// A row writes its amounts when shown: an absent amount shows nothing and
// sorts as -1, a present one shows as written, -1 and numbers that are no
// finite figure included.
TEST(InventoryListRow, AmountsShowAsWrittenPresentOrNot) {
    struct Case {
        Json amount;  // null: absent
        const char* text;
    };
    // A number that is not finite still counts as present: is_null() is false for it, so the row
    // must report has_tt and has_total while the text reads N/A. The written -1 must show as
    // -1.00, although an absent amount sorts by that same number.
    const Case cases[] = {{Json(), ""},
                          {Json(-1), "-1.00"},
                          {Json(1234.5), "1,234.50"},
                          {Json(std::numeric_limits<double>::quiet_NaN()), "N/A"},
                          {Json(std::numeric_limits<double>::infinity()), "N/A"}};
    for (const Case& c : cases) {
        Json record = {{"item_name", "Opalo"}};
        // For the null case the members are left out of the record altogether, rather than written
        // as null.
        if (!c.amount.is_null()) {
            record["_tt_value"] = c.amount;
            record["_total_value"] = c.amount;
        }
        const auto row = list_row(record, 0);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(row.text(COL_TT), QString::fromUtf8(c.text));
        EXPECT_EQ(row.text(COL_TOTAL), QString::fromUtf8(c.text));
        EXPECT_EQ(row.has_tt, !c.amount.is_null());
        EXPECT_EQ(row.has_total, !c.amount.is_null());
        EXPECT_EQ(row.text(COL_NAME), "Opalo");
        // The sort value cannot tell an absent amount from a written -1, which is why the flags
        // and the text are checked as well.
        if (c.amount.is_null()) {
            EXPECT_EQ(row.sort_values[COL_TT], -1);
        }
    }
}

TEST_F(InventoryPageTest, ListShowsTheWorkedExample) {
    InventoryPage& page = loaded_page();
    QTreeView* list = page.list_view();
    // The totals follow from the other cells. A percentage multiplies the TT: 18.00 at 150% gives
    // 27.00. A plus markup counts for each unit: the deed's 4.00 + 4 × 2.00 gives 12.00. With no
    // markup known, the total is the TT itself, as in the 3.25 of the last row.
    const std::vector<ListRow> rows = {
        {"Lysterium Ingot", "200", "10.00", "120.00%", "12.00", "Calypso", "Materials"},
        {"Sample Rifle", "1", "42.50", "+15.00", "57.50", "Calypso", "Weapons"},
        {"Sample Pistol (L)", "1", "18.00", "150.00%", "27.00", "Arkadia", "Weapons"},
        {"Sample Blueprint", "1", "", "+2.50", "3.00", "Arkadia", "Blueprints"},
        {"Sample Blueprint (L)", "30", "0.30", "110.00%", "0.33", "Calypso", "Blueprints"},
        {"Sample Deed", "4", "4.00", "+2.00", "12.00", "Carried", "Materials"},
        {"Mystery Thing", "1", "3.25", "—", "3.25", "Carried", "Other"},
    };
    ASSERT_EQ(list->model()->rowCount(), 7);
    for (const auto& row : rows) {
        // Rows are found by name, so this test does not depend on the order the list starts with.
        // The assertion after it keeps an invalid index from being read cell by cell.
        const QModelIndex item = test::row_named(list, QString::fromUtf8(row.name));
        ASSERT_TRUE(item.isValid()) << row.name;
        const char* expected[] = {row.name, row.qty, row.tt, row.markup, row.total, row.container, row.type};
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(test::cell_text(item, column).toStdString(), expected[column])
                << row.name << " column " << column;
        // In the worked example the pistol alone has a markup of the user's own; the other
        // percentages and plus amounts are not custom and stay muted.
        const bool custom = std::string(row.name) == "Sample Pistol (L)";
        EXPECT_EQ(test::cell_colour(item, COL_MARKUP), QColor(custom ? theme::ACCENT : theme::TEXT_MUTED))
            << row.name;
        // Compares two truths: the total must be in the accent colour for the custom row, and must
        // not be for the others.
        EXPECT_EQ(test::cell_colour(item, COL_TOTAL) == QColor(theme::ACCENT), custom) << row.name;
    }
    const QModelIndex mystery = test::row_named(list, "Mystery Thing");
    // The dash is only the shown text. Under it lies the number -1, which puts rows without a
    // markup below a real markup of zero.
    EXPECT_EQ(mystery.siblingAtColumn(COL_MARKUP).data(SORT_ROLE).toDouble(), -1);
    EXPECT_EQ(test::row_named(list, "Sample Blueprint").siblingAtColumn(COL_TT).data(SORT_ROLE).toDouble(),
              -1);
    // The TT column adds up to 78.05, to which the blueprint without a TT gives nothing, while its
    // 3.00 does count in the estimate of 115.08. The unknown part is the 3.25 of the row without a
    // markup.
    EXPECT_EQ(page.summary_label()->text(),
              "7 items  |  TT: 78.05 PED  |  Est: 115.08 PED  |  Unknown: 3.25 PED");
    QStringList planets;
    for (int i = 0; i < page.planet_box()->count(); ++i) planets.append(page.planet_box()->itemText(i));
    // The counts after the first entry, 2 + 3 + 2, make up the 7 of the first, and the planets
    // stand in alphabetical order.
    EXPECT_EQ(planets, (QStringList{"All Planets (7)", "Arkadia (2)", "Calypso (3)", "Carried (2)"}));
    // The rows show four types, yet the box has 15 entries, so its choices are not just the types
    // found in the load.
    EXPECT_EQ(page.category_box()->count(), 15);
}

TEST_F(InventoryPageTest, ListCellTextStartsUnderItsHeaderText) {
    InventoryPage& page = loaded_page();
    const auto starts = test::column_text_starts(*page.list_view());
    // The starts come as an optional, which must hold a value before the next line reads through
    // it.
    ASSERT_TRUE(starts.has_value());
    EXPECT_NEAR(starts->header, starts->cell, 2);
}

// The Tree view's index at `path` (a row at each level from the top).
QModelIndex tree_at(const QTreeView* tree, std::initializer_list<int> path, int column = 0) {
    // An invalid index stands for the root in Qt, so the walk starts at the top level. For the
    // same reason a step to a row that does not exist would send the next step back to the top, so
    // callers check row counts before they go deeper.
    QModelIndex index;
    for (const int row : path) index = tree->model()->index(row, 0, index);
    // Children hang from column 0, so the walk stays there and moves to the wanted column only at
    // the end. An empty path gives an invalid index.
    return index.siblingAtColumn(column);
}

// The row is found in column 0 and the column is handed to cell_text, which takes a row and a
// column apart.
QString tree_text(const QTreeView* tree, std::initializer_list<int> path, int column = 0) {
    return test::cell_text(tree_at(tree, path), column);
}

TEST_F(InventoryPageTest, TreeShowsContainersWithCountsAndSums) {
    InventoryPage& page = loaded_page();
    page.set_view(VIEW_TREE);
    QTreeView* tree = page.tree_view();
    // A fixed order makes the number paths below mean something: 0 is the box, 1 the crate, 2 and
    // 3 the two storages.
    tree->sortByColumn(0, Qt::AscendingOrder);
    ASSERT_EQ(tree->model()->rowCount(), 4);
    // The crate keeps its #A1 in the label, whereas a reference in digits such as #1 is dropped
    // from the shown name.
    EXPECT_EQ(test::column_texts(tree, 0),
              (QStringList{"Box", "Crate#A1", "STORAGE (Calypso)", "STORAGE (Carried)"}));
    struct Node {
        QString items, tt, est;
    };
    // The sums reach through nested containers. The box has the rifle inside its bag and a
    // blueprint without a TT: 42.50 of TT, and 57.50 + 3.00 = 60.50 estimated. The four nodes
    // together give the 78.05 and 115.08 of the list's summary, so no row is lost or counted
    // twice.
    const Node expected[] = {{"2", "42.50 PED", "60.50 PED"},
                             {"1", "18.00 PED", "27.00 PED"},
                             {"2", "10.30 PED", "12.33 PED"},
                             {"2", "7.25 PED", "15.25 PED"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree_text(tree, {i}, 1), expected[i].items) << i;
        EXPECT_EQ(tree_text(tree, {i}, 2), expected[i].tt) << i;
        EXPECT_EQ(tree_text(tree, {i}, 3), expected[i].est) << i;
        EXPECT_TRUE(tree->isExpanded(tree_at(tree, {i})));
        EXPECT_TRUE(tree_at(tree, {i}).data(Qt::FontRole).value<QFont>().bold());
        // A container stands for no record and answers -1; the double click and the sort checks
        // tell nodes from leaves by this.
        EXPECT_EQ(record_index(tree_at(tree, {i})), -1);
    }
    ASSERT_EQ(tree->model()->rowCount(tree_at(tree, {0})), 2);
    EXPECT_EQ(tree_text(tree, {0, 0}), "Bag");
    EXPECT_EQ(tree_text(tree, {0, 0}, 1), "1");
    EXPECT_EQ(tree_text(tree, {0, 0}, 3), "57.50 PED");
    // Only the top level opens by itself. A container inside another starts closed.
    EXPECT_FALSE(tree->isExpanded(tree_at(tree, {0, 0})));
    EXPECT_EQ(test::cell_colour(tree_at(tree, {0, 0}), 0), QColor(theme::TEXT_MUTED));
    EXPECT_EQ(tree_text(tree, {0, 0, 0}), "Sample Rifle");
    EXPECT_EQ(tree_text(tree, {0, 1}), "Sample Blueprint");
    // A leaf carries its quantity in its name when there is more than one; the rifle and the
    // single blueprint above have no such suffix.
    EXPECT_EQ(tree_text(tree, {2, 0}), "Lysterium Ingot (x200)");
    EXPECT_EQ(tree_text(tree, {2, 1}), "Sample Blueprint (L) (x30)");
    EXPECT_EQ(tree_text(tree, {2, 0}, 2), "10.00 PED");
    // Column 3 is the estimate, where the custom markup shows in the accent colour as it does in
    // the list.
    EXPECT_EQ(test::cell_colour(tree_at(tree, {1, 0}), 3), QColor(theme::ACCENT));
    // A leaf names its record; a double click on it opens the item's dialog.
    const int pistol = record_index(tree_at(tree, {1, 0}));
    // Must hold before the cast below, since -1 turned into a size_t would index far outside the
    // records.
    ASSERT_GE(pistol, 0);
    EXPECT_EQ(page.enriched_items()[static_cast<std::size_t>(pistol)].value("item_name", ""),
              "Sample Pistol (L)");
    QString opened;
    // The answer is set up before the double click because opening the dialog blocks until it is
    // closed. The callback runs while it is open, and its reject lets the emit further down
    // return.
    test::answer_next_modal([&](QWidget* dialog) {
        opened = dialog->findChild<QLabel*>("itemName")->text();
        static_cast<QDialog*>(dialog)->reject();
    });
    // The index is in the TT column, not the first, so the double click has to work from any cell
    // of the row.
    emit tree->doubleClicked(tree_at(tree, {1, 0}, 2));
    EXPECT_EQ(opened, "Sample Pistol (L)");
    emit tree->doubleClicked(tree_at(tree, {1}));  // a container: no dialog
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A load of fewer rows leaves no view reading the rows it replaced: the
// hidden view shows nothing of them, sorts, and shows the new rows when
// switched to (run under AddressSanitizer as well).
TEST_F(InventoryPageTest, AReloadOfFewerRowsLeavesNoViewOnTheOldRows) {
    InventoryPage& page = loaded_page();
    page.set_view(VIEW_TREE);
    // Stands in for the next inventory reply: one row where seven were, so any old row number
    // above 0 would now point past the end.
    h.service.fake.add_fault(Fault::reply(
        "GET", kInventory, 200,
        Json::array({{{"item_id", 2001}, {"item_name", "Sample Rifle"}, {"quantity", 1}, {"value", 1.0}}})));
    page.refresh_button()->click();
    ASSERT_TRUE(h.wait_loaded());
    EXPECT_EQ(page.list_view()->model()->rowCount(), 0);  // hidden: refilled when shown
    // Sorts the hidden list while it is empty, which would read the replaced rows if its model
    // still held on to them.
    page.list_view()->sortByColumn(COL_TT, Qt::AscendingOrder);
    // The row came without a container and is therefore filed under the carried storage.
    EXPECT_EQ(test::column_texts(page.tree_view(), 0), QStringList{"STORAGE (Carried)"});
    EXPECT_EQ(tree_text(page.tree_view(), {0, 0}), "Sample Rifle");
    page.set_view(VIEW_LIST);
    EXPECT_EQ(test::column_texts(page.list_view(), COL_NAME), QStringList{"Sample Rifle"});
    // Now the tree is the hidden view, and the same is asked of it. Pending events are run as
    // well, so that layout work put off by the view also takes place before the check.
    page.tree_view()->sortByColumn(1, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree_text(page.tree_view(), {0, 0}), "Sample Rifle");
}

TEST_F(InventoryPageTest, EverySortKeepsContainerNodesFirst) {
    InventoryPage& page = loaded_page();
    page.set_view(VIEW_TREE);
    QTreeView* tree = page.tree_view();
    const QAbstractItemModel* model = tree->model();
    for (int column = 0; column < 4; ++column) {
        for (const auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            tree->sortByColumn(column, order);
            for (const QModelIndex& node : test::all_rows(*model)) {
                // Reset for each parent, as the rule holds among siblings: once a leaf has been
                // seen, no container may follow it. Descending order must not turn this round, so
                // the sort cannot be a plain reversal of the ascending one.
                bool leaf_seen = false;
                for (int i = 0; i < model->rowCount(node); ++i) {
                    const bool leaf = record_index(model->index(i, 0, node)) >= 0;
                    EXPECT_FALSE(leaf_seen && !leaf) << "column " << column << " order " << order << " under "
                                                     << node.data().toString().toStdString();
                    leaf_seen = leaf_seen || leaf;
                }
            }
        }
    }
    // Numbers sort as numbers: by TT descending, 42.50 leads 18.00, 10.30 and 7.25.
    tree->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(test::column_texts(tree, 0),
              (QStringList{"Box", "Crate#A1", "STORAGE (Calypso)", "STORAGE (Carried)"}));
    // The list is hidden at this point. The sort is only remembered by its header and takes effect
    // when set_view fills the list.
    page.list_view()->sortByColumn(COL_TT, Qt::AscendingOrder);
    page.set_view(VIEW_LIST);
    EXPECT_EQ(test::column_texts(page.list_view(), COL_TT).first(), "");  // −1: the blueprint without TT
    EXPECT_EQ(test::column_texts(page.list_view(), COL_TT).last(), "42.50");
}

// A header click sorts every level; the nodes expanded, the selected and the
// current row stay so; a refill keeps the header's sort.
TEST_F(InventoryPageTest, TreeSortKeepsExpansionAndSelection) {
    InventoryPage& page = loaded_page();
    page.set_view(VIEW_TREE);
    QTreeView* tree = page.tree_view();
    // Watches the model's signals and its parent and index answers during the sorts and refills
    // below, and aborts the run at the first broken contract.
    QAbstractItemModelTester tester(tree->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree->sortByColumn(0, Qt::AscendingOrder);
    // The bag starts closed and the rifle inside it is made current. Both states have to follow
    // their rows when the sort moves the box from first place to last.
    tree->expand(tree_at(tree, {0, 0}));  // Box > Bag
    tree->setCurrentIndex(tree_at(tree, {0, 0, 0}));
    ASSERT_EQ(tree_text(tree, {0, 0, 0}), "Sample Rifle");
    tree->header()->setSortIndicator(2, Qt::AscendingOrder);  // as a click on "TT Value"
    // By TT the nodes come as 7.25, 10.30, 18.00 and 42.50, which is the reverse of their order by
    // name.
    EXPECT_EQ(test::column_texts(tree, 0),
              (QStringList{"STORAGE (Carried)", "STORAGE (Calypso)", "Crate#A1", "Box"}));
    // Fetched anew after the sort; an index kept from before would still hold the old position.
    const QModelIndex current = tree->currentIndex();
    EXPECT_EQ(current.data().toString(), "Sample Rifle");
    EXPECT_TRUE(tree->selectionModel()->isSelected(current));
    EXPECT_TRUE(tree->isExpanded(current.parent()));
    EXPECT_EQ(current.parent().data().toString(), "Bag");
    EXPECT_EQ(tree_text(tree, {3, 0}), "Bag");  // a node above a leaf of a lower TT
    EXPECT_EQ(tree_text(tree, {3, 1}), "Sample Blueprint");
    // Storage on Calypso: the blueprint's 0.30 before the ingot's 10.00, and after it descending.
    EXPECT_EQ(tree_text(tree, {1, 0}), "Sample Blueprint (L) (x30)");
    EXPECT_EQ(tree_text(tree, {1, 1}), "Lysterium Ingot (x200)");
    // The letter occurs in all seven names, so the filter runs and refills the tree without taking
    // a row away.
    page.search_field()->setText(QStringLiteral("s"));  // every row still: a refill keeps the header's sort
    EXPECT_EQ(tree->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(test::column_texts(tree, 0).last(), "Box");
    tree->header()->setSortIndicator(2, Qt::DescendingOrder);
    // Clearing the field refills once more, now with the header descending. The Calypso storage,
    // third by its 10.30, must come back with the ingot above the blueprint.
    page.search_field()->clear();
    EXPECT_EQ(tree_text(tree, {2, 0}), "Lysterium Ingot (x200)");
    EXPECT_EQ(tree_text(tree, {2, 1}), "Sample Blueprint (L) (x30)");
}

// The list sorts names by their places among the lower-cased names: the rows
// come in the order of the names' texts as the view compares them (UTF-16
// code units: an astral character before U+E000 and above), equal names in
// their records' order, either way round.
TEST(InventoryListRowTest, NamesSortAsTheirLowerCasedTexts) {
    // The names are picked for their clashes: pairs that differ only in case, an empty text,
    // accented letters, and "item 10", which as text comes before "item 9". One literal is split
    // in two because the c that follows is a hex digit and would be read as part of the escape
    // before it.
    const std::vector<std::string> names = {"beta",
                                            "Alpha",
                                            "alpha",
                                            "\xef\xbc\xa1 wide",
                                            "\xf0\x9f\x98\x80 face",
                                            "",
                                            "Zeta\xc3\xa9",
                                            "zeta",
                                            "BETA",
                                            "\xc3\x89"
                                            "clair",
                                            "item 10",
                                            "item 9"};
    std::vector<Json> records;
    for (const auto& name : names) records.push_back({{"item_name", name}});
    // A null name gets a place in the order too, through the same lower-casing as the others.
    records.push_back({{"item_name", nullptr}});
    std::vector<std::size_t> all(records.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    // The name's place is worked out once over all records and given to the rows, so sorting by
    // name compares numbers instead of texts.
    const auto rows = list_rows(records, name_sort_values(records));
    const auto by_name = rows_by_name(rows);
    InventoryListModel model;  // reads the rows: made after them, gone before them
    const std::unique_ptr<QTreeView> list(make_list_view(&model, nullptr));
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        // The order is set before the rows are given, so it is show_rows that has to put them in
        // order, not a later sort.
        list->sortByColumn(COL_NAME, order);
        model.show_rows(rows, by_name, all);
        std::vector<std::size_t> expected = all;
        // The expected key is made from the record's own text and not from the places computed
        // above, so a wrong place shows up as a difference.
        const auto key = [&](std::size_t i) {
            return QString::fromStdString(lower_text(string_member(records[i], "item_name")));
        };
        // Descending swaps the arguments instead of reversing the result. A reversed list would
        // put "BETA" (record 8) before "beta" (record 0); here record 0 stays first both ways.
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            return order == Qt::AscendingOrder ? key(a) < key(b) : key(b) < key(a);
        });
        EXPECT_EQ(test::shown_records(list.get()), expected)
            << (order == Qt::AscendingOrder ? "ascending" : "descending");
    }
}

// Whatever column the list sorts by, either way round, rows whose sort values
// tie stay in their records' order: the list shows what one stable sort of
// the records by the cells' sort values (a number, or a text) gives.
TEST(InventoryListRowTest, EverySortKeepsTiedRowsInTheirRecordsOrder) {
    std::vector<Json> records;
    // The remainders give every column many equal values and mix absent amounts with real zeros.
    // Record 0 has a TT of 0.00 and record 1 has none, so the two must not tie: 0 against -1.
    for (int i = 0; i < 40; ++i) {
        Json record = {{"item_name", i % 3 == 0 ? "Same" : "Name " + std::to_string(i % 5)},
                       {"quantity", i % 4},
                       {"container", i % 2 == 0 ? "Calypso" : "Arkadia"},
                       {"_category", i % 3 == 0 ? "Weapons" : "Tools"}};
        if (i % 3 != 1) record["_tt_value"] = (i % 4) * 1.5;
        if (i % 4 == 2) record["_markup"] = 0.0;
        if (i % 5 != 0) record["_market_price"] = i % 2 == 0 ? 0.0 : 105.0;
        if (i % 6 != 3) record["_total_value"] = (i % 3) * 2.0;
        records.push_back(record);
    }
    std::vector<std::size_t> all(records.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    const auto rows = list_rows(records, name_sort_values(records));
    const auto by_name = rows_by_name(rows);
    InventoryListModel model;  // reads the rows: made after them, gone before them
    const std::unique_ptr<QTreeView> list(make_list_view(&model, nullptr));
    // All rows, some of them (as a filter passes them), and some in another order.
    std::vector<std::size_t> some;
    // Leaves out every third record, 13 of the 40, which gives the gaps in the record numbers that
    // a filter would.
    for (const auto i : all)
        if (i % 3 != 1) some.push_back(i);
    std::vector<std::size_t> shuffled = some;
    // Turns round the first ten of the 27 kept. Ties must then follow the order in which the
    // records are handed over, not their numbers.
    std::reverse(shuffled.begin(), shuffled.begin() + 10);
    const std::vector<std::pair<const char*, std::vector<std::size_t>>> shows = {
        {"all", all}, {"some", some}, {"some shuffled", shuffled}};
    for (const auto& [what, indices] : shows) {
        for (int column = COL_NAME; column <= COL_TYPE; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                // The header still has the previous round's rows under it here; the rows that
                // count are given on the next line and must take up this order.
                list->sortByColumn(column, order);
                model.show_rows(rows, by_name, indices);
                const std::vector<std::size_t> shown = test::shown_records(list.get());
                // The sort values are read back from the model by record, so this checks that the
                // order agrees with the values, whatever they are. Their correctness is left to
                // other tests.
                std::map<std::size_t, QVariant> value;
                for (int row = 0; row < model.rowCount(); ++row)
                    value[shown[static_cast<std::size_t>(row)]] = model.index(row, column).data(SORT_ROLE);
                // Amounts must compare as numbers, since as text "10" would come before "9". The
                // variant's type decides which comparison a column gets.
                const auto less = [&](std::size_t a, std::size_t b) {
                    if (value[a].metaType() == QMetaType::fromType<double>())
                        return value[a].toDouble() < value[b].toDouble();
                    return value[a].toString() < value[b].toString();
                };
                std::vector<std::size_t> expected = indices;
                std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                    return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
                });
                EXPECT_EQ(shown, expected)
                    << "column " << column << (order == Qt::AscendingOrder ? " up" : " down") << ", " << what
                    << " rows";
            }
        }
    }
}

// A click on a header sorts the shown rows by its column, up and then down;
// rows that tie keep the order the last sort gave them, so a sort by one
// column and then another orders the second's equal values by the first.
TEST(InventoryListRowTest, HeaderClicksSortTheShownRowsTiesByTheLastSort) {
    // The records are neither in name nor in TT order, share quantities and containers, and the
    // last has no TT, so each click below gives an order that can be told from the one before.
    const std::vector<Json> records = {
        {{"item_name", "Delta"}, {"quantity", 2}, {"_tt_value", 1.0}, {"container", "Calypso"}},
        {{"item_name", "Alpha"}, {"quantity", 1}, {"_tt_value", 4.0}, {"container", "Arkadia"}},
        {{"item_name", "Echo"}, {"quantity", 2}, {"_tt_value", 2.0}, {"container", "Calypso"}},
        {{"item_name", "Bravo"}, {"quantity", 1}, {"_tt_value", 3.0}, {"container", "Arkadia"}},
        {{"item_name", "Charlie"}, {"quantity", 1}, {"container", "Cyrene"}},
    };
    InventoryListModel model;
    const std::unique_ptr<QTreeView> list(make_list_view(&model, nullptr));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The clicks are real mouse events aimed at positions in the header, so the view needs a size
    // and has to be on screen first.
    list->resize(900, 300);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->sortByColumn(COL_NAME, Qt::AscendingOrder);
    const auto rows = list_rows(records, name_sort_values(records));
    const auto by_name = rows_by_name(rows);
    model.show_rows(rows, by_name, {0, 1, 2, 3, 4});
    const auto click = [&list](int column) {
        QHeaderView* header = list->header();
        // A few pixels inside the section, because a press on its edge is how a column is resized.
        // The position is relative to the header's viewport, which is also where the click is
        // sent.
        const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    struct Step {
        int column;
        Qt::SortOrder order;
        QStringList names;
    };
    // The steps build on one another and cannot be reordered. A first click on a column sorts up,
    // a second one down. In the third step the quantities of 1 keep the falling TT order Alpha,
    // Bravo, Charlie left by the second; in the last one the groups change places while Echo stays
    // before Delta within Calypso.
    const std::vector<Step> steps = {
        {COL_TT, Qt::AscendingOrder, {"Charlie", "Delta", "Echo", "Bravo", "Alpha"}},  // no TT sorts as −1
        {COL_TT, Qt::DescendingOrder, {"Alpha", "Bravo", "Echo", "Delta", "Charlie"}},
        {COL_QTY, Qt::AscendingOrder, {"Alpha", "Bravo", "Charlie", "Echo", "Delta"}},  // ties by TT, down
        {COL_CONTAINER, Qt::AscendingOrder, {"Alpha", "Bravo", "Echo", "Delta", "Charlie"}},  // then by qty
        {COL_CONTAINER, Qt::DescendingOrder, {"Charlie", "Echo", "Delta", "Alpha", "Bravo"}},
    };
    for (const Step& step : steps) {
        click(step.column);
        EXPECT_EQ(list->header()->sortIndicatorSection(), step.column);
        EXPECT_EQ(list->header()->sortIndicatorOrder(), step.order);
        EXPECT_EQ(test::column_texts(list.get(), COL_NAME), step.names)
            << "column " << step.column << (step.order == Qt::AscendingOrder ? " up" : " down");
    }
    // A refill orders ties by the records it is given, whatever the last sort.
    model.show_rows(rows, by_name, {4, 3, 2, 1, 0});
    EXPECT_EQ(test::column_texts(list.get(), COL_NAME),
              (QStringList{"Charlie", "Echo", "Delta", "Bravo", "Alpha"}));
    // The selected row stays selected and current, and a scrolled list stays
    // where it was, as with Qt's own sort.
    {
        std::vector<Json> many;
        // As 37 and 300 have no common factor, the TT values are 0 to 299 in mixed order without a
        // repeat, so a sort by them leaves no ties.
        for (int i = 0; i < 300; ++i)
            many.push_back({{"item_name", "Item " + std::to_string(i)}, {"_tt_value", (i * 37) % 300}});
        std::vector<std::size_t> every(many.size());
        std::iota(every.begin(), every.end(), std::size_t{0});
        const auto many_rows = list_rows(many, name_sort_values(many));
        model.show_rows(many_rows, rows_by_name(many_rows), every);
        // Looks the record up by what the list shows at the moment of the call. A record that is
        // not shown gives the number of rows.
        const auto row_of = [&](std::size_t record) {
            const auto shown = test::shown_records(list.get());
            return static_cast<int>(std::find(shown.begin(), shown.end(), record) - shown.begin());
        };
        // None of these records has a container, so under the container sort all tie and stay as
        // given, with record 123 in row 123. Its TT is 123 × 37 = 4551, less 15 × 300, which is
        // 51, so the click moves it to row 51.
        const int before = row_of(123);
        list->setCurrentIndex(model.index(before, COL_NAME));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        const int scrolled = list->verticalScrollBar()->value();
        // With the bar at 0 the check that the list keeps its place would pass for no reason.
        ASSERT_GT(scrolled, 0);
        click(COL_TT);
        QCoreApplication::processEvents();  // the view's layout after the sort
        EXPECT_NE(row_of(123), before);     // moved
        EXPECT_EQ(record_index(list->currentIndex()), 123);
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(record_index(selected.front()), 123);
        EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
        // The model reads the rows instead of owning them, and many_rows ends with this block, so
        // the model has to let go of them first.
        model.clear();
    }
}

// A markup edit values again the rows of its item alone: every row, list row
// and summary part is then what valuing the whole inventory with the new
// markups gives.
TEST(InventoryListRowTest, AMarkupEditValuesItsItemsRowsAsAWholeValuingDoes) {
    // Logging may already have been started by another test in the same program, so it is started
    // here only if not.
    if (!log::is_initialised()) log::init(true);
    const test::GeneratedInventory generated = test::generate_inventory(600, 100, 7);
    ValuedReply reply =
        value_reply(generated.rows, generated.slims, generated.markups, log::get_logger("test"));
    LoadedInventory& inventory = reply.inventory;
    // Two items seen in several rows: one gets a markup, one loses its own.
    std::map<int64_t, int> rows_of;
    // Counts the rows of each item. Only an item seen more than once can show that an edit reaches
    // all of its rows.
    for (const Json& row : inventory.enriched) ++rows_of[inventory_utils::item_id_of(row)];
    std::vector<int64_t> edited;
    // The wanted count follows from what has been found: 0 while the list is empty, so the first
    // pick has no markup, then 1, so the second has one. Ids come in rising order, so the second
    // pick is always the higher id. Id 0 is passed over.
    for (const auto& [id, count] : rows_of)
        if (id != 0 && count > 1 && edited.size() < 2 &&
            inventory.markups.count(id) == (edited.empty() ? 0 : 1))
            edited.push_back(id);
    // Without both items the comparisons below would hold while testing nothing.
    ASSERT_EQ(edited.size(), 2u) << "the generated inventory has no item to edit";
    inventory.markups[edited[0]] = 137.5;
    // Valuing reads the item's markup from the lookup, so the change has to be made there first.
    // The same goes for the removal below.
    inventory.value_item(edited[0]);
    inventory.markups.erase(edited[1]);
    inventory.value_item(edited[1]);

    // Turns the edited lookup back into the shape of the service's reply, which is what
    // value_reply takes.
    Json markups = Json::array();
    for (const auto& [id, markup] : inventory.markups)
        markups.push_back({{"item_id", id}, {"markup", markup}});
    const ValuedReply whole = value_reply(generated.rows, generated.slims, markups, log::get_logger("test"));
    ASSERT_EQ(inventory.enriched.size(), whole.inventory.enriched.size());
    // Walks all rows and not only the edited ones, so an edit that spilled over into another
    // item's row would be caught too.
    for (std::size_t i = 0; i < inventory.enriched.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(inventory.enriched[i], whole.inventory.enriched[i]);
        for (int column = COL_NAME; column <= COL_TYPE; ++column)
            EXPECT_EQ(inventory.list_rows[i].text(column), whole.inventory.list_rows[i].text(column));
        EXPECT_EQ(inventory.list_rows[i].sort_values, whole.inventory.list_rows[i].sort_values);
        EXPECT_EQ(inventory.list_rows[i].custom_markup, whole.inventory.list_rows[i].custom_markup);
        EXPECT_EQ(inventory.summary_parts[i].tt, whole.inventory.summary_parts[i].tt);
        EXPECT_EQ(inventory.summary_parts[i].est, whole.inventory.summary_parts[i].est);
    }
    // The edits changed no name, so the order by name has to be the same in both.
    EXPECT_EQ(inventory.by_name, whole.inventory.by_name);
}

// A refill shows the records given, in the list's order whatever order they
// come in; cleared, the list shows nothing.
TEST(InventoryListRowTest, RefillsShowTheRecordsGiven) {
    std::vector<Json> records;
    for (const char* name : {"Delta", "Alpha", "Charlie", "Bravo"}) records.push_back({{"item_name", name}});
    InventoryListModel model;
    const std::unique_ptr<QTreeView> list(make_list_view(&model, nullptr));
    list->sortByColumn(COL_NAME, Qt::AscendingOrder);
    const auto rows = list_rows(records, name_sort_values(records));
    const auto by_name = rows_by_name(rows);
    // Given as Delta, Charlie and shown as Charlie, Delta: records 2 and 0.
    model.show_rows(rows, by_name, {0, 2});
    EXPECT_EQ(test::shown_records(list.get()), (std::vector<std::size_t>{2, 0}));
    // Replaces the earlier set instead of adding to it, so Charlie is gone although he was shown
    // before.
    model.show_rows(rows, by_name, {3, 1, 0});
    EXPECT_EQ(test::shown_records(list.get()), (std::vector<std::size_t>{1, 3, 0}));
    EXPECT_EQ(test::column_texts(list.get(), COL_NAME), (QStringList{"Alpha", "Bravo", "Delta"}));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
}

// The name column sorts a root by its whole segment and a container below
// by its name (the reference dropped), lower-cased; equal names keep their
// segments' text order either way round. A refill of some records shows only
// the containers they lie in.
TEST(InventoryTreeModelTest, NamesSortRootsBySegmentAndContainersByName) {
    // The inventory is put together by hand: the records go in first, and describe_rows follows
    // before the tree, the list rows and the labels are handed to the model.
    LoadedInventory inventory;
    for (const char* path :
         {"Ab#5", "ab c", "Box#1 > Bag#8", "Box#1 > bag c", "Box#1 > Bag#7 > Pouch#2", "Box#1 > Bag#10"})
        inventory.enriched.push_back({{"item_name", "Thing"}, {"container_path", path}});
    inventory.describe_rows();
    InventoryTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::unique_ptr<QTreeView> tree(make_tree_view(&model, nullptr));
    std::vector<std::size_t> all(inventory.enriched.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    model.set_tree(inventory.container_tree(all), inventory.list_rows, inventory.labels);
    // Leaves are skipped by their record number, so each list of names holds containers only, in
    // the order shown.
    const auto names_under = [&model](const QModelIndex& parent) {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row)
            if (record_index(model.index(row, 0, parent)) < 0)
                names << model.index(row, 0, parent).data().toString();
        return names;
    };
    tree->sortByColumn(0, Qt::AscendingOrder);
    // "ab c" before "ab#5" (a blank before "#"); "bag" before "bag c"; Bag#10, #7, #8 as their texts.
    EXPECT_EQ(names_under({}), (QStringList{"ab c", "Ab", "Box"}));
    // Good only until the next sort. After it the box is in another row, and the code below asks
    // for it again.
    const QModelIndex box = model.index(2, 0);
    EXPECT_EQ(names_under(box), (QStringList{"Bag", "Bag", "Bag", "bag c"}));
    // Row 1 is Bag#7, since the references compare as text: "#10" comes before "#7", and "#7"
    // before "#8".
    EXPECT_EQ(model.rowCount(model.index(1, 0, box)), 1);  // Bag#7 holds the pouch
    tree->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(names_under({}), (QStringList{"Box", "Ab", "ab c"}));
    EXPECT_EQ(names_under(model.index(0, 0)), (QStringList{"bag c", "Bag", "Bag", "Bag"}));
    // Descending puts "bag c" first, but the three equal bags keep their order behind it, so Bag#7
    // is now in row 2 and not in row 1.
    EXPECT_EQ(model.rowCount(model.index(2, 0, model.index(0, 0))), 1);

    // Record 4 lies in Box, Bag#7 and Pouch#2, and record 1 in "ab c". The containers of the other
    // four records must be gone, while the descending order remains.
    model.set_tree(inventory.container_tree({4, 1}), inventory.list_rows, inventory.labels);
    EXPECT_EQ(names_under({}), (QStringList{"Box", "ab c"}));
    EXPECT_EQ(names_under(model.index(0, 0)), QStringList{"Bag"});
    EXPECT_EQ(names_under(model.index(0, 0, model.index(0, 0))), QStringList{"Pouch"});
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(InventoryPageTest, FiltersRefillTheViewAndSummary) {
    InventoryPage& page = loaded_page();
    page.planet_box()->setCurrentIndex(page.planet_box()->findData("Arkadia"));
    // The pistol and the blueprint: 18.00 of TT, as the blueprint has none, and 27.00 + 3.00
    // estimated. No unknown part is written, because the row without a markup lies elsewhere.
    EXPECT_EQ(page.summary_label()->text(), "2 items  |  TT: 18.00 PED  |  Est: 30.00 PED");
    EXPECT_EQ(page.list_view()->model()->rowCount(), 2);
    // Entry 0 filters nothing. Each box is put back to it before the next is used, so every check
    // sees one filter at work.
    page.planet_box()->setCurrentIndex(0);
    page.category_box()->setCurrentIndex(page.category_box()->findData("Weapons"));
    // The rifle and the pistol: 42.50 + 18.00 = 60.50, and 57.50 + 27.00 = 84.50.
    EXPECT_EQ(page.summary_label()->text(), "2 items  |  TT: 60.50 PED  |  Est: 84.50 PED");
    page.category_box()->setCurrentIndex(0);
    page.markup_box()->setCurrentIndex(page.markup_box()->findData("has-markup"));
    EXPECT_EQ(test::column_texts(page.list_view(), 0), QStringList{"Sample Pistol (L)"});
    page.markup_box()->setCurrentIndex(0);
    // In capitals, while the name has "Deed": the search disregards case.
    page.search_field()->setText("DEED");
    EXPECT_EQ(test::column_texts(page.list_view(), 0), QStringList{"Sample Deed"});
}

TEST_F(InventoryPageTest, CustomZeroMarkupShowsInAccentAndSortsByZero) {
    // Saved before the page is made, so its first load already brings the markup. A zero set by
    // the user is a markup and not a missing one: it replaces the rifle's market +15.00, and the
    // total drops from 57.50 to 42.50 + 0.00.
    ASSERT_TRUE(
        h.service.client->save_inventory_markups(Json::array({{{"item_id", 2001}, {"markup", 0.0}}})));
    InventoryPage& page = loaded_page();
    const QModelIndex rifle = test::row_named(page.list_view(), "Sample Rifle");
    EXPECT_EQ(test::cell_text(rifle, COL_MARKUP), "+0.00");
    EXPECT_EQ(test::cell_colour(rifle, COL_MARKUP), QColor(theme::ACCENT));
    // 0 and not -1, which keeps a chosen zero above the rows that have no markup.
    EXPECT_EQ(rifle.siblingAtColumn(COL_MARKUP).data(SORT_ROLE).toDouble(), 0);
    EXPECT_EQ(test::cell_text(rifle, COL_TOTAL), "42.50");
}

TEST_F(InventoryPageTest, SignedOutAtFirstShowAsksNothing) {
    // Set before the page is made, because the page looks at the sign-in when it is first shown.
    h.authenticated = false;
    InventoryPage& page = h.make_page();
    EXPECT_TRUE(page.status_label()->isVisible());
    EXPECT_EQ(page.status_label()->text(), "Log in to view your inventory.");
    EXPECT_FALSE(page.list_view()->isVisible());
    EXPECT_FALSE(page.summary_label()->isVisible());
    // Gives work that was only queued a chance to run, so that the count below would notice a late
    // request.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.service.fake.requests().size(), 0u);
}

TEST_F(InventoryPageTest, RefreshSignedOutSaysWhyItLoadsNothing) {
    h.authenticated = false;
    InventoryPage& page = h.make_page();
    ASSERT_EQ(page.status_label()->text(), "Log in to view your inventory.");
    // The page already shows the login hint, so a refresh that repeated it would look as if
    // nothing had happened; the text has to change.
    page.refresh_button()->click();
    EXPECT_TRUE(page.status_label()->isVisible());
    EXPECT_EQ(page.status_label()->text(),
              "Not logged in, so there is nothing to refresh. Log in to view your inventory.");
    QCoreApplication::processEvents();
    EXPECT_EQ(h.service.fake.requests().size(), 0u);
}

TEST_F(InventoryPageTest, RefreshDuringALoadSendsNothing) {
    // The delay keeps the first load under way while the calls below are made.
    h.service.fake.add_fault(Fault::delayed("GET", kInventory, 500ms));
    InventoryPage& page = h.make_page();
    EXPECT_EQ(page.status_label()->text(), "Loading inventory...");
    EXPECT_FALSE(page.refresh_button()->isEnabled());
    // Calls load directly, as the disabled button would not pass a click on. The page itself has
    // to turn down a second load while one runs.
    page.load();
    page.load();
    ASSERT_TRUE(h.wait_loaded());
    EXPECT_EQ(h.requests("GET", kInventory), 1u);
    EXPECT_TRUE(page.refresh_button()->isEnabled());
    page.refresh_button()->click();
    // Each finished load asks for the markups once, so a second request shows that the refresh
    // really started another load.
    ASSERT_TRUE(test::wait_for([&] { return h.requests("GET", "/api/users/inventory/markups") == 2; }));
}

TEST_F(InventoryPageTest, SignInWhileHiddenLoadsOnTheNextShow) {
    h.authenticated = false;
    // The page is made without being shown. Signing in must then only mark that a load is due, and
    // the show further down carries it out.
    InventoryPage& page = h.make_page(false);
    h.sign_in();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.requests("GET", kInventory), 0u);
    page.show();
    ASSERT_TRUE(h.wait_loaded());
    EXPECT_EQ(h.requests("GET", kInventory), 1u);
}

TEST_F(InventoryPageTest, FailedRequestsShowTheirOutcome) {
    // Both faults are queued at once. The first load fails at the inventory and does not get as
    // far as the catalogue, so the second fault is still waiting when the refresh comes.
    h.service.fake.add_fault(Fault::reply("GET", kInventory, 500, Json{{"error", "down"}}));
    h.service.fake.add_fault(Fault::reply("GET", "/api/market/exchange", 500, Json{{"error", "down"}}));
    InventoryPage& page = h.make_page();
    // Waits for the button and not for a finished load, because this load ends in a failure.
    ASSERT_TRUE(test::wait_for([&] { return page.refresh_button()->isEnabled(); }));
    EXPECT_EQ(page.status_label()->text(),
              "Failed to load inventory: 500 Internal Server Error — press ↻ to try again.");
    EXPECT_EQ(h.requests("GET", "/api/market/exchange"), 0u);
    page.refresh_button()->click();  // the catalogue fails now
    ASSERT_TRUE(h.wait_loaded());
    // A failing catalogue does not stop the load: name and TT come from the inventory itself,
    // while the type falls back to "Other" and no market markup is known.
    const QModelIndex rifle = test::row_named(page.list_view(), "Sample Rifle");
    EXPECT_EQ(test::cell_text(rifle, COL_TT), "42.50");
    EXPECT_EQ(test::cell_text(rifle, COL_TYPE), "Other");
    EXPECT_EQ(test::cell_text(rifle, COL_MARKUP), "—");
    // The user's own 150 is still there, but without the catalogue's data on the item it is shown
    // as a plain plus amount and not as the 150.00% seen otherwise.
    EXPECT_EQ(test::cell_text(test::row_named(page.list_view(), "Sample Pistol (L)"), COL_MARKUP), "+150.00");
}

TEST_F(InventoryPageTest, EachFailureSaysWhatFailedAndOnlyARefusalHintsAtTheLogin) {
    h.service.client = test::impatient_site_client(h.service.config, h.service.tokens);
    std::vector<fake::FaultCase> cases = fake::page_fault_cases("GET", kInventory);
    // These two are refusals, and their message is compared whole. The other cases are checked by
    // how the message starts and by the advice to try again.
    for (const int status : {401, 403}) {
        cases.push_back({std::to_string(status),
                         Fault::reply("GET", kInventory, status, Json{{"error", "no"}}, 0),
                         "Failed to load inventory. Please check your login."});
    }
    InventoryPage& page = h.make_page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One page goes through all cases, so leftovers of the last one are removed first: its
        // fault, and any reply still being held back.
        h.service.fake.clear_faults();
        h.service.fake.release_delayed();
        h.service.fake.add_fault(c.fault);
        // The button is disabled during a load. The first wait covers the page's own first load,
        // and the one after the click covers the load this case is about.
        ASSERT_TRUE(test::wait_for([&] { return page.refresh_button()->isEnabled(); }));
        page.refresh_button()->click();
        ASSERT_TRUE(test::wait_for([&] { return page.refresh_button()->isEnabled(); }));
        const std::string shown = page.status_label()->text().toStdString();
        EXPECT_TRUE(page.status_label()->isVisible());
        if (c.name == "401" || c.name == "403") {
            EXPECT_EQ(shown, c.shown);
        } else {
            // A search pinned to position 0 asks whether the text starts this way; the ending is
            // left open.
            EXPECT_EQ(shown.rfind("Failed to load inventory: " + c.shown, 0), 0u) << shown;
            EXPECT_NE(shown.find("press ↻ to try again"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("login"), std::string::npos) << shown;
        }
    }
    h.service.fake.clear_faults();
    h.service.fake.release_delayed();
    // After all those failures an ordinary refresh must still load.
    page.refresh_button()->click();
    ASSERT_TRUE(h.wait_loaded());
}

TEST_F(InventoryPageTest, AReplyFromBeforeASignOutNeverShows) {
    h.service.fake.add_fault(Fault::delayed("GET", kInventory, 800ms));
    InventoryPage& page = h.make_page();
    // The request has to be with the service before the sign-out, otherwise there would be no old
    // reply that could arrive late.
    ASSERT_TRUE(test::wait_for([&] { return h.requests("GET", kInventory) == 1; }));
    h.sign_out();
    EXPECT_EQ(page.status_label()->text(), "Log in to view your inventory.");
    // Another account signs in while the first reply is still on its way.
    h.service.fake.add_fault(Fault::reply(
        "GET", kInventory, 200,
        Json::array(
            {{{"item_id", 2001}, {"item_name", "Other Account Rifle"}, {"quantity", 1}, {"value", 1.0}}})));
    h.sign_in();
    ASSERT_TRUE(test::wait_for([&] { return page.loaded(); }));
    EXPECT_EQ(test::column_texts(page.list_view(), 0), QStringList{"Other Account Rifle"});
    // The first reply arrives late and changes nothing.
    ASSERT_TRUE(test::wait_for([&] {
        return h.requests("GET", "/api/users/inventory/markups") == 1 &&
               h.service.fake.requests_to("GET", kInventory).size() == 2;
    }));
    QCoreApplication::processEvents();
    // The first load's thread must have ended before the last check, and the events after it must
    // have run, since a result it handed over would change the page only then.
    ASSERT_TRUE(test::wait_for([&] { return !test::thread_running("inv-load"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(test::column_texts(page.list_view(), 0), QStringList{"Other Account Rifle"});
    // One row, with a TT of 1.00 and an estimate of 1.00 + 15.00: the name is the other account's,
    // but the item id is the rifle's, so its market markup applies.
    EXPECT_EQ(page.summary_label()->text(), "1 items  |  TT: 1.00 PED  |  Est: 16.00 PED");
}

// The loader values what it fetched and hands the page records ready to
// show: the page holds exactly what valuing the replies gives (rows that are
// no object left out), with the planets and the rows they make.
TEST_F(InventoryPageTest, TheLoaderValuesTheRowsOffTheWindowsThread) {
    test::GeneratedInventory generated = test::generate_inventory(400, 300, 5);
    // Two entries that are no objects, one in the middle and one at the end, so that leaving them
    // out shifts the row numbers behind the first.
    generated.rows.insert(generated.rows.begin() + 7, nullptr);
    generated.rows.push_back(42);
    // These replies have to serve two loads, the first one and the refresh at the end of the test.
    h.service.fake.add_fault(Fault::reply("GET", kInventory, 200, generated.rows, 0));
    h.service.fake.add_fault(Fault::reply("GET", "/api/users/inventory/markups", 200, generated.markups, 0));
    h.service.fake.add_fault(Fault::reply("GET", "/api/market/exchange", 200, generated.slims, 0));
    // Atomic because the hook counts on whichever thread does the valuing, while the test reads on
    // its own. The hook must be set before the page loads.
    std::atomic<int> valued_on_gui = 0;
    std::atomic<int> valued_elsewhere = 0;
    h.rows_valued = [&] { ++(on_gui_thread() ? valued_on_gui : valued_elsewhere); };

    InventoryPage& page = loaded_page();
    EXPECT_EQ(valued_elsewhere, 1);
    EXPECT_EQ(valued_on_gui, 0);
    // The expected records are made here row by row with the same lookups, independently of the
    // page and its loader.
    const auto slims = slim_lookup(generated.slims);
    const auto markups = markup_lookup(generated.markups);
    std::vector<Json> expected;
    for (const Json& row : generated.rows) {
        if (row.is_object())
            expected.push_back(inventory_utils::enrich_item(row, slims, markups, kSlimMember));
    }
    // Of the 402 rows sent, the two that are no objects drop out.
    ASSERT_EQ(expected.size(), 400u);
    EXPECT_EQ(page.enriched_items(), expected);
    EXPECT_EQ(page.list_view()->model()->rowCount(), 400);
    // Checked first, since the loop below uses the box's positions as positions in the expected
    // entries.
    ASSERT_EQ(page.planet_box()->count(), static_cast<int>(planet_entries(expected).size()));
    for (int i = 0; i < page.planet_box()->count(); ++i)
        EXPECT_EQ(page.planet_box()->itemText(i).toStdString(), planet_entries(expected)[i].label);

    // A markup edit values the rows again where the page lives, as valuing
    // the service's rows with the edited markups would; and one removed.
    const auto rifle = std::find_if(expected.begin(), expected.end(), [](const Json& record) {
        return optional_number_member(record, "item_id").value_or(0) > 0;
    });
    const auto item_id = static_cast<int64_t>(*optional_number_member(*rifle, "item_id"));
    // Values all rows again from the service's replies with the given markups, so an edit that
    // changed too little or too much shows as a difference.
    const auto valued_with = [&](const inventory_utils::MarkupLookup& edited) {
        std::vector<Json> records;
        for (const Json& row : generated.rows) {
            if (row.is_object())
                records.push_back(inventory_utils::enrich_item(row, slims, edited, kSlimMember));
        }
        return records;
    };
    auto edited = markups;
    edited[item_id] = 3.5;
    page.do_save_markup(item_id, 3.5);
    EXPECT_EQ(page.enriched_items(), valued_with(edited));
    // The position among the records, which is not the row in the list, as the list is sorted. The
    // lookup below turns the one into the other.
    const auto index = static_cast<std::size_t>(rifle - expected.begin());
    EXPECT_EQ(page.enriched_items()[index].value("_value_source", std::string()), "custom");
    // The list shows the rows as valued again.
    ASSERT_EQ(page.list_view()->model()->rowCount(), 400);
    const auto listed = test::shown_records(page.list_view());
    const auto at = std::find(listed.begin(), listed.end(), index);
    ASSERT_NE(at, listed.end());
    const QModelIndex rifle_row = page.list_view()->model()->index(static_cast<int>(at - listed.begin()), 0);
    ASSERT_EQ(record_index(rifle_row), static_cast<int>(index));
    // The 0 is only the place by name, which has no bearing on the markup text compared here.
    EXPECT_EQ(test::cell_text(rifle_row, COL_MARKUP),
              list_row(page.enriched_items()[index], 0).text(COL_MARKUP));
    const int64_t marked = markups.begin()->first;
    edited.erase(marked);
    // An empty optional removes the markup, and the item falls back to what the market gives.
    page.do_save_markup(marked, std::nullopt);
    EXPECT_EQ(page.enriched_items(), valued_with(edited));
    // The two edits did not go through the loader, so its count has not moved.
    EXPECT_EQ(valued_elsewhere, 1);

    // A refresh shows the service's rows again; the rows it replaces go elsewhere.
    page.refresh_button()->click();
    ASSERT_TRUE(h.wait_loaded());
    EXPECT_EQ(valued_elsewhere, 2);
    // The replies still carry the markups as they were at first, so the edits made on the page are
    // gone after the refresh.
    EXPECT_EQ(page.enriched_items(), expected);
    EXPECT_EQ(page.list_view()->model()->rowCount(), 400);
}

TEST_F(InventoryPageTest, ItemDialogShowsTheItemAndOpensTheWiki) {
    InventoryPage& page = loaded_page();
    // Set up before the dialog opens, because the signal is sent while open_item_dialog is still
    // running.
    QSignalSpy wiki(&h.app_signals, &AppSignals::inventory_open_wiki);
    std::map<QString, QString> shown;
    QString subtitle;
    test::answer_next_modal([&](QWidget* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // The value labels are named after their captions, colon included, which gives a map
            // from caption to shown value. The subtitle has to be found by the dash in its text
            // instead.
            if (!label->objectName().isEmpty()) shown[label->objectName()] = label->text();
            if (label->text().contains(QStringLiteral(" — "))) subtitle = label->text();
        }
        // This callback rejects nothing: the click on the button has to close the dialog as well,
        // or the call below would not return.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "Open in Wiki") button->click();
        }
    });
    page.open_item_dialog(record_index(test::row_named(page.list_view(), "Sample Pistol (L)")));
    EXPECT_EQ(subtitle, "Weapons — Weapon");
    EXPECT_EQ(shown["Custom Markup:"], "150.00%");
    // The brackets name where the estimate comes from: the user's own markup here, and the TT for
    // the item without a markup further down.
    EXPECT_EQ(shown["Est. Total:"], "27.00 PED (custom)");
    EXPECT_EQ(shown["Full Path:"], "Crate#A1");
    EXPECT_EQ(shown["Quantity:"], "1");
    ASSERT_EQ(wiki.count(), 1);
    EXPECT_EQ(wiki[0], (QList<QVariant>{2002, "Weapon", "Sample Pistol (L)"}));

    struct Case {
        const char* name;
        std::vector<QString> present;
        std::vector<QString> absent;
        bool wiki_button;
    };
    // A detail the item lacks has no label at all, not an empty one, and an item the wiki cannot
    // show gets no button.
    const Case cases[] = {
        {"Mystery Thing",
         {"TT Value:", "Est. Total:"},
         {"Full Path:", "Custom Markup:", "Market Price:"},
         false},
        {"Sample Blueprint", {"QR:", "Market Price:"}, {"Tier:", "TiR:", "Level:"}, true},
    };
    for (const auto& c : cases) {
        std::map<QString, QString> labels;
        bool has_wiki = false;
        test::answer_next_modal([&](QWidget* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (!label->objectName().isEmpty()) labels[label->objectName()] = label->text();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                has_wiki = has_wiki || button->text() == "Open in Wiki";
            static_cast<QDialog*>(dialog)->reject();
        });
        page.open_item_dialog(record_index(test::row_named(page.list_view(), c.name)));
        for (const auto& key : c.present)
            EXPECT_TRUE(labels.count(key)) << c.name << " " << key.toStdString();
        for (const auto& key : c.absent)
            EXPECT_FALSE(labels.count(key)) << c.name << " " << key.toStdString();
        EXPECT_EQ(has_wiki, c.wiki_button) << c.name;
        if (std::string(c.name) == "Sample Blueprint") {
            EXPECT_EQ(labels["QR:"], "50");
        } else {
            EXPECT_EQ(labels["Est. Total:"], "3.25 PED (TT)");
        }
    }
    // These two dialogs were only looked at and rejected, so the one signal from the pistol is
    // still the only one.
    EXPECT_EQ(wiki.count(), 1);
}

TEST(InventoryItemDialog, QuantityIsOneOnlyWhenAbsentOrNull) {
    // Absent and null mean a single item, but a written 0 is a quantity and must not turn into 1.
    // The last case checks the thousands separator.
    const std::pair<Json, const char*> cases[] = {
        {Json::object(), "1"},
        {Json{{"quantity", nullptr}}, "1"},
        {Json{{"quantity", 0}}, "0"},
        {Json{{"quantity", 12500}}, "12,500"},
    };
    for (const auto& [quantity, shown] : cases) {
        Json record = Json{{"item_name", "Apple"}, {"_type", "Material"}};
        // Merges the case into the record; the empty object adds nothing, which leaves the
        // quantity absent.
        record.update(quantity);
        // The dialog is built but not shown. Its labels exist once it is constructed, so they can
        // be read without an answer to a modal.
        ItemDetailDialog dialog(record);
        QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("Quantity:"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), shown) << quantity.dump();
    }
}

TEST_F(InventoryPageTest, OutsideTextStaysPlainEverywhere) {
    // The names look like markup on purpose. If a view or label read them as rich text, the tags
    // would vanish from what is shown.
    h.service.fake.add_fault(Fault::reply("GET", kInventory, 200,
                                          Json::array({{{"item_id", 2001},
                                                        {"item_name", "<b>x</b>"},
                                                        {"quantity", 1},
                                                        {"value", 1.0},
                                                        {"container", "Calypso"},
                                                        {"container_path", "<i>Box</i>#1"}}})));
    InventoryPage& page = loaded_page();
    EXPECT_EQ(test::column_texts(page.list_view(), 0), QStringList{"<b>x</b>"});
    page.set_view(VIEW_TREE);
    // Only the reference #1 is dropped from the container's label; the tags stay as they came.
    EXPECT_EQ(tree_text(page.tree_view(), {0}), "<i>Box</i>");
    EXPECT_EQ(tree_text(page.tree_view(), {0, 0}), "<b>x</b>");
    page.set_view(VIEW_LIST);
    // The item's details and the markup editor are separate dialogs, and each has a label of its
    // own for the name.
    for (const bool editor : {false, true}) {
        QLabel* name = nullptr;
        test::answer_next_modal([&](QWidget* dialog) {
            name = dialog->findChild<QLabel*>("itemName");
            EXPECT_EQ(name->textFormat(), Qt::PlainText);
            EXPECT_EQ(name->text(), "<b>x</b>");
            static_cast<QDialog*>(dialog)->reject();
        });
        if (editor) {
            page.start_markup_edit(0);
        } else {
            page.open_item_dialog(0);
        }
        // Shows that a dialog did open and the checks in the callback ran. The pointer is only
        // compared here, as its label may be gone along with the dialog.
        EXPECT_NE(name, nullptr) << editor;
    }
    // The boxes the page shows through its dialog port read their text plainly too.
    const std::unique_ptr<QMessageBox> box(
        make_message_box(QMessageBox::Warning, "Permission Required", "<b>x</b>", QMessageBox::Ok, &page));
    // Left to itself a Qt message box guesses the format and would set this text in bold, so the
    // plain format has to be set explicitly.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "<b>x</b>");
}

}  // namespace
}  // namespace vardant::ui
