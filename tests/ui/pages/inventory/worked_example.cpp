/*
 * Builds the example data shared by the inventory tests from the JSON fixtures on disk. The
 * catalogue and markup lookups are filled first, because each inventory row is then enriched with
 * both.
 */
#include "tests/ui/pages/inventory/worked_example.h"

#include "client/api/exchange_catalogue.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "tests/support/fixture_paths.h"

#include <fstream>

namespace vardant::test {
namespace {

Json read(const char* name) {
    std::ifstream in(inventory_service_fixtures() / "site" / name, std::ios::binary);
    return Json::parse(in);
}

}  // namespace

std::filesystem::path inventory_service_fixtures() { return fixture_path("inventory/service"); }

WorkedExample worked_example() {
    WorkedExample example;
    example.slims = ui::slim_lookup(api::flatten_exchange_catalogue(read("exchange.json")));
    example.markups = ui::markup_lookup(read("markups.json"));
    // The parsed array is a temporary that the loop itself keeps alive until it ends.
    for (const Json& row : read("inventory.json"))
        example.enriched.push_back(inventory_utils::enrich_item(row, example.slims, example.markups));
    return example;
}

}  // namespace vardant::test
