// vardant-wiki-tool, by hand:
//   cells TYPE FILE [--cols k,...]  one line per record: its name and the
//                                   display text of each column, tab-separated
//   view TYPE FILE NAME             the view dump of one record (offscreen)
//   png W H #rrggbb FILE            a picture of one colour
//   generate TYPE N FILE            N seeded records (weapons or materials)
//   tiers FAMILY FILE               one line per tier of the estimated tier
//                                   list: "N est|rec: name xAmount, ..."
//   bp FILE NAME                    the construction calculator of one
//                                   blueprint with the stored markups
//   mob groups|stats|spawns|waypoint FILE NAME [ATTACK]
//                                   the shared mob functions on one mob
#include <CLI/CLI.hpp>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/data/blueprint_costs.h"
#include "client/data/markup_stores.h"
#include "client/data/wiki_columns.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/data/wiki_tiers.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "tests/data/wiki_record_generator.h"
#include "tests/ui/pages/wiki/view_dump.h"
#include "tools/wiki_tool/mob_command.h"

namespace {

using vardant::Json;
namespace data = vardant::data;

// A list as the service answers it; a planet → list map (locations) is flattened.
Json read_records(const std::string& page_type, const std::string& file) {
    // An unreadable file or malformed JSON throws, which main turns into a message and exit code
    // 1.
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    Json value = Json::parse(in);
    // For example, {"A": [r1, r2], "B": [r3]} becomes a list of r1, r2 and r3. The planet names
    // are dropped, and `value` is replaced only after the loop, which still reads from it.
    if (value.is_object()) {
        Json all = Json::array();
        for (const auto& [planet, records] : value.items()) {
            for (const auto& record : records) all.push_back(record);
        }
        value = std::move(all);
    }
    // This page type has one row per maturity but is fed the list of mobs, so the rows are derived
    // here, after any flattening by planet.
    if (page_type == "mobs-maturities") return data::flatten_mobs_to_maturities(value);
    return value;
}

// Columns are settled before the file is opened, so a wrong page type or column key ends with code
// 2 and no output, even if the file is missing too.
int cells(const std::string& page_type, const std::string& file, const std::vector<std::string>& keys) {
    const auto* all = data::page_columns(page_type);
    if (!all) {
        std::cerr << "unknown page type: " << page_type << "\n";
        return 2;
    }
    std::vector<const data::WikiColumn*> columns;
    // Without keys the columns keep the model's order; with keys they follow the order given, and
    // a key given twice prints twice.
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

// Prints the first record with exactly this name and stops; later records of the same name are not
// reached. Without a match it returns 2.
int view(int argc, char** argv, const std::string& page_type, const std::string& file,
         const std::string& name) {
    // Qt picks its platform plugin when the QApplication is constructed, so this must be set
    // before it. The call also overrides a value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const Json& record : read_records(page_type, file)) {
        if (data::get_item_name(record) != name) continue;
        vardant::ui::DetailViewArgs args;
        args.item = record;
        // Widgets need a living QApplication. The view is declared after `app` and is therefore
        // destroyed before it.
        std::unique_ptr<vardant::ui::WikiDetailView> shown(
            vardant::ui::make_detail_view(page_type, std::move(args)));
        for (const auto& line : vardant::test::dump_view(*shown)) std::cout << line << "\n";
        return 0;
    }
    std::cerr << "no record named " << name << "\n";
    return 2;
}

int png(int width, int height, const std::string& color, const std::string& file) {
    const QColor fill(QString::fromStdString(color));
    // Bad arguments return 2, while a failed save returns 1. QColor also accepts colour names such
    // as "red", so the check is wider than its message says.
    if (!fill.isValid() || width <= 0 || height <= 0) {
        std::cerr << "a size above 0 and a colour #rrggbb are needed\n";
        return 2;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image.save(QString::fromStdString(file), "PNG") ? 0 : 1;
}

int generate(const std::string& page_type, int count, const std::string& file) {
    Json list;
    if (page_type == "weapons") {
        list = vardant::test::generate_weapons(count);
    } else if (page_type == "materials") {
        list = vardant::test::generate_materials(count);
    } else {
        std::cerr << "generate makes weapons or materials\n";
        return 2;
    }
    std::ofstream out(file);
    out << vardant::write_json(list, vardant::JsonStyle::indented()) << "\n";
    // Stream errors stick, so a file that could not be opened is noticed here as well as a failed
    // write, and both return 1.
    return out ? 0 : 1;
}

// Unlike read_records, this keeps the JSON in the shape it has in the file; tiers and bp use it
// and so expect a plain list.
Json read_json(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    return Json::parse(in);
}

// A line reads like "4 est: A x12, B x3". A record without a tier number gets "-" in its place.
int tiers(const std::string& family, const std::string& file) {
    for (const Json& record : data::extrapolate_tiers(read_json(file), family)) {
        const auto number = data::tier_number(record);
        std::string line =
            (number ? std::to_string(*number) : std::string("-")) +
            (data::deep_get(record, "Properties", "IsExtrapolated") == true ? " est: " : " rec: ");
        const Json& materials = data::deep_get(record, "Materials");
        // The array test is part of the loop condition, so a record whose Materials is not an
        // array still gets its line, with nothing after the colon.
        for (size_t i = 0; materials.is_array() && i < materials.size(); ++i) {
            const data::MaterialAmount material = data::read_material_amount(materials[i], "Material");
            line += (i ? ", " : "") + material.name + " x" + data::fmt_int(material.amount);
        }
        std::cout << line << "\n";
    }
    return 0;
}

// The lines "name|amount|TT|markup|cost" and the footer "TT|MU|Total" with the
// markups of the blueprint store (the file; no account).
int bp(const std::string& file, const std::string& name) {
    for (const Json& record : read_json(file)) {
        if (data::get_item_name(record) != name) continue;
        const auto lines = data::material_lines(data::deep_get(record, "Materials"));
        const data::BlueprintMarkups stored = data::load_bp_store(nullptr);
        std::map<int, double> markups;
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto found = stored.find(lines[i].name);
            // Markups are percentages, and a material the store does not know counts as 100.
            const double markup = found != stored.end() ? found->second : 100.0;
            // Keyed by the line's position and not by its name, so two lines of the same material
            // each keep an entry. The totals below are worked out from this same map, which keeps
            // the footer in step with the markups printed above it.
            markups[static_cast<int>(i)] = markup;
            std::cout << lines[i].name << "|" << data::fmt_int(lines[i].amount) << "|"
                      << data::fv(lines[i].line_tt(), 4) << "|" << data::fv(markup, 2) << "%|"
                      << data::fmt_ped(lines[i].cost(markup)) << "\n";
        }
        const data::ConstructionTotals totals = data::construction_totals(lines, markups);
        std::cout << "TT: " << data::ped_text(totals.tt) << "|MU: " << data::ped_text(totals.markup())
                  << "|Total: " << data::ped_text(totals.total) << "\n";
        return 0;
    }
    std::cerr << "no record named " << name << "\n";
    return 2;
}

}  // namespace

