#pragma once
// Numbers identical globals seen within OCCURRENCE_WINDOW of each other, so
// that the service can tell a repeated global from one uploaded twice. Not
// thread-safe: the upload buffers guard it with their lock.
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/chat_time.h"

namespace vardant::ingestion {

class OccurrenceMemory {
public:
    struct Number {
        int occurrence = 1;  // 1 to MAX_OCCURRENCE
        int uncapped = 1;    // before the cap, for the overflow log line
    };

    // Numbers a global of this identity at `time` and remembers the time.
    Number number(const std::string& identity, const ChatTime& time);
    // Forgets every identity all of whose times lie before `limit`.
    void forget_before(const ChatTime& limit);
    void clear() { times_.clear(); }
    size_t size() const { return times_.size(); }

private:
    std::unordered_map<std::string, std::vector<ChatTime>> times_;
};

}  // namespace vardant::ingestion
