#pragma once
// What the wiki page shares with its worker threads: the last list of each
// leaf, the cell caches ready for a table, which leaves have a table, and the
// stop flag of the warm-up. One lock guards the maps and is held only while
// an entry is read or replaced, never during a fetch or a cache build.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "client/api/data_client.h"
#include "client/ui/widgets/fancy_cache.h"

namespace vardant::ui {

struct PrecomputedLeaf {
    api::SharedJson items;
    FancyCache cache;
    std::string built_on;  // the name of the thread that built the cache
};

class WikiDataCore {
public:
    api::SharedJson leaf_items(const std::string& title);
    // Stores the list; answers the one it replaced (null for none).
    api::SharedJson replace_leaf_items(const std::string& title, api::SharedJson items);
    std::optional<PrecomputedLeaf> precomputed(const std::string& title);
    void set_precomputed(const std::string& title, PrecomputedLeaf leaf);
    bool has_table(const std::string& title);
    void mark_table(const std::string& title);

    // Ends the warm-up: its wait wakes and no further fetch starts.
    void request_stop();
    bool stopping() const { return stop_.load(); }
    // Sleeps up to `interval`; false when a stop was requested.
    bool wait_for(std::chrono::milliseconds interval);
    // Warm-up passes completed so far.
    int warmup_passes() const { return passes_.load(); }
    void count_warmup_pass() { ++passes_; }

private:
    std::mutex mutex_;
    std::map<std::string, api::SharedJson> leaf_items_;
    std::map<std::string, PrecomputedLeaf> precomputed_;
    std::set<std::string> tables_;
    std::atomic<bool> stop_{false};
    std::atomic<int> passes_{0};
    std::condition_variable wake_;
};

}  // namespace vardant::ui
