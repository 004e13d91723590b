#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::ui {

inline log::Logger& inventory_log() { return log::get_logger("Inventory"); }
// The import history dialog and its rows.
inline log::Logger& inventory_history_log() { return log::get_logger("InventoryHistory"); }

}  // namespace vardant::ui
