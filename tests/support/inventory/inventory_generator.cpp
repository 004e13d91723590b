/*
 * Builds the catalogue first and then draws inventory rows from it, so each resolved row carries
 * the id and name of an existing catalogue item. Index arithmetic sets types, weights, values and
 * the share of special rows; the seeded generator chooses the item, container depth and container
 * numbers. The same arguments therefore give the same result with the same standard library, whose
 * distributions may differ from another's.
 */
#include "tests/support/inventory/inventory_generator.h"

#include <array>
#include <random>
#include <string>

namespace vardant::test {
namespace {

constexpr std::array<const char*, 8> kTypes = {"Weapon", "Armor",    "Material", "Blueprint",
                                               "Tool",   "Enhancer", "Clothing", "Decoration"};
constexpr std::array<const char*, 4> kPlanets = {"Calypso", "Arkadia", "Cyrene", "Rocktropia"};
constexpr std::array<const char*, 5> kContainers = {"Box", "Bag", "Crate", "Case", "Pouch"};

}  // namespace

GeneratedInventory generate_inventory(int rows, int items, uint32_t seed) {
    std::mt19937 random(seed);
    GeneratedInventory inventory;
    for (int i = 0; i < items; ++i) {
        // Ids run on from 100000, so item i has id 100000 + i. The rows below rely on this to turn
        // a drawn index into an id.
        const int64_t id = 100000 + i;
        const std::string type = kTypes[static_cast<std::size_t>(i) % kTypes.size()];
        std::string name = type + " Item " + std::to_string(i);
        if (i % 3 == 0) name += " (L)";
        Json slim = {{"i", id}, {"n", name}, {"t", type}, {"v", 1.0 + (i % 97)}};
        // Every fourth item has no "w" at all. Of the others, i = 2 gets 102 and i = 1 gets 2.
        if (i % 4 != 0) slim["w"] = i % 2 == 0 ? 100.0 + (i % 50) : 1.0 + (i % 20);
        inventory.slims.push_back(std::move(slim));
        if (i % 50 == 0) inventory.markups.push_back({{"item_id", id}, {"markup", 105.0 + (i % 30)}});
    }
    // `items` must be at least 1, even for zero rows, since the distribution requires its lower
    // bound not to exceed its upper one.
    std::uniform_int_distribution<int> item_pick(0, items - 1);
    std::uniform_int_distribution<int> depth_pick(1, 5);
    std::uniform_int_distribution<int> reference(1, 40);
    for (int r = 0; r < rows; ++r) {
        const int item = item_pick(random);
        // Rows 19, 39, 59 and so on. They also satisfy r % 10 == 9 below, so an unresolved row is
        // always a carried one.
        const bool unresolved = r % 20 == 19;
        Json row = {{"item_id", unresolved ? 0 : 100000 + item},
                    {"item_name",
                     unresolved ? "Unknown Thing " + std::to_string(r)
                                : inventory.slims[static_cast<std::size_t>(item)]["n"].get<std::string>()},
                    {"quantity", 1 + r % 7},
                    {"value", r % 5 == 0 ? Json(nullptr) : Json(0.5 + (r % 300) / 10.0)},
                    {"details", nullptr},
                    {"instance_key", nullptr}};
        if (r % 10 == 9) {
            row["container"] = nullptr;
            row["container_path"] = nullptr;
        } else {
            row["container"] = kPlanets[static_cast<std::size_t>(r) % kPlanets.size()];
            std::string path;
            const int depth = depth_pick(random);
            // The level indexes kContainers, so the deepest draw, 5, must not exceed its size.
            // Depth 2 with the numbers 7 and 31 gives "Box#7 > Bag#31".
            for (int level = 0; level < depth; ++level) {
                if (level > 0) path += " > ";
                path += std::string(kContainers[static_cast<std::size_t>(level)]) + "#" +
                        std::to_string(reference(random));
            }
            row["container_path"] = path;
        }
        inventory.rows.push_back(std::move(row));
    }
    return inventory;
}

}  // namespace vardant::test
