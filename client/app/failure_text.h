#pragma once
#include "client/core/failure_text.h"

namespace vardant::app {

using vardant::current_failure_text;

// The text a missing worker factory is reported with.
inline constexpr const char* NOT_AVAILABLE = "not available in this build";

}  // namespace vardant::app
