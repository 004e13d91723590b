/*
 * Keeps a lookup set and an age queue holding the same fingerprints.
 */
#include "client/notifications/fingerprint_memory.h"

namespace vardant::notifications {

void FingerprintMemory::add(const std::string& fingerprint) {
    // A repeat keeps its place in the queue.
    if (!known_.insert(fingerprint).second) return;
    order_.push_back(fingerprint);
    while (order_.size() > capacity_) {
        known_.erase(order_.front());
        order_.pop_front();
    }
}

}  // namespace vardant::notifications
