/*
 * Holds what an open tier or construction calculator knows and turns it into markups and costs. An
 * edit goes into two maps: one the costs are worked out from, and one that take_changes empties
 * into a store save. For a store read on a worker, begin_store_load comes first and load_store
 * takes the result; on the tier side, edits and source changes are refused in between.
 */
#include "client/data/cost_calculators.h"

#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/thread.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

// The parameter is moved into family_, so extrapolate_tiers reads the member; this relies on
// family_ being declared before tiers_. Without any tier, selected_ stays 1 and rows_ stays empty.
TierCalculator::TierCalculator(const Json& tiers_data, std::string family)
    : family_(std::move(family)), tiers_(tier_map(extrapolate_tiers(tiers_data, family_))) {
    if (!tiers_.empty()) select(tiers_.begin()->first);
}

bool TierCalculator::estimated(int tier) const {
    const auto found = tiers_.find(tier);
    return found != tiers_.end() && deep_get(found->second, "Properties", "IsExtrapolated") == true;
}

bool TierCalculator::select(int tier) {
    const auto found = tiers_.find(tier);
    if (found == tiers_.end()) return false;
    selected_ = tier;
    rows_ = tier_rows(found->second);
    return true;
}

// Replaces custom_ with the stored markups, then lays the cells still in changed_ over them: with
// 120 stored and 130 pending, the cell holds 130.
void TierCalculator::load_store(const Json& document) {
    TierStoreState state = parse_tier_store(document, family_);
    sources_.source = state.source;
    custom_ = std::move(state.markups);
    for (const auto& [cell, value] : changed_) custom_[cell.first][cell.second] = value;
    store_loaded_ = true;
}

bool TierCalculator::source_available(MarkupSource source) const {
    switch (source) {
        case MarkupSource::market:
            return store_loaded_ && market_ready_;
        case MarkupSource::inventory:
            return store_loaded_ && inventory_ready_;
        case MarkupSource::custom:
            break;
    }
    return store_loaded_;
}

bool TierCalculator::choose_source(MarkupSource source) {
    if (source == sources_.source || !source_available(source)) return false;
    sources_.source = source;
    return true;
}

bool TierCalculator::set_markup(int row, double value) {
    if (!editable()) return false;
    custom_[selected_][row] = value;
    changed_[{selected_, row}] = value;
    return true;
}

// Once a fetch has brought prices the source stays ready, even if a later one is empty. Costs
// count as changed under the inventory source too, not just under market.
bool TierCalculator::take_market(MarkupSources fetched) {
    sources_.market_prices = std::move(fetched.market_prices);
    sources_.market_ids = std::move(fetched.market_ids);
    market_ready_ = market_ready_ || !sources_.market_prices.empty();
    return sources_.source != MarkupSource::custom;
}

bool TierCalculator::take_inventory(MarkupSources fetched) {
    sources_.inventory_markups = std::move(fetched.inventory_markups);
    inventory_ready_ = inventory_ready_ || !sources_.inventory_markups.empty();
    return sources_.source == MarkupSource::inventory;
}

const TierMarkups* TierCalculator::stored_for(int tier) const {
    const auto found = custom_.find(tier);
    return found != custom_.end() ? &found->second : nullptr;
}

double TierCalculator::markup(int row) const {
    return resolve_markup(sources_, rows_.at(static_cast<size_t>(row)).name, row, stored_for(selected_));
}

std::vector<RowCost> TierCalculator::row_costs() const {
    return tier_row_costs(rows_, sources_, stored_for(selected_));
}

CostSums TierCalculator::cumulative() const { return cumulative_sums(tiers_, selected_, sources_, custom_); }

// The source goes along even when no cell changed, so a mere change of source can be saved. A
// moved-from map has no guaranteed content, hence the clear.
TierStoreChanges TierCalculator::take_changes() {
    TierStoreChanges changes{family_, std::move(changed_), sources_.source};
    changed_.clear();
    return changes;
}

bool stores_on_account(const std::shared_ptr<api::VardantClient>& client) {
    return client && client->is_authenticated();
}

void start_source_fetches(const std::shared_ptr<api::VardantClient>& client, SourcesReceiver on_market,
                          SourcesReceiver on_inventory) {
    if (!client) return;
    // The captured shared pointer keeps the client alive until the fetch ends.
    start_thread(
        "tier-market",
        [client, on_market = std::move(on_market)] {
            if (auto fetched = fetch_market_sources(*client)) on_market(std::move(*fetched));
        },
        true);
    start_thread(
        "tier-inventory",
        [client, on_inventory = std::move(on_inventory)] {
            if (auto fetched = fetch_inventory_sources(*client)) on_inventory(std::move(*fetched));
        },
        true);
}

ConstructionCalculator::ConstructionCalculator(const Json& materials) : lines_(material_lines(materials)) {}

// Rows are matched by material name, so two rows of one material both get its markup. Stored 100s
// are skipped because markup() answers 100 for a row without an entry.
std::vector<std::pair<int, double>> ConstructionCalculator::load_store(const BlueprintMarkups& stored) {
    std::vector<std::pair<int, double>> shown;
    for (size_t index = 0; index < lines_.size(); ++index) {
        const auto found = stored.find(lines_[index].name);
        if (found == stored.end() || found->second == 100.0) continue;
        markups_[static_cast<int>(index)] = found->second;
        shown.emplace_back(static_cast<int>(index), found->second);
    }
    store_loaded_ = true;
    return shown;
}

// Costs go by row and the store by name, so the value is kept under both. A 100 is recorded too,
// since apply_bp_changes needs it to remove the name.
bool ConstructionCalculator::set_markup(int row, double value) {
    if (row < 0 || static_cast<size_t>(row) >= lines_.size()) return false;
    markups_[row] = value;
    changed_[lines_[static_cast<size_t>(row)].name] = value;
    return true;
}

double ConstructionCalculator::markup(int row) const {
    const auto found = markups_.find(row);
    return found != markups_.end() ? found->second : 100.0;
}

BlueprintChanges ConstructionCalculator::take_changes() {
    BlueprintChanges changes = std::move(changed_);
    changed_.clear();
    return changes;
}

}  // namespace vardant::data
