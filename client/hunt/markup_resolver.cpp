/*
 * Prices items in two stages: resolve picks a markup and its source for a name, and compute
 * applies it to a TT value. The refreshes feed resolve: each takes the refresh lock, copies the
 * published set, changes the copy and publishes it as its last step, so a failed refresh leaves
 * the old prices in place. Lower-cased names join the tables, while inventory markups arrive by
 * item id and need the exchange catalogue to become names. The item-type script is loaded at the
 * first question about a type, and every doubt about a type ends as a percentage.
 */
#include "client/hunt/markup_resolver.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "client/api/vardant_client.h"
#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/json.h"
#include "client/core/logger.h"
#include "client/core/unicode_text.h"
#include "client/hunt/hunt_store.h"
#include "client/hunt/item_type_checker.h"

namespace vardant::hunt {
namespace {

log::Logger& markup_resolver_log() { return log::get_logger("MarkupResolver"); }

constexpr const char* PERCENTAGE = "percentage";
constexpr const char* ABSOLUTE = "absolute";

// A float loses its fraction, so 12.0 and 12.9 both give 12. Text such as "12" gives nothing, like
// a missing member.
std::optional<int64_t> integer_member(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
    return std::nullopt;
}

}  // namespace

// For a TT value of 2.0, a percentage of 150 gives 3.0 and an absolute 5 gives 7.0. Any type text
// other than "absolute" is computed as a percentage.
double MarkupResult::compute(double tt_value) const {
    if (markup_type == ABSOLUTE) return tt_value + markup_value;
    return tt_value * markup_value / 100.0;
}

ExchangeItemData ExchangeItemData::from_json(const Json& item) {
    ExchangeItemData data;
    data.item_id = integer_member(item, "i").value_or(0);
    data.name = string_member(item, "n");
    data.item_type = string_member(item, "t");
    // Stays absent unless the member is text; ask_type later hands an absent sub-type to the
    // script as an empty string.
    if (const auto st = item.find("st"); st != item.end() && st->is_string())
        data.sub_type = st->get<std::string>();
    data.value = optional_number_member(item, "v").value_or(0.0);
    // Kept optional, unlike the value above, because resolve must tell an item without an average
    // from one whose average is 0.
    data.wap = optional_number_member(item, "w");
    data.median = optional_number_member(item, "m");
    data.p10 = optional_number_member(item, "p");
    return data;
}

std::filesystem::path default_item_types_script() {
    return AppPaths::get().package_dir.parent_path() / "common" / "itemTypes.js";
}

// The cache pointer starts at an empty set, not null, so readers dereference it unchecked. The
// clock is held by reference, so one passed in the options must outlive the resolver.
MarkupResolver::MarkupResolver(Database& db, std::shared_ptr<api::VardantClient> vardant_client,
                               std::shared_ptr<api::DataClient> data_client, MarkupResolverOptions options)
    : db_(db),
      vardant_client_(std::move(vardant_client)),
      data_client_(std::move(data_client)),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : system_clock()),
      caches_(std::make_shared<const Caches>()) {}

MarkupResolver::~MarkupResolver() = default;

// The lock covers only the pointer copy. The caller's copy keeps its set alive even when a refresh
// publishes another meanwhile.
std::shared_ptr<const MarkupResolver::Caches> MarkupResolver::caches() const {
    std::lock_guard lock(caches_mutex_);
    return caches_;
}

void MarkupResolver::publish(std::shared_ptr<const Caches> caches) {
    std::lock_guard lock(caches_mutex_);
    caches_ = std::move(caches);
}

// Also true when the last refresh matched no item, since a refresh then publishes an empty map
// rather than none.
bool MarkupResolver::has_inventory_markups() const { return caches()->inventory.has_value(); }

