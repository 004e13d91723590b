// Wizards and pages that go while their import workers still wait on the
// service: the uploads still reach it, their replies reach nothing, and
// nothing crashes (also run under AddressSanitizer).
#include <gtest/gtest.h>

#include "tests/ui/pages/inventory/import_harness.h"

#include <QCoreApplication>
#include <QPushButton>

namespace vardant::ui {
namespace {

using fake::Fault;
using namespace std::chrono_literals;

bool import_workers_done() {
    return test::threads_ended(
        {"inv-import", "inv-catalogue", "inv-pending-check", "inv-pending-sync", "inv-load"});
}

class ImportThreadsTest : public ::testing::Test {
protected:
    test::ImportHarness h;

    void TearDown() override {
        ASSERT_TRUE(test::wait_for(import_workers_done));
        QCoreApplication::processEvents();  // the late replies find nobody
    }
};

TEST_F(ImportThreadsTest, WizardsCloseDuringUploads) {
    h.service.fake.add_fault(Fault::delayed("PUT", "/api/users/inventory", 100ms, 0));
    for (int i = 0; i < 20; ++i) {
        auto wizard = std::make_unique<InventoryImportDialog>(
            ImportDialogArgs{h.service.client, h.example.enriched, h.example.slims, h.db, true, h.dialogs,
                             &h.opener, nullptr, 1ms});
        wizard->show();
        test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
        wizard->action_button()->click();
        ASSERT_TRUE(wizard->upload_running());
        wizard->close();
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        wizard.reset();
    }
    ASSERT_TRUE(test::wait_for([&] { return h.requests("PUT", "/api/users/inventory") == 20; }));
}

TEST_F(ImportThreadsTest, PagesGoDuringPendingChecksAndUploads) {
    h.save_pending_export();
    InventoryTiming timing;
    timing.pending_check = 0ms;
    for (int i = 0; i < 10; ++i) {
        h.service.fake.clear_faults();
        // An upload that went through filled the service's inventory: empty it, or the next check asks.
        ASSERT_TRUE(h.service.client->import_inventory(Json::array(), false));
        const bool during_upload = i % 2 == 1;
        h.service.fake.add_fault(
            Fault::delayed(during_upload ? "PUT" : "GET", "/api/users/inventory", 100ms, 0));
        const std::size_t puts = h.requests("PUT", "/api/users/inventory");
        InventoryPage& hidden = h.make_page(false, timing);
        hidden.check_pending_imports();
        if (during_upload) {
            ASSERT_TRUE(test::wait_for([] { return test::thread_running("inv-pending-sync"); }));
        }
        h.page.reset();
        ASSERT_TRUE(test::wait_for(import_workers_done));
        QCoreApplication::processEvents();
        EXPECT_EQ(h.requests("PUT", "/api/users/inventory"), puts + (during_upload ? 1 : 0));
        // A reply that found no page changed nothing.
        EXPECT_EQ(h.pending_rows().size(), 1u);
    }
}

TEST_F(ImportThreadsTest, APageGoesWhileItsConflictDialogIsOpen) {
    h.save_pending_export();
    InventoryTiming timing;
    timing.pending_check = 0ms;
    InventoryPage& hidden = h.make_page(false, timing);
    bool asked = false;
    test::answer_next_modal([&](QWidget*) {
        asked = true;
        h.page.reset();  // the window closing under the dialog
    });
    hidden.check_pending_imports();
    ASSERT_TRUE(test::wait_for([&] { return asked; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.requests("PUT", "/api/users/inventory"), 0u);
    EXPECT_EQ(h.pending_rows().size(), 1u);
}

}  // namespace
}  // namespace vardant::ui
