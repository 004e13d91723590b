#pragma once
// The updater's fixed waits, time-outs and limits.
#include <chrono>
#include <cstddef>

namespace vardant::updater {

inline constexpr std::chrono::milliseconds INITIAL_DELAY{5'000};
inline constexpr std::chrono::milliseconds CHECK_INTERVAL{3'600'000};
inline constexpr std::chrono::milliseconds RETRY_INTERVAL{300'000};
inline constexpr std::chrono::milliseconds MANIFEST_TIMEOUT{15'000};
inline constexpr std::chrono::milliseconds DOWNLOAD_TIMEOUT{60'000};
inline constexpr std::size_t CHUNK_SIZE = 65536;
inline constexpr int MAX_CONSECUTIVE_FAILURES = 3;

// The waits and time-outs as the checker uses them; tests shorten them.
struct UpdateTiming {
    std::chrono::milliseconds initial_delay = INITIAL_DELAY;
    std::chrono::milliseconds check_interval = CHECK_INTERVAL;
    std::chrono::milliseconds retry_interval = RETRY_INTERVAL;
    std::chrono::milliseconds manifest_timeout = MANIFEST_TIMEOUT;
    std::chrono::milliseconds download_timeout = DOWNLOAD_TIMEOUT;
};

}  // namespace vardant::updater
