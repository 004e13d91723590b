#include "tools/screenshots/settings_shots.h"

#include "client/core/config.h"
#include "client/ui/dialogs/scan_roi_dialog.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

#include <nlohmann/json.hpp>

namespace vardant::tools {

QImage scan_roi_dialog_shot(ShotContext& context) {
    AppConfig& config = context.shell.config();
    const Json stored = config.scan_roi_overrides();
    config.set_scan_roi_overrides(Json::parse(R"({"table": [-200, 71, 698, 316]})"));
    ui::ScanRoiDialog dialog(ui::ScanRoiDialogArgs{context.shell.services(), context.shell.config_path()});
    config.set_scan_roi_overrides(stored);
    dialog.adjustSize();
    dialog.show();
    context.wait_until_quiet();
    return dialog.grab().toImage();
}

}  // namespace vardant::tools
