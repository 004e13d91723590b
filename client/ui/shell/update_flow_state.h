#pragma once
// What the main window keeps of the self-update during a run: the pending
// announcement, the last download record of each kind (replayed into a newly
// opened dialog), and whether the user asked to update. Reset by nothing: a
// run sees one update at most. GUI thread only.
#include <QPointer>
#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

#include "client/ui/dialogs/update_dialog.h"
#include "client/updater/update_events.h"

namespace vardant::ui {

// The most recent download record, by order of arrival.
using DownloadRecord =
    std::variant<std::monostate, updater::UpdateProgress, updater::UpdateReady, updater::UpdateError>;

struct UpdateFlowState {
    std::optional<updater::UpdateAvailable> pending_update;
    DownloadRecord last_download;
    bool user_wants_update = false;
    QPointer<UpdateDialog> dialog;
};

// The reminder time of `text` when it is of the stored shape
// "YYYY-MM-DDTHH:MM:SS[.f{1,6}](Z|±HH:MM)" and a valid time; nothing otherwise.
std::optional<std::chrono::sys_time<std::chrono::microseconds>> read_remind_at(std::string_view text);

}  // namespace vardant::ui
