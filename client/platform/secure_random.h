#pragma once
// Bytes from the system's cryptographically secure random source.
#include <string>

namespace vardant::platform {

// Throws std::system_error when the source cannot be read.
std::string secure_random_bytes(size_t count);

}  // namespace vardant::platform
