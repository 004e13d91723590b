// The page's Import button and the imports saved offline, offered after a
// sign-in: the permission box, the catalogue fetched off the GUI thread, the
// upload without asking over an empty server inventory, the conflict dialog's
// three answers, a failed fetch or upload, older snapshots made stale by a
// newer upload, and a check that falls due during another.
#include <gtest/gtest.h>

#include "client/ui/dialogs/inventory/inventory_conflict_dialog.h"
#include "tests/ui/pages/inventory/import_harness.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace vardant::ui {
namespace {

using fake::Fault;
using namespace std::chrono_literals;

// Loads, the checks' own fetches and uploads share this path, so the tests tell them apart by
// method and by how many arrive.
const char kInventoryPath[] = "/api/users/inventory";

// The search takes in nested child widgets too. The order of the texts carries no meaning here,
// and callers only ask whether a text is present.
QStringList label_texts(QWidget* dialog) {
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
    return texts;
}

class PendingSyncTest : public ::testing::Test {
protected:
    test::ImportHarness h;

    // The zero delay makes the check fall due on the next turn of the event loop after a sign-in,
    // so no test waits out a real pause. Tests that need the page's own load pass true and wait
    // for it.
    InventoryPage& page(bool show = false) {
        InventoryTiming timing;
        timing.pending_check = 0ms;
        return h.make_page(show, timing);
    }
    // The service's inventory made empty by an import of nothing.
    void empty_server() { ASSERT_TRUE(h.service.client->import_inventory(Json::array(), false)); }
    // Counts from the start of the service, so the PUT sent by empty_server() is included. A test
    // that calls it expects 2 after one sync, and the others compare with a count taken
    // beforehand.
    std::size_t puts() const { return h.requests("PUT", kInventoryPath); }
    // The inventory fetches that reached the service from its request number
    // `from` on and before the next upload: the checks' own (the page reloads
    // its inventory after an upload).
    std::size_t fetches_before_upload(std::size_t from) const {
        // A copy, so the walk sees a fixed list even if another request arrives meanwhile.
        const auto requests = h.service.fake.requests();
        std::size_t fetches = 0;
        for (std::size_t at = from; at < requests.size(); ++at) {
            const auto& request = requests[at];
            if (request.raw_path() != kInventoryPath) continue;
            // Fetches after the upload belong to the reload. GET, PUT, GET from `from` on gives 1,
            // not 2.
            if (request.method == "PUT") break;
            if (request.method == "GET") ++fetches;
        }
        return fetches;
    }
    // The flag alone is not enough: the worker thread must be gone as well before a test counts
    // requests or takes the page down.
    bool check_done() const {
        return !h.page->pending_check_running() && !test::thread_running("inv-pending-sync");
    }
    // Signs in and lets the check run to its end.
    void sign_in_and_check() {
        h.sign_in();
        // The start has to be seen first. Before the check begins, check_done() can already hold,
        // and waiting for that alone could return before anything ran. A conflict dialog is
        // answered during the second wait.
        ASSERT_TRUE(test::wait_for([&] { return h.page->pending_check_running(); }));
        ASSERT_TRUE(test::wait_for([&] { return check_done(); }));
    }
};

TEST_F(PendingSyncTest, WithoutWriteScopeTheWizardSavesLocallyAndNoCheckRuns) {
    h.scopes = {"inventory:read"};
    h.save_pending_export();
    InventoryPage& shown = page(true);
    ASSERT_TRUE(h.wait_loaded());
    QString action;
    // The answer is registered before the click because the click opens a modal dialog, and its
    // text is compared as soon as the click returns.
    test::answer_next_modal([&](QWidget* modal) {
        auto* wizard = qobject_cast<InventoryImportDialog*>(modal);
        ASSERT_NE(wizard, nullptr);
        test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
        action = wizard->action_button()->text();
        // Rejected without pressing the action button, so the one row expected at the end is the
        // one saved before the page existed.
        wizard->reject();
    });
    shown.import_button()->click();
    EXPECT_EQ(action, "Save Locally");
    ASSERT_EQ(h.dialogs.boxes().size(), 1u);
    EXPECT_EQ(h.dialogs.boxes()[0].title, "Permission Required");
    EXPECT_EQ(h.dialogs.boxes()[0].text,
              "Online import requires the 'inventory:write' permission.\n"
              "You can still save imports locally for later sync,\n"
              "or log out and back in to grant this permission.");

    h.sign_in();
    ASSERT_TRUE(h.wait_loaded());
    QCoreApplication::processEvents();  // the check's timer
    EXPECT_FALSE(shown.pending_check_running());
    EXPECT_EQ(h.requests("GET", kInventoryPath), 2u) << "two loads, no check";
    EXPECT_EQ(h.pending_rows().size(), 1u);
}

TEST_F(PendingSyncTest, ImportFetchesAMissingCatalogueOffTheGuiThread) {
    // The delay keeps the catalogue request open long enough for the zero timer below to fire in
    // the middle of it.
    h.service.fake.add_fault(Fault::delayed("GET", "/api/market/exchange", 2s));
    InventoryPage& hidden = page();
    bool fired_while_fetching = false;
    QString count;  // set inside the wizard, which opens once the catalogue arrived
    // A zero timer fires only when the event loop turns. It records true if, at that moment, the
    // button is disabled and the wizard has not yet parsed anything, which shows the GUI thread
    // was not blocked by the fetch.
    QTimer::singleShot(
        0, [&] { fired_while_fetching = !hidden.import_button()->isEnabled() && count.isEmpty(); });
    test::answer_next_modal([&](QWidget* modal) {
        auto* wizard = qobject_cast<InventoryImportDialog*>(modal);
        ASSERT_NE(wizard, nullptr);
        test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
        count = QString::number(wizard->resolved().size());
        wizard->reject();
    });
    hidden.import_button()->click();
    // The count is filled in only after the wizard has parsed the paste, so this wait spans both
    // the fetch and the dialog.
    ASSERT_TRUE(test::wait_for([&] { return !count.isEmpty(); }));
    EXPECT_TRUE(fired_while_fetching);
    EXPECT_EQ(count, "8") << "names resolve through the fetched catalogue";
    EXPECT_TRUE(hidden.import_button()->isEnabled());
    EXPECT_EQ(h.requests("GET", "/api/market/exchange"), 1u);
}

TEST_F(PendingSyncTest, OnlyTheResultPagesCloseButtonReloadsThePage) {
    for (const bool close_button : {true, false}) {
        InventoryPage& shown = page(true);
        ASSERT_TRUE(h.wait_loaded());
        // Taken after the first load and compared relatively, because both rounds use the same
        // service and its request count keeps growing.
        const std::size_t loads = h.requests("GET", kInventoryPath);
        test::answer_next_modal([&](QWidget* modal) {
            auto* wizard = qobject_cast<InventoryImportDialog*>(modal);
            test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
            wizard->action_button()->click();
            // The upload finishes while the wizard is still open, so the wait runs inside the
            // modal answer. Both rounds therefore end after a successful import and differ only in
            // how the window is closed.
            ASSERT_TRUE(test::wait_for([&] { return wizard->page() == InventoryImportDialog::PAGE_RESULT; }));
            if (close_button) {
                wizard->close_button()->click();
            } else {
                wizard->close();
            }
        });
        shown.import_button()->click();
        if (close_button) {
            ASSERT_TRUE(h.wait_loaded());
            EXPECT_EQ(h.requests("GET", kInventoryPath), loads + 1);
            EXPECT_EQ(shown.enriched_items().size(), 9u) << "the page shows what was imported";
        } else {
            // Gives a queued reload the chance to run, so that the unchanged count means
            // something.
            QCoreApplication::processEvents();
            EXPECT_EQ(h.requests("GET", kInventoryPath), loads);
        }
        h.page->cleanup();
        h.page.reset();
    }
}

TEST_F(PendingSyncTest, AnEmptyServerInventoryTakesTheImportWithoutAsking) {
    empty_server();
    const int64_t id = h.save_pending_export();
    // Read now because the row is gone once the upload succeeds, and the request body is compared
    // with it below.
    const Json saved = h.pending_rows().at(0);
    // Both delays are added after empty_server(), whose own PUT would otherwise meet the second
    // one. They hold the check open so the timer below can look at it before the upload arrives.
    h.service.fake.add_fault(Fault::delayed("GET", kInventoryPath, 2s));
    h.service.fake.add_fault(Fault::delayed("PUT", kInventoryPath, 2s));
    page();
    bool fired_during_check = false;
    const std::size_t before = puts();
    h.sign_in();
    QTimer::singleShot(0, [&] { fired_during_check = h.page->pending_check_running() && puts() == before; });
    ASSERT_TRUE(test::wait_for([&] {
        // Against an empty inventory all nine rows count as added: added 9, total 9. write_json
        // builds the expected text, so key order and spacing need not be spelled out here.
        return h.log.contains(
            "[Vardant.Inventory] Synced offline import #1: " +
            write_json(Json{{"added", 9}, {"updated", 0}, {"removed", 0}, {"unchanged", 0}, {"total", 9}}));
    }));
    EXPECT_TRUE(fired_during_check);
    EXPECT_EQ(id, 1);
    const auto put = h.service.fake.requests_to("PUT", kInventoryPath);
    ASSERT_EQ(put.size(), 2u);  // the emptying one, then the pending one
    Json items = saved["items"];
    // Rows whose names did not resolve are uploaded too. JSON arrays compare in order, so the
    // resolved rows must come first and the unresolved ones after them.
    for (const Json& item : saved["unresolved"]) items.push_back(item);
    EXPECT_EQ(Json::parse(put[1].body), (Json{{"items", items}, {"sync", true}}));
    EXPECT_TRUE(h.pending_rows().empty());
    EXPECT_TRUE(h.dialogs.boxes().empty());
    // The check's fetch, then the reload after the upload.
    ASSERT_TRUE(test::wait_for([&] { return h.requests("GET", kInventoryPath) == 2; }));
}

TEST_F(PendingSyncTest, TheConflictDialogDecidesWhichInventoryWins) {
    struct Case {
        const char* button;  // nullptr: the window closed
        bool uploads;
        std::size_t left_pending;
    };
    // The upload replaces the server's seven rows: it comes last.
    const std::vector<Case> cases = {
        {"Cancel", false, 1}, {nullptr, false, 1}, {"Use Online", false, 0}, {"Use Offline", true, 0}};
    int round = 0;
    for (const Case& c : cases) {
        // A database of its own per case.
        h.database = std::make_unique<Database>(h.dir.path() / ("case" + std::to_string(++round) + ".db"),
                                                DatabaseOptions{{}, &h.clock});
        // The harness's plain pointer must follow the replacement. Assigning the new database
        // destroys the old one, which is why each round takes its page down before the next
        // begins.
        h.db = h.database.get();
        h.save_pending_export();
        page();
        const std::size_t before = puts();
        QStringList texts;
        QString title;
        test::answer_next_modal([&](QWidget* modal) {
            title = modal->windowTitle();
            // Copied while the dialog is open, since the expectations run after it has closed.
            texts = label_texts(modal);
            auto* dialog = qobject_cast<InventoryConflictDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (!c.button) {
                dialog->close();
            } else if (QString(c.button) == "Use Offline") {
                dialog->use_offline_button()->click();
            } else if (QString(c.button) == "Use Online") {
                dialog->use_online_button()->click();
            } else {
                dialog->cancel_button()->click();
            }
        });
        sign_in_and_check();
        const char* name = c.button ? c.button : "closed";
        EXPECT_EQ(title, "Inventory Conflict") << name;
        EXPECT_TRUE(texts.contains("9 items")) << name;
        EXPECT_TRUE(texts.contains("Saved 2024-03-05 10:20")) << name;
        EXPECT_TRUE(texts.contains("7 items")) << name;
        EXPECT_TRUE(texts.contains("Server Inventory")) << name;
        EXPECT_EQ(puts(), before + (c.uploads ? 1 : 0)) << name;
        EXPECT_EQ(h.pending_rows().size(), c.left_pending) << name;
        // The log is kept across the rounds. "Use Online" is the third case and writes the line
        // first, so the values are false, false, true and then still true in round 4, which itself
        // discards nothing.
        EXPECT_EQ(h.log.contains(
                      "[Vardant.Inventory] Discarded pending offline imports, keeping server inventory."),
                  round >= 3)
            << name;
        h.page->cleanup();
        h.page.reset();
    }
}

// The dialog's event loop lets the sign-in change underneath it: an answer
// given after a sign-out neither uploads nor discards the saved import, and a
// check under the next sign-in asks again.
TEST_F(PendingSyncTest, AnAnswerGivenAfterASignOutKeepsTheSavedImport) {
    for (const bool use_online : {true, false}) {
        const char* name = use_online ? "Use Online" : "Use Offline";
        h.database = std::make_unique<Database>(h.dir.path() / (std::string(name) + ".db"),
                                                DatabaseOptions{{}, &h.clock});
        h.db = h.database.get();
        h.save_pending_export();
        page();
        const std::size_t before = puts();
        test::answer_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<InventoryConflictDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The sign-out happens while the question is still on screen, so the click that
            // follows answers for a session that has ended.
            h.sign_out();
            (use_online ? dialog->use_online_button() : dialog->use_offline_button())->click();
        });
        sign_in_and_check();
        EXPECT_EQ(puts(), before) << name;
        EXPECT_EQ(h.pending_rows().size(), 1u) << name;
        // The flag must be cleared even when the answer is ignored. Left set, it would make the
        // next sign-in's check be skipped as already running.
        EXPECT_FALSE(h.page->pending_check_running()) << name;