// Loads the script at most once per resolver. The lock is held during the load, so a second thread
// waits for the outcome instead of starting its own.
ItemTypeChecker* MarkupResolver::checker() {
    std::lock_guard lock(checker_mutex_);
    if (checker_tried_) return checker_.get();
    // Set before the attempt, so a missing script or a failed load is final and later calls return
    // null without logging again.
    checker_tried_ = true;
    const auto script = options_.script_path.value_or(default_item_types_script());
    // With the error code a file system failure does not throw but counts as a missing script.
    std::error_code error;
    if (!std::filesystem::is_regular_file(script, error)) {
        markup_resolver_log().warning("Item-type script not found: {}", script.string());
        return nullptr;
    }
    try {
        checker_ = std::make_unique<ItemTypeChecker>(script, options_.engine_options);
        markup_resolver_log().info("Loaded itemTypes.js for markup type resolution");
    } catch (const loadout::ScriptEngineUnavailable&) {
        markup_resolver_log().warning("Script engine not available; every markup counts as a percentage");
    } catch (const std::exception& failure) {
        markup_resolver_log().error("Failed to load itemTypes.js: {}", failure.what());
    }
    return checker_.get();
}

std::string MarkupResolver::ask_type(const std::string& type, const std::string& name,
                                     const std::optional<std::string>& sub_type) {
    auto* types = checker();
    if (!types) return PERCENTAGE;
    const auto answer = types->is_percent(type, name, sub_type.value_or(std::string()));
    // Two different tests: here the script gave no answer at all, below its answer is yes or no.
    if (!answer) return PERCENTAGE;
    return *answer ? PERCENTAGE : ABSOLUTE;
}

// The types come from the exchange catalogue alone, so before its first refresh every name is a
// percentage. The key serves the lookups; the script gets the name as the caller spelled it.
std::string MarkupResolver::type_by_name(const Caches& caches, const std::string& item_name,
                                         const std::string& key) {
    const auto type = caches.item_types.find(key);
    if (type == caches.item_types.end() || type->second.empty()) return PERCENTAGE;
    const auto sub = caches.sub_types.find(key);
    return ask_type(type->second, item_name, sub == caches.sub_types.end() ? std::nullopt : sub->second);
}

MarkupResult MarkupResolver::resolve(const std::string& item_name) {
    // The store is read at every call, with the name as given and not lower-cased, so a changed
    // custom markup counts from the next resolve.
    if (const auto custom = get_custom_markup(db_, item_name)) {
        MarkupResult result;
        result.markup_value = optional_number_member(*custom, "markup_value").value_or(100.0);
        result.markup_type = string_member(*custom, "markup_type") == ABSOLUTE ? ABSOLUTE : PERCENTAGE;
        result.source = "custom";
        return result;
    }
    // One copy for the whole call, so the markup and the type that says how to read it come from
    // the same set.
    const auto set = caches();
    const std::string key = lower_text(item_name);
    if (set->inventory) {
        if (const auto found = set->inventory->find(key); found != set->inventory->end()) {
            return MarkupResult{found->second, type_by_name(*set, item_name, key), "inventory"};
        }
    }
    if (set->exchange) {
        // An item listed without a weighted average falls through to the default, which can still
        // use its catalogued type.
        if (const auto found = set->exchange->find(key); found != set->exchange->end() && found->second.wap) {
            const auto& item = found->second;
            return MarkupResult{*item.wap, ask_type(item.item_type, item.name, item.sub_type), "market"};
        }
    }
    // Both defaults leave the value unchanged: 2.5 at 100 % and 2.5 plus 0 are each 2.5.
    const std::string type = type_by_name(*set, item_name, key);
    return MarkupResult{type == ABSOLUTE ? 0.0 : 100.0, type, "default"};
}

MuValue MarkupResolver::compute_mu_value(const std::string& item_name, double tt_value) {
    const auto result = resolve(item_name);
    return MuValue{result.compute(tt_value), result.source};
}

bool MarkupResolver::refresh_exchange_cache() {
    std::lock_guard refresh(refresh_mutex_);
    return refresh_exchange_locked();
}

