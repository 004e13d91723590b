#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::auth {

inline log::Logger& auth_log() { return log::get_logger("Auth"); }

}  // namespace vardant::auth