        bool asked_again = false;
        test::answer_next_modal([&](QWidget* modal) {
            asked_again = qobject_cast<InventoryConflictDialog*>(modal) != nullptr;
            // Cancelling changes neither side, so the round ends with the import still saved.
            qobject_cast<InventoryConflictDialog*>(modal)->cancel_button()->click();
        });
        sign_in_and_check();
        EXPECT_TRUE(asked_again) << name;
        h.page->cleanup();
        h.page.reset();
    }
}

// An import saved after the check read the saved ones is not what the
// question showed: "Use Online" leaves it for the next check.
TEST_F(PendingSyncTest, UseOnlineDiscardsOnlyTheImportsTheQuestionWasAbout) {
    h.save_pending_export();
    page();
    test::answer_next_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<InventoryConflictDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Two rows are pending from here on, but the dialog was built from the first alone. One
        // discarded of two leaves the single row expected below.
        h.save_pending_export();
        dialog->use_online_button()->click();
    });
    sign_in_and_check();
    EXPECT_EQ(h.pending_rows().size(), 1u);
}

// A failed fetch must not pass for an empty inventory, which would send the import without asking.
// The question is put with the local side alone, and cancelling it keeps the row.
TEST_F(PendingSyncTest, AFailedFetchAsksWithoutTheServerCard) {
    h.save_pending_export();
    h.service.fake.add_fault(Fault::reply("GET", kInventoryPath, 500, {{"error", "down"}}));
    page();
    QStringList texts;
    test::answer_next_modal([&](QWidget* modal) {
        texts = label_texts(modal);
        qobject_cast<InventoryConflictDialog*>(modal)->cancel_button()->click();
    });
    sign_in_and_check();
    EXPECT_TRUE(texts.contains("Local Import"));
    EXPECT_FALSE(texts.contains("Server Inventory"));
    EXPECT_EQ(h.pending_rows().size(), 1u);
}

