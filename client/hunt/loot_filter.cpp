/*
 * Decides whether a looted item should count, by comparing lower-cased names. The blacklists are
 * checked first, then the set of refining products, then the loot table of the mob, which can
 * overrule the refining set. The refining set is loaded once and kept, while loot tables are
 * fetched when first needed and stay cached until invalidated. Sets are shared as pointers to
 * const, so a caller can go on reading one after the locks are released.
 */
#include "client/hunt/loot_filter.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <map>
#include <mutex>
#include <unordered_set>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/core/unicode_text.h"

namespace vardant::hunt {

namespace {

using NameSet = std::unordered_set<std::string>;

log::Logger& loot_filter_log() { return log::get_logger("LootFilter"); }

// The lower-cased "Name" of `record[key]` when it is a record with a non-empty name.
std::optional<std::string> name_in(const Json& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    const auto member = row.find(key);
    if (member == row.end() || !member->is_object()) return std::nullopt;
    const auto name = member->find("Name");
    if (name == member->end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return lower_text(name->get_ref<const std::string&>());
}

}  // namespace

struct LootFilter::State {
    std::shared_ptr<api::DataClient> client;

    // Held while the products load, so that one load serves every caller.
    std::mutex load_mutex;
    std::mutex refining_mutex;
    std::shared_ptr<const NameSet> refining;

    std::mutex cache_mutex;
    std::map<std::string, std::shared_ptr<const NameSet>> mob_loot;

    std::shared_ptr<const NameSet> published_refining() {
        std::lock_guard lock(refining_mutex);
        return refining;
    }

    // The set is checked again under load_mutex because another caller may have published it
    // during the wait. A result is published even without a client or after a failure, as an empty
    // set, and later calls return it without a new request. load_mutex is taken before
    // refining_mutex, an order to keep.
    std::shared_ptr<const NameSet> refining_products() {
        if (auto set = published_refining()) return set;
        std::lock_guard load(load_mutex);
        if (auto set = published_refining()) return set;
        auto loaded = std::make_shared<NameSet>();
        if (client) {
            try {
                const auto recipes = client->get_refining_recipes();
                if (recipes && recipes->is_array()) {
                    for (const auto& recipe : *recipes) {
                        if (auto name = name_in(recipe, "Product")) loaded->insert(std::move(*name));
                    }
                }
                loot_filter_log().info("Loaded {} refining products", loaded->size());
            } catch (const std::exception& error) {
                loot_filter_log().error("Failed to load refining products: {}", error.what());
                // Drops names gathered before the failure, so that half a list is not published.
                loaded->clear();
            }
        }
        std::lock_guard lock(refining_mutex);
        refining = std::move(loaded);
        return refining;
    }

    // Null means that no table is known, which is not the same as a table without the item. Failed
    // requests and empty replies are not cached, so the next call asks again. A reply whose rows
    // hold no usable name is cached as an empty table.
    std::shared_ptr<const NameSet> loot_table(std::string_view mob_name) {
        if (mob_name.empty() || mob_name == "Unknown") return nullptr;
        const std::string key = lower_text(mob_name);
        {
            // The lock ends with this block, so a slow request does not hold up lookups for other
            // mobs. Two callers may then fetch the same table, and the later one replaces the
            // earlier.
            std::lock_guard lock(cache_mutex);
            if (auto found = mob_loot.find(key); found != mob_loot.end()) return found->second;
        }
        if (!client) return nullptr;
        try {
            const auto rows = client->get_mob_loots(mob_name);
            if (!rows || !rows->is_array() || rows->empty()) return nullptr;
            auto table = std::make_shared<NameSet>();
            for (const auto& row : *rows) {
                if (auto name = name_in(row, "Item")) table->insert(std::move(*name));
            }
            loot_filter_log().info("Loaded {} loot entries for mob '{}'", table->size(), mob_name);
            std::lock_guard lock(cache_mutex);
            mob_loot[key] = table;
            return table;
        } catch (const std::exception& error) {
            loot_filter_log().error("Failed to load loot table for '{}': {}", mob_name, error.what());
            return nullptr;
        }
    }
};

LootFilter::LootFilter(const AppConfig& config, std::shared_ptr<api::DataClient> data_client)
    : config_(config), state_(std::make_shared<State>()) {
    state_->client = std::move(data_client);
}

LootFilter::~LootFilter() = default;

// The thread holds its own reference to the state, which therefore outlives the filter if the load
// is still running.
void LootFilter::warmup() {
    start_thread(
        "lootfilter-warmup", [state = state_] { state->refining_products(); }, true);
}

// Built anew on each call, so a changed configuration applies from the next classification on.
std::set<std::string> LootFilter::global_blacklist() const {
    std::set<std::string> names(DEFAULT_BLACKLIST.begin(), DEFAULT_BLACKLIST.end());
    for (const auto& entry : config_.loot_blacklist()) names.insert(lower_text(entry));
    return names;
}

std::set<std::string> LootFilter::mob_blacklist(std::optional<std::string_view> mob_name) const {
    std::set<std::string> names;
    if (!mob_name || mob_name->empty()) return names;
    const Json per_mob = config_.loot_blacklist_per_mob();
    if (!per_mob.is_object()) return names;
    // The mob's name is lower-cased for the lookup but the configured keys are not, so only
    // lower-case keys match.
    const auto entries = per_mob.find(lower_text(*mob_name));
    if (entries == per_mob.end() || !entries->is_array()) return names;
    for (const auto& entry : *entries) {
        if (entry.is_string()) names.insert(lower_text(entry.get_ref<const std::string&>()));
    }
    return names;
}

LootClassification LootFilter::classify(std::string_view item_name,
                                        std::optional<std::string_view> mob_name) {
    const std::string item = lower_text(item_name);
    // A blacklisted item is settled here, before the refining list or a loot table has to be
    // loaded.
    if (global_blacklist().count(item) || mob_blacklist(mob_name).count(item)) {
        return LootClassification{true, false, true, false};
    }
    LootClassification result;
    result.is_refining_output = state_->refining_products()->count(item) > 0;
    if (mob_name) {
        if (const auto table = state_->loot_table(*mob_name)) {
            result.is_in_loot_table = table->count(item) > 0;
            // A refining product the mob's own table lists is its drop.
            if (result.is_in_loot_table) result.is_refining_output = false;
        }
    }
    // Only the refining flag decides. A refining product missing from the mob's table does not
    // count, and one the table lists does. An ordinary item counts even when the table lacks it.
    result.should_count = !result.is_refining_output;
    return result;
}

// Without a name every cached table is dropped, with one only that mob's; the refining set stays
// either way.
void LootFilter::invalidate_mob_cache(std::optional<std::string_view> mob_name) {
    std::lock_guard lock(state_->cache_mutex);
    if (mob_name) {
        state_->mob_loot.erase(lower_text(*mob_name));
    } else {
        state_->mob_loot.clear();
    }
}

}  // namespace vardant::hunt
