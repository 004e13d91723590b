// The import history against the fake service's 45 imports: paging, time
// filters and their late replies, the import rows and their changes, the
// chart's data, and the page's sign-in check.
#include <gtest/gtest.h>

#include "client/ui/dialogs/inventory/import_row.h"
#include "client/ui/dialogs/inventory/inventory_history_dialog.h"
#include "client/ui/dialogs/inventory/value_chart.h"
#include "client/ui/theme.h"
#include "tests/support/ui/qt_print.h"
#include "tests/ui/pages/inventory/page_harness.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace vardant::ui {
namespace {

using fake::Fault;
using namespace std::chrono_literals;

const char kImports[] = "/api/users/inventory/imports";

// Opens the dialog directly on the harness's client, without a page. `dialog` is declared after
// `h` and is reset in the destructor, so it is gone before the client and the clock it was given.
class InventoryHistoryTest : public ::testing::Test {
protected:
    test::PageHarness h;
    std::unique_ptr<InventoryHistoryDialog> dialog;

    InventoryHistoryDialog& open() {
        dialog =
            std::make_unique<InventoryHistoryDialog>(HistoryDialogArgs{h.service.client, h.clock, nullptr});
        dialog->show();
        return *dialog;
    }

    // Waits for exactly `count` rows, so a list that jumps past it fails by timeout. Needs open()
    // first.
    bool wait_rows(std::size_t count) {
        return test::wait_for([&] { return dialog->rows().size() == count; });
    }

    ImportRow* row(std::size_t index) { return dialog->rows().at(index); }

    std::size_t imports_requests() const { return h.requests("GET", kImports); }

    // Also runs when an ASSERT has ended the test early; `dialog` is null if the test never opened
    // one.
    ~InventoryHistoryTest() override {
        if (dialog) dialog->close();
        dialog.reset();
    }
};

TEST_F(InventoryHistoryTest, AllPagesThroughTheImportsTwentyAtATime) {
    InventoryHistoryDialog& d = open();
    // Read before the first wait, while the first page is still on its way.
    EXPECT_EQ(d.status_label()->text(), "Loading...");
    ASSERT_TRUE(wait_rows(20));
    EXPECT_TRUE(d.status_label()->isHidden());
    EXPECT_TRUE(d.load_more_button()->isVisible());
    EXPECT_TRUE(d.chart()->isVisible());
    EXPECT_EQ(d.chart()->points().size(), 3u);
    d.load_more_button()->click();
    // The disabled button ignores clicks while a page loads, so the same page cannot be asked for
    // twice.
    EXPECT_FALSE(d.load_more_button()->isEnabled());
    EXPECT_EQ(d.load_more_button()->text(), "Loading...");
    ASSERT_TRUE(wait_rows(40));
    EXPECT_TRUE(d.load_more_button()->isEnabled());
    EXPECT_EQ(d.load_more_button()->text(), "Load More");
    d.load_more_button()->click();
    ASSERT_TRUE(wait_rows(45));
    EXPECT_TRUE(test::wait_for([&] { return d.load_more_button()->isHidden(); }));
    // Offsets 0, 20 and 40 bring 20, 20 and 5 rows. The third page is shorter than the limit, so
    // the button goes without a fourth request. The chart's data is asked for once, not with each
    // page.
    const auto sent = h.service.fake.requests_to("GET", kImports);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].target, std::string(kImports) + "?limit=20&offset=40");
    EXPECT_EQ(h.requests("GET", "/api/users/inventory/imports/value-history"), 1u);
}

TEST_F(InventoryHistoryTest, ATimeFilterAsksFromItsBound) {
    InventoryHistoryDialog& d = open();
    ASSERT_TRUE(wait_rows(20));
    d.filter_button(1)->click();  // 7d
    // The click empties the list at once, before the filtered reply arrives.
    EXPECT_TRUE(d.rows().empty());
    EXPECT_TRUE(d.chart()->isHidden());
    ASSERT_TRUE(wait_rows(7));
    EXPECT_TRUE(d.load_more_button()->isHidden());
    // The harness clock stands at 10 March 00:00 UTC, and seven days earlier is 3 March. In the
    // request the colons become %3A and the plus %2B, since a bare plus in a query can be read as
    // a space.
    EXPECT_EQ(d.get_since_iso(), "2024-03-03T00:00:00+00:00");
    EXPECT_EQ(h.service.fake.requests_to("GET", kImports).back().target,
              std::string(kImports) + "?limit=20&offset=0&since=2024-03-03T00%3A00%3A00%2B00%3A00");
    d.filter_button(1)->click();  // the active one: nothing
    // One request from opening and one from the filter; clicking the active filter again sent
    // none.
    EXPECT_EQ(imports_requests(), 2u);
}

