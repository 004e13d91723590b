/*
 * Keeps the entries in a vector behind one mutex, so fakes on several threads can add while a test
 * reads. Readers get copies, which later additions do not change.
 */
#include "tests/support/journal.h"

#include <algorithm>

namespace vardant::test {

void Journal::add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> Journal::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool Journal::contains(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

std::vector<std::string> Journal::ending_with(const std::string& suffix) const {
    std::vector<std::string> found;
    // Works on a copy from entries(); holding the mutex here as well would deadlock, as it is not
    // recursive.
    for (const auto& entry : entries()) {
        if (entry.ends_with(suffix)) found.push_back(entry);
    }
    return found;
}

}  // namespace vardant::test
