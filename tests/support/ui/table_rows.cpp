/*
 * Builds the column definitions first and then one JSON object per row, whose keys match the
 * column keys. One random engine, seeded once, supplies the varying cells, while n, name and value
 * follow from the row number alone. The rows end up in a shared constant array.
 */
#include "tests/support/ui/table_rows.h"

#include <array>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace vardant::test {

namespace {

constexpr int kFixedColumns = 5;
constexpr std::array<const char*, 3> kKinds{"Weapon", "Armor", "Material"};
constexpr std::array<const char*, 8> kWords{"Alpha", "Brisk", "Cobalt", "Dune",
                                            "Ember", "Frost", "Gale",   "Harbor"};

ui::ColumnDef column(const char* key, const char* header) {
    ui::ColumnDef def;
    def.key = key;
    def.header = QString::fromUtf8(header);
    return def;
}

}  // namespace

TableRows generate_table_items(int rows, int cols, unsigned seed) {
    TableRows result;
    std::vector<ui::ColumnDef> all{column("n", "N"), column("name", "Name"), column("value", "Value"),
                                   column("kind", "Kind"), column("flag", "Flag")};
    all[1].main = true;
    // Extra columns alternate between text and number, and each pair shares a number: extra 1 is
    // text_1, 2 is number_1, 3 is text_2.
    for (int extra = 1; static_cast<int>(all.size()) < cols; ++extra) {
        const bool text = extra % 2 == 1;
        const std::string key = (text ? "text_" : "number_") + std::to_string((extra + 1) / 2);
        const std::string header = (text ? "Text " : "Number ") + std::to_string((extra + 1) / 2);
        all.push_back(column(key.c_str(), header.c_str()));
    }
    // Matters below five columns: 2 leaves n and name, and a negative count leaves none. The items
    // still hold all five fixed keys.
    all.resize(static_cast<size_t>(std::max(0, cols)));

    // Cells draw from one engine in row order, so adding a column or a draw changes the values
    // after it, even with the same seed.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, static_cast<int>(kKinds.size()) - 1);
    std::uniform_int_distribution<int> word(0, static_cast<int>(kWords.size()) - 1);
    std::uniform_int_distribution<int> number(0, 100000);
    auto items = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json item = Json::object();
        item["n"] = i;
        item["name"] = "Item " + std::to_string(i);
        // Sevens are tested first, so rows 0 and 77 are null, not "-". Row 11 gives "-" and row 5
        // gives 1.25.
        if (i % 7 == 0) {
            item["value"] = nullptr;
        } else if (i % 11 == 0) {
            item["value"] = "-";
        } else {
            item["value"] = i / 4.0;
        }
        item["kind"] = kKinds[static_cast<size_t>(kind(random))];
        item["flag"] = random() % 2 == 0;
        for (size_t c = kFixedColumns; c < all.size(); ++c) {
            if (all[c].key.starts_with("text_")) {
                item[all[c].key] = std::string(kWords[static_cast<size_t>(word(random))]) + " " +
                                   kWords[static_cast<size_t>(word(random))];
            } else {
                // Hundredths between 0 and 1000, so a draw of 12345 becomes 123.45.
                item[all[c].key] = number(random) / 100.0;
            }
        }
        items.push_back(std::move(item));
    }
    result.items = std::make_shared<const Json>(std::move(items));
    result.columns = std::move(all);
    return result;
}

}  // namespace vardant::test
