#pragma once
// The settings page's dialogs, built on the tool's services.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

// The scan-region dialog with {"table": [-200, 71, 698, 316]} stored; the
// stored setting is put back afterwards.
QImage scan_roi_dialog_shot(ShotContext& context);
// The main window with the notification panel open, holding a server
// notification and a live stream raised by two rounds of polls.
QImage notification_center_shot(ShotContext& context);
// The panel's Rules tab holding two rules (not saved).
QImage notification_rules_shot(ShotContext& context);
// The rule editor on a rule with a player, a minimum and two types.
QImage rule_edit_dialog_shot(ShotContext& context);

}  // namespace vardant::tools
