/*
 * Makes slim catalogue items and the orders on them from a seeded engine local to each call. The
 * item's kind follows from its index and the prices and counts from draws, so a list of ten or
 * more items covers the whole kind table. Orders take their item ids from the caller, which lets
 * them refer to a generated catalogue or to another one.
 */
#include "tests/exchange/support/exchange_generator.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <random>
#include <string>

#include "client/core/clock.h"

namespace vardant::test {

namespace {

// The suffix goes onto the item's name; an empty sub_type leaves "st" out of the record.
struct Kind {
    const char* type;
    const char* sub_type;
    const char* suffix;
};

// One of each rule: limited and unlimited gear, stackables with percent and
// absolute markups, blueprints, pets, plates and sets.
constexpr std::array<Kind, 10> kKinds = {{
    {"Weapon", "Ranged", " (L)"},
    {"Weapon", "Melee", ""},
    {"Armor", "", " (L)"},
    {"ArmorSet", "", ""},
    {"ArmorPlating", "", " (L)"},
    {"Material", "Refined Ore", ""},
    {"Material", "Deed", ""},
    {"Blueprint", "", ""},
    {"Blueprint", "", " (L)"},
    {"Pet", "", ""},
}};

// Draws whole cents, both ends included: 100 and 300 give 100.00 to 300.00.
double cents(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low * 100, high * 100)(random) / 100.0;
}

}  // namespace

Json generate_exchange_catalogue(int count, uint32_t seed) {
    std::mt19937 random(seed);
    Json items = Json::array();
    for (int i = 1; i <= count; ++i) {
        // The index starts at 1, so item 1 is the second kind, a melee weapon, and item 10 wraps
        // to the first, named "Item 10 (L)".
        const Kind& kind = kKinds[static_cast<size_t>(i) % kKinds.size()];
        Json item = {{"i", i}, {"n", "Item " + std::to_string(i) + kind.suffix}, {"t", kind.type}};
        if (*kind.sub_type) item["st"] = kind.sub_type;
        item["v"] = cents(random, 0, 200);
        item["m"] = cents(random, 100, 300);
        item["s"] = std::uniform_int_distribution<int>(0, 20)(random);
        item["b"] = std::uniform_int_distribution<int>(0, 20)(random);
        item["u"] = "2023-12-31T12:00:00Z";
        items.push_back(std::move(item));
    }
    return items;
}

Json generate_orders(int count, const std::vector<int64_t>& item_ids, uint32_t seed) {
    std::mt19937 random(seed);
    const auto now = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1};
    Json orders = Json::array();
    // Must come before pick is built: with no ids, size() - 1 would wrap around to the largest
    // size_t.
    if (item_ids.empty()) return orders;
    std::uniform_int_distribution<size_t> pick(0, item_ids.size() - 1);
    std::uniform_int_distribution<int> age_minutes(0, 40 * 24 * 60);
    for (int i = 1; i <= count; ++i) {
        // Counted back from the fixed date, not from the clock, so the texts do not change from
        // day to day. A draw of 1440 gives 2023-12-31.
        const auto bumped = now - std::chrono::minutes(age_minutes(random));
        const std::string bumped_text = format_utc_iso(bumped);
        // Odd orders sell and even ones buy; multiples of three carry details. So order 3 is a
        // sale with a CurrentTT and order 6 a purchase with one.
        orders.push_back({{"id", 100000 + i},
                          {"type", i % 2 ? "SELL" : "BUY"},
                          {"item_id", item_ids[pick(random)]},
                          {"markup", cents(random, 100, 200)},
                          {"quantity", std::uniform_int_distribution<int>(1, 1000)(random)},
                          {"min_quantity", nullptr},
                          {"planet", "Calypso"},
                          {"details", i % 3 ? Json(nullptr) : Json{{"CurrentTT", cents(random, 1, 50)}}},
                          {"state", "active"},
                          {"bumped_at", bumped_text},
                          {"updated", bumped_text},
                          {"user_id", 1}});
    }
    return orders;
}

}  // namespace vardant::test
