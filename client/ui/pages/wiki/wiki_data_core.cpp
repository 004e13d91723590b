/*
 * Guards the lists and cell caches that the wiki page and its workers exchange. Readers get shared
 * pointers or copies, so they go on working after the lock is gone.
 */
#include "client/ui/pages/wiki/wiki_data_core.h"

#include <utility>

#include "client/core/release_elsewhere.h"

namespace vardant::ui {

api::SharedJson WikiDataCore::leaf_items(const std::string& title) {
    std::lock_guard lock(mutex_);
    const auto it = leaf_items_.find(title);
    return it == leaf_items_.end() ? nullptr : it->second;
}

// The swap leaves the old list in the parameter, so the caller decides where its last reference is
// dropped.
api::SharedJson WikiDataCore::replace_leaf_items(const std::string& title, api::SharedJson items) {
    std::lock_guard lock(mutex_);
    api::SharedJson& slot = leaf_items_[title];
    std::swap(slot, items);
    return items;
}

std::optional<PrecomputedLeaf> WikiDataCore::precomputed(const std::string& title) {
    std::lock_guard lock(mutex_);
    const auto it = precomputed_.find(title);
    if (it == precomputed_.end()) return std::nullopt;
    return it->second;
}

// The old entry is moved out under the lock and released after it, so other threads don't wait
// while a large list is freed.
void WikiDataCore::set_precomputed(const std::string& title, PrecomputedLeaf leaf) {
    PrecomputedLeaf replaced;
    {
        std::lock_guard lock(mutex_);
        replaced = std::exchange(precomputed_[title], std::move(leaf));
    }
    // It may hold the last copies of a large list and its cache.
    release_elsewhere(std::move(replaced.items));
    release_elsewhere(std::move(replaced.cache.rows));
}

bool WikiDataCore::has_table(const std::string& title) {
    std::lock_guard lock(mutex_);
    return tables_.count(title) > 0;
}

void WikiDataCore::mark_table(const std::string& title) {
    std::lock_guard lock(mutex_);
    tables_.insert(title);
}

void WikiDataCore::request_stop() {
    {
        // Set under the lock so that a waiter between its test and its sleep cannot miss the
        // wake-up.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

bool WikiDataCore::wait_for(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    // A stop requested before the call ends the wait at once.
    return !wake_.wait_for(lock, interval, [this] { return stop_.load(); });
}

}  // namespace vardant::ui
