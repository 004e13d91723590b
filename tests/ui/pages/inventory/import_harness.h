#pragma once
// The import's tests: the page harness with a real database on a temporary
// file, the local clock at 2024-03-05 10:20:00.25, the worked example's
// records and catalogue, and the fixture export.
#include "client/core/database/database.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/dialogs/inventory/inventory_import_dialog.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/inventory/page_harness.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <memory>
#include <string>

namespace vardant::test {

class ImportHarness : public PageHarness {
public:
    ImportHarness();
    ~ImportHarness();

    // A wizard on the worked example: online with the page's records and the
    // client, or offline with neither.
    std::unique_ptr<ui::InventoryImportDialog> make_wizard(bool online, bool with_items = true,
                                                           Database* database = nullptr);
    // Pastes `text` and presses Parse.
    static void paste_and_parse(ui::InventoryImportDialog& wizard, const std::string& text);
    // tests/fixtures/inventory/import/export.tsv
    static std::string export_tsv();
    // Saves the parsed fixture export as a pending offline import; its id.
    int64_t save_pending_export();
    std::vector<Json> pending_rows();

    TempDir dir{"vardant-import"};
    std::unique_ptr<Database> database;
    platform::RecordingUrlOpener opener;
    WorkedExample example = worked_example();
};

}  // namespace vardant::test
