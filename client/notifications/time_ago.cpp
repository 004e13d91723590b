/*
 * Turns the gap between two local times into a short label, using the largest whole unit up to
 * days.
 */
#include "client/notifications/time_ago.h"

#include <cstdint>

namespace vardant::notifications {

std::string time_ago(const LocalDateTime& then, const LocalDateTime& now) {
    // Whole seconds, truncated toward zero, fractions included.
    const int64_t micros = (now.time - then.time) * 1'000'000 + (now.microseconds - then.microseconds);
    const int64_t seconds = micros / 1'000'000;
    // Negative gaps land here too.
    if (seconds < 60) return "just now";
    const int64_t minutes = seconds / 60;
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    const int64_t hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + "h ago";
    // Rounded down, with no larger unit: 49 hours give "2d ago".
    return std::to_string(hours / 24) + "d ago";
}

}  // namespace vardant::notifications
