#include "client/ingestion/occurrence_memory.h"

#include <algorithm>

#include "client/ingestion/ingestion_constants.h"

namespace vardant::ingestion {

OccurrenceMemory::Number OccurrenceMemory::number(const std::string& identity, const ChatTime& time) {
    // Times after the item's own count too: a re-buffer numbers stored rows
    // whose neighbours may come later in the table.
    const ChatTime window_start = time.plus_seconds(-OCCURRENCE_WINDOW.count());
    auto& times = times_[identity];
    std::erase_if(times, [&](const ChatTime& seen) { return seen <= window_start; });
    const int uncapped = static_cast<int>(times.size()) + 1;
    times.push_back(time);
    return {std::min(uncapped, MAX_OCCURRENCE), uncapped};
}

void OccurrenceMemory::forget_before(const ChatTime& limit) {
    std::erase_if(times_, [&](const auto& entry) {
        return std::all_of(entry.second.begin(), entry.second.end(),
                           [&](const ChatTime& seen) { return seen < limit; });
    });
}

}  // namespace vardant::ingestion
