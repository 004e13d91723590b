#pragma once
// This process's memory as the kernel counts it, for benchmarks that report
// what a step holds and its high mark. Linux only, as the benchmarks are.
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vardant::bench {

// The resident size from /proc/self/statm, in MiB.
inline double resident_mib() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A "Vm…" line of /proc/self/status in MiB; 0 where there is none.
inline double status_mib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    double kib = 0;
    while (status >> name) {
        if (name == key + ":" && status >> kib) return kib / 1024.0;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// What the C library's heap has handed out and not had back, in MiB: the
// memory a step holds, apart from freed pages the heap keeps and from when
// other threads' frees reach the resident size.
inline double heap_in_use_mib() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Lets VmHWM start again from the present resident size; false where the
// kernel does not allow it (the peak then covers the whole run).
inline bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace vardant::bench
