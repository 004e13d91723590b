#pragma once
// Decides for each loot line whether it is the mob's real loot or noise: an
// item the user never wants counted (the blacklists), or the product of the
// player's own refining that shows up as received items. Logs through
// "LootFilter".
//
// A failing data service never makes it exclude more: without the service
// only the blacklists exclude, without a mob's loot table every item counts
// as in the table, and without a recipe list nothing is a refining output.
//
// Threads: classify runs on the chat-log thread and on the GUI thread while
// the warm-up thread loads the refining products. Those are published whole,
// once; the mob loot cache has its own lock. The warm-up holds only shared
// state, never the filter, so the filter may go while it runs.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vardant {
class AppConfig;
}
namespace vardant::api {
class DataClient;
}

namespace vardant::hunt {

// The built-in blacklist, lower case.
inline constexpr std::array<std::string_view, 1> DEFAULT_BLACKLIST = {"universal ammo"};

struct LootClassification {
    bool is_blacklisted = false;
    bool is_refining_output = false;
    bool is_in_loot_table = true;
    bool should_count = true;
};

class LootFilter {
public:
    // The settings are read at every classification.
    explicit LootFilter(const AppConfig& config, std::shared_ptr<api::DataClient> data_client = nullptr);
    ~LootFilter();
    LootFilter(const LootFilter&) = delete;
    LootFilter& operator=(const LootFilter&) = delete;

    // Loads the refining products on the daemon thread "lootfilter-warmup".
    void warmup();

    // The built-in entries and the user's, lower case.
    std::set<std::string> global_blacklist() const;
    // The user's entries for the mob, lower case; empty without a mob name.
    std::set<std::string> mob_blacklist(std::optional<std::string_view> mob_name) const;

    LootClassification classify(std::string_view item_name,
                                std::optional<std::string_view> mob_name = std::nullopt);

    // Forgets one mob's cached loot table, or every mob's without a name.
    void invalidate_mob_cache(std::optional<std::string_view> mob_name = std::nullopt);

    struct State;

private:
    const AppConfig& config_;
    std::shared_ptr<State> state_;
};

}  // namespace vardant::hunt
