#pragma once
#include <cstdint>
#include <string>

namespace vardant::updater {

// "1.5 KB": one decimal, dividing by 1024 while the size is 1024 or more,
// units B, KB, MB, GB and TB beyond.
std::string format_size(std::uint64_t size_bytes);

}  // namespace vardant::updater
