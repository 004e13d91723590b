/*
 * Builds JSON test data in memory from running numbers alone, so the same argument gives the same
 * tree. category_list grows a flat array until its estimated text size reaches the wanted bytes,
 * while exchange_tree spreads a fixed number of items over a two-level object of lists.
 */
#include "bench/api/bench_data.h"

#include <nlohmann/json.hpp>
#include <string>

namespace vardant::bench {

Json category_list(size_t bytes) {
    Json list = Json::array();
    // Two bytes for the brackets; each record then adds its own text and one comma. The last
    // record may overshoot the target, and a target of 2 or less gives an empty array.
    size_t size = 2;
    for (int64_t id = 1; size < bytes; ++id) {
        Json record = {{"Id", id},
                       {"Name", (id % 7 == 0 ? "Ünïcode Item " : "Plain Item ") + std::to_string(id)},
                       {"Type", "Weapon"},
                       {"Properties",
                        {{"Weight", 1.5 + static_cast<double>(id % 100) / 10.0},
                         {"Level", id % 200},
                         {"Damage", {{"Cut", 5}, {"Burn", 2.25}}},
                         {"Economy", {{"MaxTT", 10.0 + static_cast<double>(id)}, {"Decay", 0.025}}}}}};
        size += record.dump().size() + 1;
        list.push_back(std::move(record));
    }
    return list;
}

Json exchange_tree(size_t items) {
    Json tree = Json::object();
    const char* categories[] = {"weapons", "armor", "tools", "materials", "pets"};
    for (size_t i = 0; i < items; ++i) {
        const std::string category = categories[i % 5];
        // 40 is a multiple of 5, so a sub-category falls under one category: items 7 and 47 both
        // land in tools/sub7.
        const std::string sub = "sub" + std::to_string(i % 40);
        Json item = {{"i", i},
                     {"n", "Item " + std::to_string(i)},
                     {"t", category},
                     {"st", sub},
                     {"v", 12.5},
                     {"w", 110.25},
                     {"m", 108},
                     {"p", 101.5},
                     {"s", 3},
                     {"b", 1},
                     {"bs", 112.0},
                     {"bb", 105.0},
                     {"u", "2024-01-01T08:00:00Z"}};
        // Indexing creates the missing levels as null, and push_back turns a null into an array.
        tree[category][sub].push_back(std::move(item));
    }
    return tree;
}

}  // namespace vardant::bench
