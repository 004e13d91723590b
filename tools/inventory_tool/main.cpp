// vardant-inventory-tool, by hand:
//   parse FILE CATALOGUE     the import items of an export (tab-separated or
//                            JSON) against a catalogue in the service's nested
//                            form: {"resolved": [...], "unresolved": [...]}
//   generate-export N FILE   N seeded tab-separated rows over the generated
//                            20,000-item catalogue
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "client/api/exchange_catalogue.h"
#include "client/core/json.h"
#include "client/platform/file_system.h"
#include "client/ui/dialogs/inventory/inventory_import.h"
#include "tests/support/inventory/export_generator.h"
#include "tests/support/inventory/inventory_generator.h"

namespace {

using vardant::Json;

// Both kinds of refusal, from reading the export and from matching its items, are printed on
// standard output and end with status 1. A file that cannot be parsed as JSON throws instead and
// is reported by main.
int parse(const std::string& file, const std::string& catalogue) {
    const std::string text = vardant::platform::read_file_bytes(file);
    // The catalogue file is nested, while matching takes the flattened list, so it is flattened
    // once here before any row is looked at.
    const Json slims =
        vardant::api::flatten_exchange_catalogue(Json::parse(vardant::platform::read_file_bytes(catalogue)));
    const auto input = vardant::ui::read_import_input(text);
    // Checked before the rows are used: they are passed on to the matching step only when the
    // reader reported no error.
    if (input.error) {
        std::cout << *input.error << "\n";
        return 1;
    }
    const auto parse = vardant::ui::process_items(input.rows, slims);
    if (parse.error) {
        std::cout << *parse.error << "\n";
        return 1;
    }
    const Json out = {{"resolved", parse.resolved}, {"unresolved", parse.unresolved}};
    std::cout << vardant::write_json(out, vardant::JsonStyle::indented(2)) << "\n";
    return 0;
}

// The catalogue arguments are constants, so between runs only the row count and the output path
// vary.
int generate_export(int rows, const std::string& file) {
    const auto catalogue = vardant::test::generate_inventory(0, 20000);
    std::ofstream out(file, std::ios::binary);
    out << vardant::test::generate_export_tsv(rows, catalogue.slims);
    // A stream that failed to open stays failed and ignores the insertion, so this one test covers
    // both the opening and the insertion.
    if (!out) {
        std::cerr << "cannot write " << file << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Inventory import by hand"};
    app.require_subcommand(1);
    std::string file;
    std::string catalogue;
    auto* parse_command = app.add_subcommand("parse", "Import items of an export against a catalogue");
    parse_command->add_option("FILE", file)->required();
    parse_command->add_option("CATALOGUE", catalogue)->required();
    int rows = 0;
    std::string out_file;
    auto* generate_command = app.add_subcommand("generate-export", "A seeded tab-separated export");
    // The bounds are inclusive, so 0 rows is accepted and 1000001 is refused while the command
    // line is parsed, before any file is opened.
    generate_command->add_option("N", rows)->required()->check(CLI::Range(0, 1000000));
    generate_command->add_option("FILE", out_file)->required();
    CLI11_PARSE(app, argc, argv);
    try {
        // Exactly one subcommand is required, so when it is not "parse" it must be
        // "generate-export" and no third case is needed.
        if (parse_command->parsed()) return parse(file, catalogue);
        return generate_export(rows, out_file);
    } catch (const std::exception& error) {
        std::cout << error.what() << "\n";
        return 1;
    }
}
