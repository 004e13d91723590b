// Pages and history dialogs that go while their workers still wait on the
// service: the workers end on their own, their replies reach nothing, and
// nothing crashes (also run under AddressSanitizer).
#include <gtest/gtest.h>

#include "client/ui/dialogs/inventory/import_row.h"
#include "client/ui/dialogs/inventory/inventory_history_dialog.h"
#include "tests/ui/pages/inventory/page_harness.h"

#include <QComboBox>
#include <QCoreApplication>

namespace vardant::ui {
namespace {

using fake::Fault;
using namespace std::chrono_literals;

bool workers_done() {
    return test::threads_ended({"inv-load", "release", "inv-markup-save", "inv-pref-load", "inv-pref-save",
                                "inv-history", "inv-deltas"});
}

class InventoryThreadsTest : public ::testing::Test {
protected:
    test::PageHarness h;

    void TearDown() override {
        ASSERT_TRUE(test::wait_for(workers_done));
        QCoreApplication::processEvents();  // the late replies find nobody
    }
};

TEST_F(InventoryThreadsTest, PagesGoDuringLoadsAndSaves) {
    for (int i = 0; i < 50; ++i) {
        h.service.fake.clear_faults();
        InventoryPage& page = h.make_page();
        ASSERT_TRUE(h.wait_loaded());
        h.service.fake.add_fault(Fault::delayed("PUT", "/api/users/inventory/markups", 50ms, 0));
        h.service.fake.add_fault(Fault::delayed("GET", "/api/users/inventory", 50ms, 0));
        page.do_save_markup(2001, 1.0 + i);
        page.load();
        page.category_box()->setCurrentIndex(1 + i % 5);  // a preference save pending
        h.page.reset();
    }
}

// The preference workers are the page's as its loaders are: cleanup waits for
// a load and a save of the preferences still waiting on the service, so
// neither outlives the services the page was given.
TEST_F(InventoryThreadsTest, CleanupWaitsForThePreferenceWorkers) {
    const char* preferences = "/api/users/preferences";
    h.service.fake.add_fault(Fault::delayed("GET", preferences, 400ms));
    h.service.fake.add_fault(Fault::delayed("PUT", preferences, 400ms));
    InventoryPage& page = h.make_page();
    page.persist_prefs();
    ASSERT_TRUE(test::thread_running("inv-pref-load"));
    ASSERT_TRUE(test::thread_running("inv-pref-save"));
    page.cleanup();
    EXPECT_FALSE(test::thread_running("inv-pref-load"));
    EXPECT_FALSE(test::thread_running("inv-pref-save"));
}

TEST_F(InventoryThreadsTest, HistoryDialogsGoDuringPagesAndChanges) {
    for (int i = 0; i < 50; ++i) {
        h.service.fake.clear_faults();
        const bool open_row = i % 2 == 0;
        if (!open_row)
            h.service.fake.add_fault(Fault::delayed("GET", "/api/users/inventory/imports", 50ms, 0));
        auto dialog =
            std::make_unique<InventoryHistoryDialog>(HistoryDialogArgs{h.service.client, h.clock, nullptr});
        dialog->show();
        if (open_row) {
            ASSERT_TRUE(test::wait_for([&] { return !dialog->rows().empty(); }));
            h.service.fake.add_fault(Fault::delayed("GET", "/api/users/inventory/imports/*", 50ms, 0));
            dialog->rows().front()->toggle_expand();
            dialog->on_filter_clicked(i % 7);  // removes the row while its changes load
        }
        dialog.reset();
    }
}

}  // namespace
}  // namespace vardant::ui
