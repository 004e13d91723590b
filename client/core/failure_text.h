#pragma once
#include <string>

namespace vardant {

// The text of the exception being handled: what() or "unknown error". Call it
// from a catch block.
std::string current_failure_text();

}  // namespace vardant
