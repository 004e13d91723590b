#pragma once
// What a loot item is worth on the market: the first source of the chain
// custom markup (the local store), the signed-in user's inventory markup, the
// exchange's weighted average, a default of 100 % or +0 PED. Whether a markup
// is a percentage or an added amount is the item-type script's answer.
// Logs through "MarkupResolver".
//
// Threads: the refreshes run on a background thread while resolutions run on
// the GUI thread. The caches are one immutable set; a refresh builds a new
// one and swaps the pointer, and a resolution copies the pointer first, so it
// never sees half of a refresh.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/hunt/hunt_statistics.h"
#include "client/loadout/script_engine.h"

namespace vardant {
class Clock;
class Database;
}  // namespace vardant
namespace vardant::api {
class DataClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::hunt {

class ItemTypeChecker;

struct MarkupResult {
    // A percentage (100 = TT value) or an amount in PED.
    double markup_value = 100.0;
    std::string markup_type = "percentage";  // or "absolute"
    std::string source = "default";          // "custom", "inventory", "market" or "default"

    // An absolute amount is added once to the value given, whatever quantity it covers.
    double compute(double tt_value) const;
};

// What the resolver keeps of one exchange catalogue item.
struct ExchangeItemData {
    int64_t item_id = 0;
    std::string name;
    std::string item_type;
    std::optional<std::string> sub_type;
    double value = 0;
    std::optional<double> wap;
    std::optional<double> median;
    std::optional<double> p10;

    // From the slim exchange record ("i", "n", "t", "st", "v", "w", "m", "p").
    static ExchangeItemData from_json(const Json& item);
};

struct MarkupResolverOptions {
    // Nothing: "common/itemTypes.js" beside the package folder.
    std::optional<std::filesystem::path> script_path;
    loadout::ScriptEngineOptions engine_options;
    // Null: the machine's clock.
    const Clock* clock = nullptr;
};

// "itemTypes.js" in the folder "common" beside the package folder.
std::filesystem::path default_item_types_script();

class MarkupResolver : public MarkupValuer {
public:
    MarkupResolver(Database& db, std::shared_ptr<api::VardantClient> vardant_client = nullptr,
                   std::shared_ptr<api::DataClient> data_client = nullptr,
                   MarkupResolverOptions options = {});
    ~MarkupResolver() override;
    MarkupResolver(const MarkupResolver&) = delete;
    MarkupResolver& operator=(const MarkupResolver&) = delete;

    MarkupResult resolve(const std::string& item_name);
    MuValue compute_mu_value(const std::string& item_name, double tt_value) override;

    bool refresh_exchange_cache();
    bool refresh_inventory_markups();

    // A percentage below 100 is stored as 100, an amount below 0 as 0.
    void set_custom_markup(const std::string& item_name, double markup_value,
                           const std::string& markup_type = "percentage");
    void remove_custom_markup(const std::string& item_name);
    std::vector<Json> get_all_custom_markups();

    // Whether the inventory markups were ever loaded (tests).
    bool has_inventory_markups() const;

private:
    struct Caches {
        // Keyed by lower-cased name; absent until the first successful refresh.
        std::optional<std::map<std::string, ExchangeItemData>> exchange;
        std::map<std::string, std::string> item_types;
        std::map<std::string, std::optional<std::string>> sub_types;
        std::optional<std::map<int64_t, std::string>> id_to_name;
        std::optional<std::map<std::string, double>> inventory;
    };

    std::shared_ptr<const Caches> caches() const;
    void publish(std::shared_ptr<const Caches> caches);
    ItemTypeChecker* checker();
    std::string ask_type(const std::string& type, const std::string& name,
                         const std::optional<std::string>& sub_type);
    std::string type_by_name(const Caches& caches, const std::string& item_name, const std::string& key);
    bool refresh_exchange_locked();

    Database& db_;
    std::shared_ptr<api::VardantClient> vardant_client_;
    std::shared_ptr<api::DataClient> data_client_;
    MarkupResolverOptions options_;
    const Clock& clock_;

    mutable std::mutex caches_mutex_;
    std::shared_ptr<const Caches> caches_;
    // One refresh at a time, so two never build on the same old set.
    std::mutex refresh_mutex_;

    std::mutex checker_mutex_;
    bool checker_tried_ = false;
    std::unique_ptr<ItemTypeChecker> checker_;
};

}  // namespace vardant::hunt
