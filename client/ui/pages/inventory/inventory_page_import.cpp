// The Import button's flow and the check for imports saved while offline.
#include "client/ui/pages/inventory/inventory_page.h"

namespace vardant::ui {

void InventoryPage::_on_import_clicked() {}

void InventoryPage::_check_pending_imports() {}

}  // namespace vardant::ui
