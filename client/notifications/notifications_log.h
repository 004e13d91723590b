#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::notifications {

inline log::Logger& notifications_log() { return log::get_logger("Notifications"); }

}  // namespace vardant::notifications
