/*
 * Writes a tab-separated export line by line, using the row number as id and as the reference by
 * which later rows name their container. Fixed row-number patterns decide which rows open
 * containers, lack a value or have an unknown name, while the seeded generator picks names,
 * storages and parents. A row refers only to containers opened before it, so the references cannot
 * form a cycle.
 */
#include "tests/support/inventory/export_generator.h"

#include <array>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

namespace vardant::test {
namespace {

constexpr std::array<const char*, 4> kStorages = {"STORAGE (Calypso)", "STORAGE (Arkadia)",
                                                  "STORAGE (Cyrene)", "Carried"};
constexpr int kChainDepth = 5;

}  // namespace

std::string generate_export_tsv(int rows, const Json& slims, uint32_t seed) {
    std::mt19937 random(seed);
    std::string out = "id\tName\tQuantity\tValue (PED)\tContainer\tContainer Ref Id\n";
    // Every 25th row opens a container; a chain restarts in storage after five levels.
    std::vector<int> containers;
    int depth = 0;
    const int names = slims.is_array() ? static_cast<int>(slims.size()) : 0;
    // Without names the upper bound stays 0, because a range of 0 to -1 is not allowed; the loop
    // then never draws from it.
    std::uniform_int_distribution<int> pick(0, names > 0 ? names - 1 : 0);
    for (int r = 1; r <= rows; ++r) {
        std::string name;
        if (names == 0 || r % 20 == 0) {
            name = "Unknown Thing " + std::to_string(r);
        } else {
            name = slims[static_cast<std::size_t>(pick(random))]["n"].get<std::string>();
        }
        std::string container;
        std::string reference;
        if (r % 25 == 1) {
            // Containers open at rows 1, 26, 51, 76 and 101, each inside the previous one. At row
            // 126 depth has reached 5, so it returns to 0 and that container lies in a storage
            // again.
            if (depth == kChainDepth || containers.empty()) depth = 0;
            if (depth == 0) {
                container = kStorages[static_cast<std::size_t>(random() % kStorages.size())];
            } else {
                container = "Container " + std::to_string(containers.back());
                reference = std::to_string(containers.back());
            }
            containers.push_back(r);
            ++depth;
        } else if (!containers.empty() && r % 3 != 0) {
            // Any container opened so far may be the parent, including those of earlier chains.
            const int ref = containers[static_cast<std::size_t>(random() % containers.size())];
            container = "Container " + std::to_string(ref);
            reference = std::to_string(ref);
        } else {
            container = kStorages[static_cast<std::size_t>(random() % kStorages.size())];
        }
        // Row 7 gets "8.5"; row 10 gets an empty value, as does every fifth row.
        const std::string value = r % 5 == 0 ? "" : std::to_string(1 + r % 300) + ".5";
        out += std::to_string(r) + "\t" + name + "\t" + std::to_string(1 + r % 7) + "\t" + value + "\t" +
               container + "\t" + reference + "\n";
    }
    return out;
}

}  // namespace vardant::test
