/*
 * Scales a byte count to the largest fitting unit and prints it with one decimal.
 */
#include "client/updater/format_size.h"

#include "client/core/numbers.h"

namespace vardant::updater {

std::string format_size(std::uint64_t size_bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double size = static_cast<double>(size_bytes);
    size_t unit = 0;
    // 1536 is divided once, giving "1.5 KB"; the second condition stops at TB, however large the
    // number.
    while (size >= 1024.0 && unit + 1 < std::size(kUnits)) {
        size /= 1024.0;
        ++unit;
    }
    return format_fixed(size, 1) + " " + kUnits[unit];
}

}  // namespace vardant::updater
