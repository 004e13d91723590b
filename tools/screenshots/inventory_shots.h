#pragma once
// The inventory page's views and dialogs, on the inventory fixtures
// (--fixtures tests/fixtures/inventory/service).
#include <QImage>

namespace vardant::tools {

struct ShotContext;

// The main window on the inventory page in its tree view.
QImage inventory_tree_shot(ShotContext& context);
// The item dialog of "Sample Pistol (L)".
QImage inventory_item_dialog_shot(ShotContext& context);
// The markup editor of "Sample Rifle" with "+1.5" typed.
QImage inventory_markup_editor_shot(ShotContext& context);
// The import history with its chart, the first 20 imports and import 1045 open.
QImage inventory_history_shot(ShotContext& context);

// The import wizard on the inventory page's records and catalogue, with the
// fixture export (tests/fixtures/inventory/import/export.tsv).
enum class ImportWizardView { input, help, preview, preview_offline, result };
QImage import_wizard_shot(ShotContext& context, ImportWizardView view);
// The conflict of 9 local items saved 2024-03-05 10:20 with 7 on the server.
QImage inventory_conflict_shot(ShotContext& context);

}  // namespace vardant::tools
