#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::exchange {

inline log::Logger& exchange_store_log() { return log::get_logger("ExchangeStore"); }

}  // namespace vardant::exchange
