#pragma once
#include <string>

namespace vardant::app {

// The text of the exception being handled: what() or "unknown error". Call it
// from a catch block.
std::string current_failure_text();

// The text a missing worker factory is reported with.
inline constexpr const char* NOT_AVAILABLE = "not available in this build";

}  // namespace vardant::app
