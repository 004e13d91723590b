#pragma once
// The global fingerprints seen lately, in the order first added; the oldest
// goes when the memory is full. Not thread-safe: the manager's lock guards it.
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

namespace vardant::notifications {

class FingerprintMemory {
public:
    explicit FingerprintMemory(size_t capacity) : capacity_(capacity) {}

    bool contains(const std::string& fingerprint) const { return known_.count(fingerprint) != 0; }
    // Adds a fingerprint not yet known, forgetting the earliest beyond the capacity.
    void add(const std::string& fingerprint);
    size_t size() const { return order_.size(); }

private:
    size_t capacity_;
    std::deque<std::string> order_;
    std::unordered_set<std::string> known_;
};

}  // namespace vardant::notifications
