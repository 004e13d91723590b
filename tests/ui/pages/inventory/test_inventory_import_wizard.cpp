// The import wizard on the fixture export: its errors, the online preview
// against the worked example and the upload, the offline save into a real
// database, and the help's link.
#include <gtest/gtest.h>

#include "client/ui/outside_text.h"
#include "tests/ui/pages/inventory/import_harness.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace vardant::ui {
namespace {

using fake::Fault;

// Drives the import wizard through its own widgets: text is pasted or a file is queued, Parse
// leads from the input page to the preview, and the action button uploads to the fake service or
// saves into the local database. The harness holds the service, database, queued file choices and
// link opener that a test's wizards share, so a fault added or a database closed there affects the
// wizards used after it. An upload ends later, so the tests wait before reading its outcome; a
// local save is read straight after the click.
class ImportWizardTest : public ::testing::Test {
protected:
    test::ImportHarness h;

    // The row must exist: QTableWidget::item gives null outside the table, so check a row_named
    // result that may be -1 first.
    static QString cell(const InventoryImportDialog& wizard, int row, int column) {
        return wizard.preview_table()->item(row, column)->text();
    }
    // The name alone is not enough, since "Sample Pistol (L)" is listed under both Arkadia and
    // Carried. Returns the first match, or -1.
    static int row_named(const InventoryImportDialog& wizard, const QString& name, const QString& container) {
        for (int row = 0; row < wizard.preview_table()->rowCount(); ++row) {
            if (cell(wizard, row, 1) == name && cell(wizard, row, 3) == container) return row;
        }
        return -1;
    }
    // Serves success and failure alike, because it looks at the upload and the button and not at
    // the page. False means the wait ran out.
    bool wait_result(const InventoryImportDialog& wizard) {
        return test::wait_for(
            [&] { return !wizard.upload_running() && wizard.action_button()->isEnabled(); });
    }
    // Binary mode keeps line ends and odd bytes as given. The unnamed stream closes at the end of
    // the statement, so the file is complete before the wizard opens it.
    void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(ImportWizardTest, ParseErrorsShowOnTheInputPageAndKeepTheText) {
    const auto wizard = h.make_wizard(true);
    // 30,001 elements is one more than the limit named in the expected error.
    std::string many = "[";
    // One element per line: a text box lays out one long line slowly.
    for (int i = 0; i < 30001; ++i) many += std::string(i ? ",\n" : "") + R"({"name": "A"})";
    std::string deep;
    // 1000 lines of 100 brackets open 100,000 levels and close none, so the depth limit of 64 has
    // to stop the parser long before the text runs out.
    for (int i = 0; i < 1000; ++i) deep += std::string(100, '[') + "\n";
    many += "]";
    // Every reading error has its text in the parse test; here, that each shows.
    const std::vector<std::pair<std::string, QString>> cases = {
        {"", "Please paste or load some data."},
        {R"({"items": 5})", "JSON must be an array or an object with an \"items\" array."},
        {many, "Too many items (30,001). Maximum 30,000."},
        {R"J([{"name": "Ammo (Vol. 2)"}, {"name": "Blueprints: All"}, "x", {"qty": 3}])J",
         "No valid items found after parsing."},
        {deep, "Could not parse input: nesting deeper than 64 levels"},
    };
    // One wizard takes the cases in turn, so each error has to replace the one before.
    for (const auto& [text, error] : cases) {
        test::ImportHarness::paste_and_parse(*wizard, text);
        EXPECT_EQ(wizard->input_error()->text(), error) << text.substr(0, 30);
        // isVisibleTo leaves out whether the wizard itself is on screen; it asks only whether the
        // label is hidden inside it.
        EXPECT_TRUE(wizard->input_error()->isVisibleTo(wizard.get()));
        EXPECT_EQ(wizard->page(), InventoryImportDialog::PAGE_INPUT);
        // The box counts UTF-16 units and the string counts bytes; the two agree because these
        // cases are plain ASCII.
        EXPECT_EQ(wizard->text_box()->toPlainText().size(), static_cast<qsizetype>(text.size()));
    }
    test::ImportHarness::paste_and_parse(*wizard, "nonsense");
    EXPECT_TRUE(wizard->input_error()->text().startsWith("Could not parse input: "));
}

TEST_F(ImportWizardTest, FilesAreReadWithinBoundsAsUtf8) {
    const auto wizard = h.make_wizard(true);
    wizard->file_button()->click();
    EXPECT_TRUE(wizard->text_box()->isHidden());
    const auto big = h.dir.path() / "big.tsv";
    write(big, "");
    // Grows the empty file to one byte over 64 MB without building that much text in memory.
    std::filesystem::resize_file(big, 64ull * 1024 * 1024 + 1);
    const auto latin1 = h.dir.path() / "latin1.tsv";
    // In UTF-8 the byte E4 opens a three-byte sequence, but an "s" follows it, so the file cannot
    // pass as UTF-8.
    write(latin1, "Name\tQty\tValue\nK\xe4se\t1\t2\n");
    const auto bom = h.dir.path() / "bom.tsv";
    write(bom, "\xEF\xBB\xBF" + test::ImportHarness::export_tsv());

    h.dialogs.queue(big);
    wizard->on_choose_file();
    EXPECT_EQ(wizard->input_error()->text(), "Failed to read file: file is larger than 64 MB");
    h.dialogs.queue(latin1);
    wizard->on_choose_file();
    EXPECT_EQ(wizard->input_error()->text(), "Failed to read file: not valid UTF-8 text");
    // Neither refused file has left any text behind.
    EXPECT_TRUE(wizard->text_box()->toPlainText().isEmpty());
    h.dialogs.queue(h.dir.path() / "missing.tsv");
    wizard->on_choose_file();
    EXPECT_TRUE(wizard->input_error()->text().startsWith("Failed to read file: "));

    h.dialogs.queue(bom);
    wizard->on_choose_file();
    EXPECT_EQ(wizard->file_label()->text(), QString::fromStdString(bom.string()));
    // Failed reads count too: big, latin1, missing and bom make four calls to the file dialog.
    ASSERT_EQ(h.dialogs.calls().size(), 4u);
    EXPECT_EQ(h.dialogs.calls()[0].title, "Open Inventory File");
    EXPECT_EQ(h.dialogs.calls()[0].filters, "Inventory Files (*.tsv *.json *.txt);;All Files (*)");
    // The text starts at the header itself, so the three-byte mark in front of it was dropped.
    EXPECT_TRUE(wizard->text_box()->toPlainText().startsWith("id\tName"));
    wizard->parse_button()->click();
    EXPECT_EQ(wizard->count_label()->text(), "9 items parsed");
}

TEST_F(ImportWizardTest, OnlinePreviewMarksTheDiffAndImportSendsEveryItem) {
    const auto wizard = h.make_wizard(true);
    test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
    ASSERT_EQ(wizard->page(), InventoryImportDialog::PAGE_PREVIEW);
    EXPECT_EQ(wizard->count_label()->text(), "9 items parsed");
    // 7 added, 1 updated and 1 unchanged make the 9 parsed items. The 5 removed are loaded items
    // that the export lacks, so they are not part of that sum.
    EXPECT_EQ(wizard->badge_texts(), QStringList({"+7 added", "~1 updated", "-5 removed", "1 unchanged"}));
    EXPECT_TRUE(wizard->offline_notice()->isHidden());
    const int rifle = row_named(*wizard, "Sample Rifle", "Calypso");
    ASSERT_GE(rifle, 0);
    EXPECT_EQ(cell(*wizard, rifle, 0), "Changed");
    EXPECT_EQ(cell(*wizard, rifle, 2), "1 → 2");
    const int pistol = row_named(*wizard, "Sample Pistol (L)", "Arkadia");
    EXPECT_EQ(cell(*wizard, pistol, 0), "Same");
    // The same name in another container is a new row, although the one in Arkadia is unchanged.
    EXPECT_EQ(cell(*wizard, row_named(*wizard, "Sample Pistol (L)", "Carried"), 0), "New");
    EXPECT_EQ(cell(*wizard, row_named(*wizard, "Hunting Bag", "Arkadia"), 2), "1");
    const int mystery = row_named(*wizard, "mystery thing", "Calypso");
    // The unresolved item still gets a row, the last of the nine, and is uploaded as items[8]
    // below.
    ASSERT_EQ(mystery, 8);
    EXPECT_EQ(wizard->preview_table()->item(mystery, 1)->foreground().color(), QColor(CLR_CHANGED));
    EXPECT_EQ(wizard->preview_table()->item(mystery, 1)->toolTip(),
              plain_tooltip(QStringLiteral("Unresolved — item not found in database")));
    EXPECT_EQ(wizard->unresolved_label()->text(), "1 unresolved items (not found in database)");
    EXPECT_EQ(wizard->action_button()->text(), "Import");

    // Back keeps the text; a new Parse gives the same preview.
    wizard->back_button()->click();
    EXPECT_EQ(wizard->page(), InventoryImportDialog::PAGE_INPUT);
    EXPECT_EQ(wizard->text_box()->toPlainText().toStdString(), test::ImportHarness::export_tsv());
    wizard->parse_button()->click();

    wizard->action_button()->click();
    // Read before the event loop runs again, so the reply cannot have changed the label yet.
    EXPECT_EQ(wizard->action_button()->text(), "Importing...");
    ASSERT_TRUE(test::wait_for([&] { return wizard->page() == InventoryImportDialog::PAGE_RESULT; }));
    // These counts come from the service's reply, not from the badges: 9 added and 7 removed,
    // where the preview said 7 and 5.
    EXPECT_EQ(wizard->result_label()->text(),
              "Import complete!\n\n9 items total\n+9 added   ~0 updated   -7 removed");
    const auto puts = h.service.fake.requests_to("PUT", "/api/users/inventory");
    ASSERT_EQ(puts.size(), 1u);
    const Json body = Json::parse(puts[0].body);
    // The upload is a full sync, so it carries the unchanged item as well and has 9 entries, not
    // just the 8 that differ.
    EXPECT_EQ(body["sync"], true);
    ASSERT_EQ(body["items"].size(), 9u);
    // The preview's marks travel with the items: index 3 is the one changed row, the rifle, with
    // its old quantity of 1.
    EXPECT_EQ(body["items"][3]["_status"], "changed");
    EXPECT_EQ(body["items"][3]["_old_qty"], 1);
    EXPECT_EQ(body["items"][8]["item_name"], "mystery thing");
    EXPECT_EQ(body["items"][8]["_status"], "new");
    wizard->close_button()->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(ImportWizardTest, UploadAnswersShowOnTheirPage) {
    struct Case {
        Fault fault;
        int page;
        QString text;
    };
    // The first reply leaves out the updated and removed counts, which then show as 0, and its
    // total of 1234 gets a thousands separator. The second is a server error, which keeps the
    // wizard on the preview.
    const std::vector<Case> cases = {
        {Fault::reply("PUT", "/api/users/inventory", 200, {{"added", 2}, {"total", 1234}}),
         InventoryImportDialog::PAGE_RESULT,
         "Import complete!\n\n1,234 items total\n+2 added   ~0 updated   -0 removed"},
        {Fault::reply("PUT", "/api/users/inventory", 500, {{"error", "boom"}}),
         InventoryImportDialog::PAGE_PREVIEW, "Import failed — server returned no data."},
    };
    for (const Case& c : cases) {
        // Added just before the upload it is meant for. The wizard after the loop reaches the
        // result page only if the error reply has been used up by then.
        h.service.fake.add_fault(c.fault);
        const auto wizard = h.make_wizard(true);
        test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
        wizard->action_button()->click();
        ASSERT_TRUE(wait_result(*wizard));
        EXPECT_EQ(wizard->page(), c.page);
        const QLabel* label =
            c.page == InventoryImportDialog::PAGE_RESULT ? wizard->result_label() : wizard->preview_error();
        EXPECT_EQ(label->text(), c.text);
        // The label returns from "Importing..." after either outcome.
        EXPECT_EQ(wizard->action_button()->text(), "Import");
    }
    // The window's close control on the result page rejects.
    const auto wizard = h.make_wizard(true);
    test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
    wizard->action_button()->click();
    ASSERT_TRUE(test::wait_for([&] { return wizard->page() == InventoryImportDialog::PAGE_RESULT; }));
    wizard->close();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
}

TEST_F(ImportWizardTest, OnlineWithoutLoadedItemsMarksEveryRowNew) {
    // The second argument leaves out the loaded items, so there is nothing to compare the export
    // with: no badges, and each row is New.
    const auto wizard = h.make_wizard(true, false);
    test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
    EXPECT_TRUE(wizard->badge_texts().isEmpty());
    EXPECT_TRUE(wizard->offline_notice()->isHidden());
    for (int row = 0; row < wizard->preview_table()->rowCount(); ++row)
        EXPECT_EQ(cell(*wizard, row, 0), "New");
    // With no old quantity the cell is a plain "2", where the full preview shows "1 → 2".
    EXPECT_EQ(cell(*wizard, row_named(*wizard, "Sample Rifle", "Calypso"), 2), "2");
    EXPECT_EQ(wizard->action_button()->text(), "Import");
}

TEST_F(ImportWizardTest, OfflineSavesOneRowLocally) {
    const auto wizard = h.make_wizard(false);
    test::ImportHarness::paste_and_parse(*wizard, test::ImportHarness::export_tsv());
    EXPECT_TRUE(wizard->badge_texts().isEmpty());
    EXPECT_EQ(wizard->offline_notice()->text(), "Offline import — will sync when you log in.");
    EXPECT_FALSE(wizard->offline_notice()->isHidden());
    EXPECT_EQ(wizard->action_button()->text(), "Save Locally");
    wizard->action_button()->click();
    // No wait is needed, as the save is finished when the click returns.
    EXPECT_EQ(wizard->page(), InventoryImportDialog::PAGE_RESULT);
    EXPECT_EQ(wizard->result_label()->text(),
              "Saved locally!\n\n9 items stored.\nWill sync when you log in.");
    const auto rows = h.pending_rows();
    // The whole import is one row: its nine items are split between the resolved and unresolved
    // columns, and raw_count holds their sum.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["raw_count"], 9);
    // An exact stamp can match only because the time is fixed for the test.
    EXPECT_EQ(rows[0]["imported_at"], "2024-03-05T10:20:00.250000");
    EXPECT_EQ(rows[0]["items"], wizard->resolved());
    EXPECT_EQ(rows[0]["unresolved"], wizard->unresolved());
    EXPECT_TRUE(h.service.fake.requests_to("PUT", "/api/users/inventory").empty());

    // Built by hand to pass a null client and a null database. The offline path must report the
    // lack of a database and leave the button ready for another try.
    const auto no_database = std::make_unique<InventoryImportDialog>(
        ImportDialogArgs{nullptr, {}, h.example.slims, nullptr, false, h.dialogs, &h.opener, nullptr});
    test::ImportHarness::paste_and_parse(*no_database, test::ImportHarness::export_tsv());
    no_database->action_button()->click();
    EXPECT_EQ(no_database->preview_error()->text(), "No local database available.");
    EXPECT_EQ(no_database->action_button()->text(), "Save Locally");
    EXPECT_TRUE(no_database->action_button()->isEnabled());

    // This has to come last, since the harness's database is shared and the rows above are read
    // from it.
    h.database->close();
    const auto closed = h.make_wizard(false);
    test::ImportHarness::paste_and_parse(*closed, test::ImportHarness::export_tsv());
    closed->action_button()->click();
    EXPECT_EQ(closed->preview_error()->text(), "Failed to save locally: database is closed");
    EXPECT_EQ(closed->page(), InventoryImportDialog::PAGE_PREVIEW);
    EXPECT_TRUE(closed->action_button()->isEnabled());
}

TEST_F(ImportWizardTest, HelpLinksTheAccountSiteThroughTheOpener) {
    const auto wizard = h.make_wizard(true);
    EXPECT_TRUE(wizard->help_box()->isHidden());
    wizard->help_toggle()->click();
    EXPECT_FALSE(wizard->help_box()->isHidden());
    EXPECT_EQ(wizard->help_toggle()->text(), "▼ How do I get my items?");
    const std::string url = game_account_inventory_url();
    EXPECT_TRUE(url.starts_with("https://") && url.ends_with("/account/inventory"));
    EXPECT_TRUE(wizard->help_box()->text().contains(QString::fromStdString(url.substr(8)) + "</a>"));
    // Emitting the signal takes the place of a click on the link; the harness's opener records the
    // address.
    emit wizard->help_box()->linkActivated(QString::fromStdString(url));
    EXPECT_EQ(h.opener.opened(), std::vector<std::string>{url});
    wizard->help_toggle()->click();
    EXPECT_TRUE(wizard->help_box()->isHidden());
    EXPECT_EQ(wizard->help_toggle()->text(), "▶ How do I get my items?");
}

}  // namespace
}  // namespace vardant::ui
