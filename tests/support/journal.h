#pragma once
// What the fakes of a test did, as short text entries in one shared order.
#include <mutex>
#include <string>
#include <vector>

namespace vardant::test {

// Entries such as "watcher.start", in the order they happened; thread-safe.
class Journal {
public:
    void add(std::string entry);
    std::vector<std::string> entries() const;
    bool contains(const std::string& entry) const;
    // Entries that end with `suffix` (e.g. ".stop"), in order.
    std::vector<std::string> ending_with(const std::string& suffix) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

}  // namespace vardant::test
