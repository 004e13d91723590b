#pragma once
// This process's memory as the kernel counts it, for records and benchmarks
// (Linux: /proc/self).
#include <fstream>
#include <string>
#include <string_view>

namespace vardant::bench {

// A "Vm…" line of this process's status in KiB ("VmRSS", "VmHWM"); 0 where there is none.
inline long status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
            line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

inline double status_mib(std::string_view field) { return static_cast<double>(status_kib(field)) / 1024.0; }

// Lets VmHWM start again from the present resident size; false where the
// kernel does not allow it (the peak then covers the whole run).
inline bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace vardant::bench
