#pragma once
// The updater's fixed waits, time-outs and limits.
#include <chrono>
#include <cstddef>

namespace vardant::updater {

inline constexpr std::chrono::milliseconds _INITIAL_DELAY{5'000};
inline constexpr std::chrono::milliseconds _CHECK_INTERVAL{3'600'000};
inline constexpr std::chrono::milliseconds _RETRY_INTERVAL{300'000};
inline constexpr std::chrono::milliseconds _MANIFEST_TIMEOUT{15'000};
inline constexpr std::chrono::milliseconds _DOWNLOAD_TIMEOUT{60'000};
inline constexpr std::size_t _CHUNK_SIZE = 65536;
inline constexpr int _MAX_CONSECUTIVE_FAILURES = 3;

// The waits and time-outs as the checker uses them; tests shorten them.
struct UpdateTiming {
    std::chrono::milliseconds initial_delay = _INITIAL_DELAY;
    std::chrono::milliseconds check_interval = _CHECK_INTERVAL;
    std::chrono::milliseconds retry_interval = _RETRY_INTERVAL;
    std::chrono::milliseconds manifest_timeout = _MANIFEST_TIMEOUT;
    std::chrono::milliseconds download_timeout = _DOWNLOAD_TIMEOUT;
};

}  // namespace vardant::updater