// The caller must hold refresh_mutex_. It is not taken here because refresh_inventory_markups
// calls this with the lock held, and locking a std::mutex twice on one thread is not allowed.
bool MarkupResolver::refresh_exchange_locked() {
    if (!vardant_client_) return false;
    try {
        const Json items = vardant_client_->get_exchange_items();
        // An empty catalogue counts as a failure, so it cannot wipe the one already loaded.
        if (!items.is_array() || items.empty()) return false;
        // Starting from a copy carries the inventory markups over; the other four tables are
        // rebuilt from the answer.
        auto next = std::make_shared<Caches>(*caches());
        next->exchange.emplace();
        next->item_types.clear();
        next->sub_types.clear();
        next->id_to_name.emplace();
        for (const auto& item : items) {
            if (!item.is_object()) continue;
            auto data = ExchangeItemData::from_json(item);
            if (data.name.empty()) continue;
            const std::string key = lower_text(data.name);
            // Names that differ only in case share a key, and the later record wins.
            next->item_types[key] = data.item_type;
            next->sub_types[key] = data.sub_type;
            (*next->id_to_name)[data.item_id] = data.name;
            (*next->exchange)[key] = std::move(data);
        }
        // Read before publish, which takes the pointer away.
        const auto count = next->exchange->size();
        publish(std::move(next));
        markup_resolver_log().info("Exchange cache refreshed: {} items", count);
        return true;
    } catch (const std::exception& failure) {
        markup_resolver_log().error("Failed to refresh exchange cache: {}", failure.what());
        return false;
    }
}

bool MarkupResolver::refresh_inventory_markups() {
    std::lock_guard refresh(refresh_mutex_);
    if (!vardant_client_ || !vardant_client_->is_authenticated()) return false;
    try {
        const auto answer = vardant_client_->get_inventory_markups();
        if (!answer || answer->is_null()) return false;
        std::map<int64_t, double> by_id;
        if (answer->is_array()) {
            for (const auto& record : *answer) {
                if (!record.is_object()) continue;
                const auto id = integer_member(record, "item_id");
                const auto markup = optional_number_member(record, "markup");
                if (id && markup) by_id[*id] = *markup;
            }
        }
        // The ids below can only become names through the catalogue, so the first call fetches it
        // when no exchange refresh has succeeded yet.
        if (!caches()->id_to_name) refresh_exchange_locked();
        // Must come after the catalogue fetch: a copy taken earlier would publish the old set over
        // the new catalogue.
        auto next = std::make_shared<Caches>(*caches());
        // Starts empty, so an item that is no longer in the answer loses its inventory markup. Ids
        // unknown to the catalogue are left out.
        next->inventory.emplace();
        if (next->id_to_name) {
            for (const auto& [id, markup] : by_id) {
                if (const auto name = next->id_to_name->find(id); name != next->id_to_name->end()) {
                    (*next->inventory)[lower_text(name->second)] = markup;
                }
            }
        }
        const auto count = next->inventory->size();
        publish(std::move(next));
        markup_resolver_log().info("Inventory markups refreshed: {} items", count);
        return true;
    } catch (const std::exception& failure) {
        markup_resolver_log().error("Failed to refresh inventory markups: {}", failure.what());
        return false;
    }
}

void MarkupResolver::set_custom_markup(const std::string& item_name, double markup_value,
                                       const std::string& markup_type) {
    const bool absolute = markup_type == ABSOLUTE;
    // For example, 80 as a percentage becomes 100 and -3 as an amount becomes 0. Any type text
    // other than "absolute" takes the percentage limit.
    const double value = absolute ? std::max(markup_value, 0.0) : std::max(markup_value, 100.0);
    // The qualifier is needed: inside the class the plain name finds the member, not the store's
    // function.
    hunt::set_custom_markup(db_, item_name, value, absolute ? ABSOLUTE : PERCENTAGE,
                            format_utc_isoformat(clock_.utc_now()));
}

void MarkupResolver::remove_custom_markup(const std::string& item_name) {
    hunt::remove_custom_markup(db_, item_name);
}

std::vector<Json> MarkupResolver::get_all_custom_markups() { return hunt::get_all_custom_markups(db_); }

}  // namespace vardant::hunt
