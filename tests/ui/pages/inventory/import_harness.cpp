/*
 * Sets up a temporary database and a fixed clock for import tests, then drives the wizard through
 * its text box and button or runs the same parsing steps directly to store a pending import.
 */
#include "tests/ui/pages/inventory/import_harness.h"

#include "client/api/exchange_catalogue.h"
#include "client/core/chat_time.h"
#include "client/ui/dialogs/inventory/inventory_import.h"
#include "tests/support/fixture_paths.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <nlohmann/json.hpp>

namespace vardant::test {

ImportHarness::ImportHarness() {
    clock.set_local(LocalDateTime{*ChatTime::parse("2024-03-05T10:20:00"), 250000});
    // The database keeps a pointer to the clock, which is set first.
    database = std::make_unique<Database>(dir.path() / "vardant.db", DatabaseOptions{{}, &clock});
    db = database.get();
    url_opener = &opener;
}

// The page must go here: members of this class, the database among them, are destroyed before
// those of the base.
ImportHarness::~ImportHarness() {
    if (page) page->cleanup();
    page.reset();
}

std::unique_ptr<ui::InventoryImportDialog> ImportHarness::make_wizard(bool online, bool with_items,
                                                                      Database* other) {
    // Offline, with_items has no effect. `other` replaces the harness's own database.
    auto wizard = std::make_unique<ui::InventoryImportDialog>(ui::ImportDialogArgs{
        online ? service.client : nullptr, online && with_items ? example.enriched : std::vector<Json>{},
        example.slims, other ? other : database.get(), online, dialogs, &opener, nullptr});
    wizard->show();
    return wizard;
}

void ImportHarness::paste_and_parse(ui::InventoryImportDialog& wizard, const std::string& text) {
    wizard.text_box()->setPlainText(QString::fromStdString(text));
    wizard.parse_button()->click();
}

std::string ImportHarness::export_tsv() { return read_file(fixture_path("inventory/import/export.tsv")); }

int64_t ImportHarness::save_pending_export() {
    const ui::ImportParse parse =
        ui::process_items(ui::read_import_input(export_tsv()).rows, ui::build_name_lookup(example.slims));
    // The last argument is the total, resolved and unresolved rows together.
    return database->save_pending_inventory_import(
        parse.resolved, parse.unresolved,
        static_cast<int64_t>(parse.resolved.size() + parse.unresolved.size()));
}

std::vector<Json> ImportHarness::pending_rows() { return database->get_pending_inventory_imports(); }

}  // namespace vardant::test
