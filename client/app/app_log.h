#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::app {

inline log::Logger& app_log() { return log::get_logger("App"); }

}  // namespace vardant::app
