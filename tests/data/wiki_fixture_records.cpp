/*
 * Reads the fixture file of a page type and returns its records as one flat array, whether the
 * file holds an array or an object of lists.
 */
#include "tests/data/wiki_fixture_records.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {

Json wiki_fixture_records(const std::string& page_type) {
    // Page types whose endpoint has another name.
    static const std::map<std::string, std::string> files{
        {"clothing", "clothings"},
        {"items", "strongboxes"},
        {"sightsscopes", "weaponvisionattachments"},
        {"mobs-maturities", "mobs"},
    };
    const auto renamed = files.find(page_type);
    const std::string file = renamed == files.end() ? page_type : renamed->second;
    std::ifstream in(fixture_path("wiki/service/pub") / (file + ".json"));
    // A missing file gives the parser empty input, so it throws instead of returning an empty
    // list.
    Json records = Json::parse(in);
    if (records.is_object()) {
        Json all = Json::array();
        for (const auto& [planet, list] : records.items()) {
            for (const auto& record : list) all.push_back(record);
        }
        // Assigned after the loop, because items() walks records itself.
        records = std::move(all);
    }
    // Tests page_type, not the file name, since "mobs" reads the same file and stays unflattened.
    if (page_type == "mobs-maturities") return data::flatten_mobs_to_maturities(records);
    return records;
}

}  // namespace vardant::test