TEST_F(InventoryHistoryTest, OnlyTheCurrentFiltersReplyFillsTheList) {
    // Holds back the unfiltered request made on opening, so that its 20 rows arrive after the
    // filter has been clicked.
    h.service.fake.add_fault(Fault::delayed("GET", kImports, 500ms));
    InventoryHistoryDialog& d = open();
    d.filter_button(1)->click();
    ASSERT_TRUE(wait_rows(7));
    // The late reply has to be given its chance: first the loader threads end, then processEvents
    // delivers what they queued. Without both steps the count could be checked too early and pass
    // for the wrong reason.
    ASSERT_TRUE(test::wait_for([&] { return !test::thread_running("inv-history"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.rows().size(), 7u);
    EXPECT_TRUE(d.load_more_button()->isHidden());
}

TEST_F(InventoryHistoryTest, AFullPageThenAnEmptyOneHidesTheButton) {
    std::ifstream in(test::inventory_service_fixtures() / "site" / "imports.json");
    Json first = Json::parse(in);
    // Exactly 20 entries fill a page, so the dialog cannot yet know that nothing follows and has
    // to offer the button. The empty second reply then hides it and leaves the 20 rows.
    first.erase(first.begin() + 20, first.end());
    // The two faults answer in the order they were added, one request each.
    h.service.fake.add_fault(Fault::reply("GET", kImports, 200, first));
    h.service.fake.add_fault(Fault::reply("GET", kImports, 200, Json::array()));
    InventoryHistoryDialog& d = open();
    ASSERT_TRUE(wait_rows(20));
    EXPECT_TRUE(d.load_more_button()->isVisible());
    d.load_more_button()->click();
    ASSERT_TRUE(test::wait_for([&] { return d.load_more_button()->isHidden(); }));
    EXPECT_EQ(d.rows().size(), 20u);
}

TEST_F(InventoryHistoryTest, RowsShowTheirImport) {
    open();
    ASSERT_TRUE(wait_rows(20));
    // The parts of a line depend on the import: this one has both a `+` and a `~` count, the next
    // an unknown part of its value and just a `+`.
    EXPECT_EQ(row(0)->line_texts(), (QStringList{"2024-03-09 10:20", "45 items", "12.50 PED", "+3", "~1"}));
    EXPECT_EQ(row(1)->line_texts(),
              (QStringList{"2024-03-08 10:20", "44 items", "4,400.00 PED", "(+3.25 unknown)", "+1"}));
    EXPECT_EQ(import_value_text(Json{{"estimated_value", nullptr}, {"total_value", nullptr}}), "");
}

TEST_F(InventoryHistoryTest, OpeningARowListsItsChangesOnce) {
    // The delay keeps the reply away while the row is opened, closed and opened again, so the
    // three toggles meet a request still under way and must not send another.
    h.service.fake.add_fault(Fault::delayed("GET", "/api/users/inventory/imports/1045/deltas", 300ms));
    open();
    ASSERT_TRUE(wait_rows(20));
    ImportRow* first = row(0);
    first->toggle_expand();
    EXPECT_EQ(first->change_status()->text(), "Loading...");
    first->toggle_expand();
    first->toggle_expand();
    QTableWidget* table = first->change_table();
    ASSERT_TRUE(test::wait_for([&] { return table->isVisible(); }));
    EXPECT_EQ(h.requests("GET", "/api/users/inventory/imports/1045/deltas"), 1u);
    struct Line {
        QString status, item, old_qty, new_qty, container;
        const char* color;
    };
    // A missing quantity reads as a dash and a missing container as an empty text. A status
    // without a wording of its own, here `moved`, is shown as it came, in the ordinary text
    // colour.
    const Line lines[] = {{"Removed", "Apple", "3", "-", "", REMOVED_COLOR},
                          {"Added", "Hunting Bag", "-", "1", "Calypso", ADDED_COLOR},
                          {"Changed", "Sample Rifle", "1", "2", "Calypso", CHANGED_COLOR},
                          {"moved", "Zed", "1", "1", "Arkadia", theme::TEXT}};
    ASSERT_EQ(table->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Line& line = lines[i];
        EXPECT_EQ(table->item(i, 0)->text(), line.status);
        EXPECT_EQ(table->item(i, 0)->foreground().color(), QColor(line.color)) << i;
        EXPECT_EQ(table->item(i, 1)->text(), line.item);
        EXPECT_EQ(table->item(i, 2)->text(), line.old_qty);
        EXPECT_EQ(table->item(i, 3)->text(), line.new_qty);
        EXPECT_EQ(table->item(i, 4)->text(), line.container);
    }

    struct Case {
        std::size_t index;
        const char* status;
    };
    // Ids fall from 1045, so index 1 is import 1044 and index 2 is 1043. Closing and reopening
    // keeps the message, and the count below shows that a failed load is not tried again either.
    for (const Case c : {Case{1, "No changes recorded."}, Case{2, "Failed to load details."}}) {
        row(c.index)->toggle_expand();
        ASSERT_TRUE(test::wait_for([&] { return row(c.index)->change_status()->text() == c.status; }))
            << c.status;
        row(c.index)->toggle_expand();
        row(c.index)->toggle_expand();
        EXPECT_EQ(row(c.index)->change_status()->text(), c.status);
        EXPECT_TRUE(row(c.index)->change_table()->isHidden());
    }
    EXPECT_EQ(h.requests("GET", "/api/users/inventory/imports/1043/deltas"), 1u);
}

TEST_F(InventoryHistoryTest, AFailedFirstPageShowsItsError) {
    // A refused first page differs from an empty one: the status shows the error text, and the
    // chart is hidden.
    h.service.fake.add_fault(Fault::reply("GET", kImports, 500, Json{{"error", "down"}}));
    InventoryHistoryDialog& d = open();
    ASSERT_TRUE(test::wait_for([&] { return d.status_label()->text() == "Failed to load history."; }));
    EXPECT_TRUE(d.chart()->isHidden());
    EXPECT_TRUE(d.rows().empty());
}

// A credential store that fails when asked, as a locked keyring does.
class FailingTokens : public api::AccessTokenSource {
public:
    // Thrown when a loader asks for the token, so the loader has to catch it and log it.
    std::optional<std::string> get_access_token() override { throw std::runtime_error("keyring locked"); }
    bool is_authenticated() const override { return true; }
};

TEST_F(InventoryHistoryTest, LoaderFailuresAreLoggedAsTheHistorys) {
    FailingTokens tokens;
    const auto failing = std::make_shared<api::VardantClient>(h.service.config, tokens);
    InventoryHistoryDialog broken(HistoryDialogArgs{failing, h.clock, nullptr});
    ASSERT_TRUE(test::wait_for(
        [&] { return h.log.contains("[Vardant.InventoryHistory] HistoryLoader error: keyring locked"); }));
    // An id is all the row needs here, because toggling it starts the request for its changes.
    ImportRow row(Json{{"id", 1045}}, failing);
    row.toggle_expand();
    ASSERT_TRUE(test::wait_for(
        [&] { return h.log.contains("[Vardant.InventoryHistory] DeltaLoader error: keyring locked"); }));
    // The closing bracket in the prefix matters: it keeps the `[Vardant.InventoryHistory]` lines
    // out of the match, so this finds just what the page's own logger wrote.
    EXPECT_TRUE(h.log.lines_starting("[Vardant.Inventory] ").empty());
    // The loaders use the local `tokens`, so the test may not return before their threads have
    // ended.
    ASSERT_TRUE(test::wait_for([] { return test::threads_ended({"inv-history", "inv-deltas"}); }));
}

TEST_F(InventoryHistoryTest, SignedOutThePageAsksToLogIn) {
    // Set before the page is built; the page's callback reads the field, so no signal is needed.
    // The scripted dialog port records the box instead of opening one.
    h.authenticated = false;
    InventoryPage& page = h.make_page();
    page.on_history_clicked();
    ASSERT_EQ(h.dialogs.boxes().size(), 1u);
    EXPECT_EQ(h.dialogs.boxes()[0].kind, "information");
    EXPECT_EQ(h.dialogs.boxes()[0].title, "Login Required");
    EXPECT_EQ(h.dialogs.boxes()[0].text, "Please log in to view history.");
}

}  // namespace
}  // namespace vardant::ui
