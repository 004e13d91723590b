#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::ui {

inline log::Logger& main_window_log() { return log::get_logger("MainWindow"); }

}  // namespace vardant::ui
