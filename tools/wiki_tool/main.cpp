// vardant-wiki-tool cells TYPE FILE [--cols k,...]: one line per record of a
// data list, its name and the display text of each column, tab-separated.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "client/data/wiki_columns.h"

namespace {

using vardant::Json;
namespace data = vardant::data;

// A list as the service answers it; a planet → list map (locations) is flattened.
Json read_records(const std::string& page_type, const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    Json value = Json::parse(in);
    if (value.is_object()) {
        Json all = Json::array();
        for (const auto& [planet, records] : value.items()) {
            for (const auto& record : records) all.push_back(record);
        }
        value = std::move(all);
    }
    if (page_type == "mobs-maturities") return data::flatten_mobs_to_maturities(value);
    return value;
}

int cells(const std::string& page_type, const std::string& file, const std::vector<std::string>& keys) {
    const auto* all = data::page_columns(page_type);
    if (!all) {
        std::cerr << "unknown page type: " << page_type << "\n";
        return 2;
    }
    std::vector<const data::WikiColumn*> columns;
    if (keys.empty()) {
        for (const auto& column : *all) columns.push_back(&column);
    }
    for (const auto& key : keys) {
        const auto* column = data::find_column(page_type, key);
        if (!column) {
            std::cerr << "unknown column of " << page_type << ": " << key << "\n";
            return 2;
        }
        columns.push_back(column);
    }
    for (const Json& record : read_records(page_type, file)) {
        std::string line = data::get_item_name(record);
        for (const auto* column : columns) line += "\t" + data::cell_text(*column, record);
        std::cout << line << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The wiki's column model by hand"};
    app.require_subcommand(1);
    std::string page_type;
    std::string file;
    std::vector<std::string> keys;
    auto* cells_command = app.add_subcommand("cells", "Cell texts of every record of a data list");
    cells_command->add_option("TYPE", page_type, "Page type, e.g. weapons")->required();
    cells_command->add_option("FILE", file, "JSON list of records")->required();
    cells_command->add_option("--cols", keys, "Column keys, comma-separated (default: all)")->delimiter(',');
    CLI11_PARSE(app, argc, argv);
    try {
        return cells(page_type, file, keys);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