// Parses the command line into shared variables, then runs the one subcommand that was given. Exit
// codes from the commands are 0 for success, 2 for a request that cannot be met, such as an
// unknown name, and 1 for a failed write or a thrown error.
int main(int argc, char** argv) {
    CLI::App app{"The wiki's column model, views and calculators by hand"};
    // Exactly one subcommand must be given; the dispatch below relies on this.
    app.require_subcommand(1);
    // Several subcommands bind their options to the same variables. That works because only one of
    // them is parsed in a run.
    std::string page_type;
    std::string file;
    std::vector<std::string> keys;
    auto* cells_command = app.add_subcommand("cells", "Cell texts of every record of a data list");
    cells_command->add_option("TYPE", page_type, "Page type, e.g. weapons")->required();
    cells_command->add_option("FILE", file, "JSON list of records")->required();
    // With the delimiter, "--cols a,b" arrives as the two keys a and b.
    cells_command->add_option("--cols", keys, "Column keys, comma-separated (default: all)")->delimiter(',');
    std::string name;
    auto* view_command = app.add_subcommand("view", "The view dump of one record");
    // CLI11 fills positionals in the order they are added, so the order of these calls is the
    // order the user types.
    view_command->add_option("TYPE", page_type, "Page type")->required();
    view_command->add_option("FILE", file, "JSON list of records")->required();
    view_command->add_option("NAME", name, "The record's name")->required();
    int width = 0;
    int height = 0;
    std::string color;
    auto* png_command = app.add_subcommand("png", "A picture of one colour");
    png_command->add_option("W", width)->required();
    png_command->add_option("H", height)->required();
    png_command->add_option("COLOR", color, "#rrggbb")->required();
    png_command->add_option("FILE", file)->required();
    int count = 0;
    auto* generate_command = app.add_subcommand("generate", "Seeded records of a page type");
    generate_command->add_option("TYPE", page_type, "weapons or materials")->required();
    generate_command->add_option("N", count)->required();
    generate_command->add_option("FILE", file)->required();
    std::string family;
    auto* tiers_command = app.add_subcommand("tiers", "The recorded and estimated tiers of a tier list");
    tiers_command->add_option("FAMILY", family, "Material family, e.g. Weapon")->required();
    tiers_command->add_option("FILE", file, "JSON list of tier records")->required();
    auto* bp_command = app.add_subcommand("bp", "The construction calculator of one blueprint");
    bp_command->add_option("FILE", file, "JSON list of blueprints")->required();
    bp_command->add_option("NAME", name, "The blueprint's name")->required();
    std::string question;
    std::string attack;
    auto* mob_command = app.add_subcommand("mob", "The shared mob functions on one mob of a list");
    mob_command->add_option("QUESTION", question, "groups, stats, spawns or waypoint")->required();
    mob_command->add_option("FILE", file, "JSON list of mobs")->required();
    mob_command->add_option("NAME", name, "The mob's name")->required();
    // Left out, this stays empty, which print_mob_results takes as all three attacks.
    mob_command->add_option("ATTACK", attack, "Primary, Secondary or Tertiary (groups; default: all)");
    // On a usage error or --help the macro prints the text and returns from main, so the dispatch
    // below sees only complete arguments.
    CLI11_PARSE(app, argc, argv);
    try {
        if (view_command->parsed()) return view(argc, argv, page_type, file, name);
        if (png_command->parsed()) return png(width, height, color, file);
        if (generate_command->parsed()) return generate(page_type, count, file);
        if (tiers_command->parsed()) return tiers(family, file);
        if (bp_command->parsed()) return bp(file, name);
        // Mobs go through read_records, so a map by planet is accepted too; the type "mobs" keeps
        // them whole instead of splitting them into maturities.
        if (mob_command->parsed())
            return vardant::tools::print_mob_results(question, read_records("mobs", file), name, attack,
                                                     std::cout, std::cerr);
        // No test is needed for cells: one subcommand is required and the others have returned by
        // now.
        return cells(page_type, file, keys);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
