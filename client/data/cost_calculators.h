#pragma once
// The state behind the tier and construction cost calculators, shared by the
// wiki's item views and the item detail card so both count and store alike:
// which tier is selected, where markups come from, which sources are ready,
// what the user changed since the calculator opened, and the costs and sums
// that follow. The widgets keep only their look and their threads.
//
// Not thread-safe: one calculator belongs to its widget's thread; workers
// hand their results to it through that thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/core/json.h"
#include "client/data/blueprint_costs.h"
#include "client/data/markup_stores.h"
#include "client/data/wiki_tiers.h"

namespace vardant::api {
class VardantClient;
}

namespace vardant::data {

class TierCalculator {
public:
    // The recorded tiers plus estimates; the lowest known tier is selected.
    TierCalculator(const Json& tiers_data, std::string family);

    const std::string& family() const { return family_; }
    bool has_tier(int tier) const { return tiers_.contains(tier); }
    // An estimated tier rather than a recorded one; false without a record.
    bool estimated(int tier) const;
    int selected() const { return selected_; }
    // The selected tier's rows; empty without a record or materials.
    const std::vector<TierRow>& rows() const { return rows_; }

    // Selects a tier that has a record; false (and nothing changes) otherwise.
    bool select(int tier);

    MarkupSource source() const { return sources_.source; }
    // Until the store arrives nothing may be chosen or edited.
    bool store_loaded() const { return store_loaded_; }
    void begin_store_load() { store_loaded_ = false; }
    // The stored source and markups; cells changed here before it came stay.
    void load_store(const Json& document);

    bool source_available(MarkupSource source) const;
    // Only the user's own markups are edited, and only once the store is read.
    bool editable() const { return store_loaded_ && sources_.source == MarkupSource::custom; }
    // False when it is the current source or not available.
    bool choose_source(MarkupSource source);
    // A custom markup of the selected tier's row; false while not editable.
    bool set_markup(int row, double value);

    // Each returns whether the costs shown change.
    bool take_market(MarkupSources fetched);
    bool take_inventory(MarkupSources fetched);

    // The markup a row of the selected tier shows.
    double markup(int row) const;
    std::vector<RowCost> row_costs() const;
    // Every known tier from the lowest up to the selected one.
    CostSums cumulative() const;

    // What changed since the last call, for a save.
    TierStoreChanges take_changes();

private:
    const TierMarkups* stored_for(int tier) const;

    std::string family_;
    std::map<int, Json> tiers_;
    MarkupSources sources_;
    CustomMarkups custom_;
    std::map<std::pair<int, int>, double> changed_;
    int selected_ = 1;
    bool store_loaded_ = true;
    bool market_ready_ = false;
    bool inventory_ready_ = false;
    std::vector<TierRow> rows_;
};

// Whether the markup stores are the account's: then reading and saving them
// block on the web service and belong on a worker.
bool stores_on_account(const std::shared_ptr<api::VardantClient>& client);

// Starts the workers "tier-market" and "tier-inventory" that fetch a tier
// calculator's two sources (nothing without a client). Each hands what it got
// to its function on its own thread, and nothing on failure or an empty answer.
using SourcesReceiver = std::function<void(MarkupSources)>;
void start_source_fetches(const std::shared_ptr<api::VardantClient>& client, SourcesReceiver on_market,
                          SourcesReceiver on_inventory);

class ConstructionCalculator {
public:
    explicit ConstructionCalculator(const Json& materials);

    const std::vector<MaterialLine>& lines() const { return lines_; }
    bool store_loaded() const { return store_loaded_; }
    void begin_store_load() { store_loaded_ = false; }
    // Takes the stored markups of this blueprint's materials; returns the
    // rows that got one other than 100, with it, for the view to show.
    std::vector<std::pair<int, double>> load_store(const BlueprintMarkups& stored);

    // False for a row that does not exist.
    bool set_markup(int row, double value);
    double markup(int row) const;
    double row_cost(int row) const { return lines_.at(static_cast<size_t>(row)).cost(markup(row)); }
    ConstructionTotals totals() const { return construction_totals(lines_, markups_); }

    // What changed since the last call, for a save.
    BlueprintChanges take_changes();

private:
    std::vector<MaterialLine> lines_;
    std::map<int, double> markups_;
    BlueprintChanges changed_;
    bool store_loaded_ = true;
};

}  // namespace vardant::data
