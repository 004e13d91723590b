#pragma once
// The loggers of components whose code is spread over several files.
#include <string>

#include "client/core/logger.h"

namespace vardant::hunt {

inline log::Logger& hunt_log() { return log::get_logger("Hunt"); }
// An id as log lines show it: its first eight characters.
inline std::string short_id(const std::string& id) { return id.substr(0, 8); }

}  // namespace vardant::hunt
