#pragma once
// The uploader's two first-in first-out queues and the occurrence memory,
// under one lock. Every change is one locked step, so overlapping flushes
// never send an item twice; nothing here calls out while holding the lock.
#include <cstddef>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/ingestion/occurrence_memory.h"
#include "client/ingestion/upload_kind.h"

namespace vardant::ingestion {

// A global about to be numbered: its item, identity and chat time.
struct NumberableGlobal {
    Json item;
    std::string identity;
    std::optional<ChatTime> time;  // nothing: a stored time that cannot be read
};

class UploadBuffers {
public:
    // Appends the global with its "occurrence"; returns the items pending.
    size_t add_global(NumberableGlobal global);
    size_t add_trade(Json item);
    // Empties both queues and the occurrence memory, then numbers and queues
    // the globals in order and queues the trades. Returns the items pending.
    size_t replace(std::vector<NumberableGlobal> globals, std::vector<Json> trades);

    std::vector<Json> take_all(UploadKind kind);
    // Ahead of the items that arrived meanwhile, in their order.
    void put_back(UploadKind kind, std::vector<Json> items);

    struct Copy {
        std::vector<Json> globals;
        std::vector<Json> trades;
    };
    Copy copy() const;
    size_t pending() const;
    void forget_occurrences_before(const ChatTime& limit);

private:
    std::deque<Json>& queue(UploadKind kind) { return kind == UploadKind::global ? globals_ : trades_; }
    void number_and_append(NumberableGlobal global);

    mutable std::mutex mutex_;
    std::deque<Json> globals_;
    std::deque<Json> trades_;
    OccurrenceMemory occurrences_;
};

}  // namespace vardant::ingestion