TEST_F(PendingSyncTest, TheNewestUploadMakesOlderSnapshotsStale) {
    empty_server();
    const int64_t older = h.save_pending_export();
    // Moves the clock to the following day, so the second snapshot is saved with a later time than
    // the first.
    h.clock.set_local(LocalDateTime{*ChatTime::parse("2024-03-06T08:00:00"), 0});
    const ImportParse small = process_items(Json::parse(R"([{"name": "Sample Rifle", "quantity": 3}])"),
                                            build_name_lookup(h.example.slims));
    const int64_t newer = h.database->save_pending_inventory_import(small.resolved, small.unresolved, 1);
    // The newest import is listed first, and it is the one expected in the upload below.
    ASSERT_EQ(h.pending_rows().at(0)["id"], newer);
    page();
    sign_in_and_check();
    const auto put = h.service.fake.requests_to("PUT", kInventoryPath);
    ASSERT_EQ(put.size(), 2u);
    EXPECT_EQ(Json::parse(put[1].body)["items"], small.resolved);
    EXPECT_TRUE(h.pending_rows().empty())
        << "the older #" << older << " is stale once #" << newer << " is uploaded";

    // With no rows left, another sign-in starts no check and the upload count stays at 2: the
    // emptying one and the newer snapshot.
    h.sign_in();
    ASSERT_TRUE(test::wait_for([&] { return h.requests("GET", kInventoryPath) >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.page->pending_check_running());
    EXPECT_EQ(puts(), 2u);
}

TEST_F(PendingSyncTest, AFailedUploadLeavesTheRowPending) {
    empty_server();
    h.save_pending_export();
    // Added after empty_server(), because that call sends a PUT to the same path and would run
    // into the fault itself.
    h.service.fake.add_fault(Fault::reply("PUT", kInventoryPath, 500, {{"error", "boom"}}));
    page();
    sign_in_and_check();
    EXPECT_TRUE(h.log.contains("[Vardant.Inventory] Sync of offline import #1 returned no result."));
    // The row is dropped only after a successful upload, so a failed one can be tried again by a
    // later check.
    EXPECT_EQ(h.pending_rows().size(), 1u);
}

TEST_F(PendingSyncTest, ACheckDuringARunningOneIsSkipped) {
    empty_server();
    h.save_pending_export();
    // Keeps the first check busy in its fetch while the second call is made.
    h.service.fake.add_fault(Fault::delayed("GET", kInventoryPath, 1s));
    InventoryPage& hidden = page();
    // Marks where the check's requests begin, leaving out what the setup sent.
    const std::size_t before = h.service.fake.requests().size();
    // Called directly, without a sign-in, so the two calls follow each other with no turn of the
    // event loop between them.
    hidden.check_pending_imports();
    EXPECT_TRUE(hidden.pending_check_running());
    hidden.check_pending_imports();
    ASSERT_TRUE(test::wait_for([&] { return check_done() && puts() == 2; }));
    // A second check that was not skipped would have sent a fetch of its own, giving 2 here.
    EXPECT_EQ(fetches_before_upload(before), 1u);
    EXPECT_TRUE(h.pending_rows().empty());
}

}  // namespace
}  // namespace vardant::ui
