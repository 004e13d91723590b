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

}  // namespace vardant::tools
