#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::chat {

inline log::Logger& watcher_log() { return log::get_logger("Watcher"); }

}  // namespace vardant::chat
