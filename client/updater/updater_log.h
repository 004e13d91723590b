#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::updater {

inline log::Logger& updater_log() { return log::get_logger("Updater"); }

}  // namespace vardant::updater
