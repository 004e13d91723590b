// "read-cell" and "read-page".
#include "client/core/logger.h"
#include "client/ocr/font_matcher.h"
#include "tests/support/ocr/scene_file.h"
#include "tests/support/temp_dir.h"
#include "tools/ocr_tool/ocr_tool_commands.h"
#include "tools/ocr_tool/page_reading.h"
#include "tools/ocr_tool/scene_reading.h"

#include <fmt/format.h>

#include <opencv2/imgproc.hpp>

#include <iostream>
#include <stdexcept>

namespace vardant::tools {
namespace {

namespace fs = std::filesystem;

// Filled while the command line is parsed and read once the command's callback runs. An empty
// check selects plain printing over comparison, so the field doubles as the mode switch.
struct PageOptions {
    std::string game;
    std::string assets;
    std::string data;
    std::string check;
    bool verbose = false;
};

struct CellOptions {
    std::string cell;
    std::string assets;
    std::string data;
    std::string kind;
    bool verbose = false;
};

// Reads the page once, then either prints it or compares it with a truth file. Without check the
// status is 1 for a missing panel or a discarded page and 0 otherwise; with check it is 0 only
// when the comparison finds all rows matching and no difference. What read_page throws passes
// through to the caller.
int read_page_command(const PageOptions& options) {
    if (options.verbose) log::init(true);
    const PageReport report = read_page(read_game_image(options.game), options.assets, options.data);
    if (options.check.empty()) {
        if (!report.bounds) {
            std::cout << "panel not found\n";
            return 1;
        }
        if (!report.table_inside) std::cout << "the table crop leaves the capture\n";
        if (report.discarded) std::cout << "page discarded\n";
        // readings and matched_rows are walked with one index, so matched_rows must hold at least
        // as many entries as readings, in the same order. A row without a points value in its
        // debug data prints "?" there.
        for (std::size_t i = 0; i < report.readings.size(); ++i) {
            const auto& r = report.readings[i];
            std::cout << fmt::format("{} | {} | {} | rank bar {:.2f} | points bar {:.2f} | {:.4f}{}\n",
                                     r.skill_name, r.rank, report.matched_rows[i].value("points", "?"),
                                     r.rank_bar_percent, r.progress_percent, r.current_points,
                                     r.is_mismatch ? " | mismatch" : "");
        }
        if (report.pagination) std::cout << "pagination " << *report.pagination << "\n";
        return report.discarded ? 1 : 0;
    }
    const Json truth = test::read_json_file(options.check);
    // A missing panel does not end the check: a truth without rows may expect none, and otherwise
    // the comparison still has to count the rows that were not read.
    if (!report.bounds && !truth.at("rows").empty()) std::cout << "panel not found\n";
    if (report.bounds && !report.table_inside) std::cout << "the table crop leaves the capture\n";
    const TruthComparison result = compare_with_truth(report, truth);
    for (const auto& line : result.differences) std::cout << line << "\n";
    for (const auto& line : result.split_names) std::cout << line << "\n";
    std::cout << fmt::format("{}/{} rows match truth\n", result.matching, result.expected);
    return result.all_match() ? 0 : 1;
}

// The kind from a cell file written by "scene render" (row_00_name.png, ...).
std::string kind_of(const CellOptions& options) {
    // A kind given by hand wins over the file name and is not checked here; read_cell_command
    // refuses an unknown one.
    if (!options.kind.empty()) return options.kind;
    const std::string stem = fs::path(options.cell).stem().string();
    for (const char* kind : {"name", "rank", "points"}) {
        const std::string suffix = std::string("_") + kind;
        // Length is tested first, as the unsigned subtraction would wrap for a stem shorter than
        // the suffix. For row_00_name the stem has 11 characters and _name has 5, so the
        // comparison starts at 6 and gives name. A stem that is nothing but the suffix is not
        // accepted.
        if (stem.size() > suffix.size() &&
            stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
            return kind;
    }
    throw std::runtime_error("give --kind name, rank or points");
}

int read_cell_command(const CellOptions& options) {
    if (options.verbose) log::init(true);
    const std::string kind = kind_of(options);
    const cv::Mat colour = read_game_image(options.cell);
    cv::Mat gray;
    cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);
    // Declared before the matcher, so it is destroyed after it and outlives the matcher that was
    // given its path.
    const test::TempDir scratch("vardant-ocr-tool-read-cell");
    const fs::path data(options.data);
    ocr::FontMatcher matcher(test::read_reference_names(data / "skill_reference.json"),
                             test::read_reference_names(data / "skill_ranks.json"),
                             ocr::FontMatcherFolders{fs::path(options.assets) / "stpk", scratch.path()});
    // The matcher is prepared in this order before anything is matched. Neither call's outcome is
    // looked at directly; calibrated is asked afterwards and stops the command when there is
    // nothing to match with.
    matcher.pre_initialize();
    matcher.calibrate();
    if (!matcher.calibrated()) throw std::runtime_error("the packs did not load from " + options.assets);
    std::optional<ocr::FontMatch> match;
    if (kind == "points") {
        // Digits are read from the gray and the colour image together, names and ranks from the
        // gray one alone. Points have no fallback: no reading prints none and returns 1.
        const auto digits = matcher.read_points(gray, colour);
        std::cout << "points=" << (digits ? *digits : "none") << "\n";
        return digits ? 0 : 1;
    }
    if (kind == "name") {
        match = matcher.match_skill_name(gray);
        // When match_skill_name gives nothing, the best candidate is printed instead, and the
        // status is then 0 as well. The output does not say which of the two calls gave the name,
        // so the score has to be looked at to judge it.
        if (!match) match = matcher.best_skill_match(gray);
    } else if (kind == "rank") {
        match = matcher.match_rank(gray);
        if (!match) match = matcher.best_rank_match(gray);
    } else {
        // Reached only with a kind given by hand, since the file name yields one of the three
        // handled here.
        throw std::runtime_error("unknown kind \"" + kind + "\"");
    }
    if (!match) {
        std::cout << kind << "=none\n";
        return 1;
    }
    std::cout << fmt::format("{}={} score={:.3f}\n", kind, match->name, match->score);
    return 0;
}

}  // namespace

// The options live in shared pointers held by the callbacks, because CLI11 fills them during
// parsing, after this function has returned. status is captured by reference, so the caller's
// variable must outlive the parse.
void add_read_commands(CLI::App& app, int& status) {
    auto page = std::make_shared<PageOptions>();
    auto* page_command = app.add_subcommand("read-page", "Read the Skills page of a game capture");
    page_command->add_option("game", page->game, "Game capture (PNG)")->required();
    page_command->add_option("--assets", page->assets, "Templates and assets/stpk packs")->required();
    page_command->add_option("--data", page->data, "Reference caches")->required();
    page_command->add_option("--check", page->check, "truth.json of the scene: compare every row");
    page_command->add_flag("--verbose", page->verbose, "Log the reader's debug lines");
    page_command->callback([page, &status] { status = read_page_command(*page); });

    auto cell = std::make_shared<CellOptions>();
    auto* cell_command = app.add_subcommand("read-cell", "Read one name, rank or points cell");
    cell_command->add_option("cell", cell->cell, "Cell image (PNG)")->required();
    cell_command->add_option("--assets", cell->assets, "Folder holding the stpk packs under stpk/")
        ->required();
    cell_command->add_option("--data", cell->data, "Reference caches (the names to match)")->required();
    cell_command->add_option("--kind", cell->kind, "name, rank or points (default: from the file name)");
    cell_command->add_flag("--verbose", cell->verbose, "Log the reader's debug lines");
    cell_command->callback([cell, &status] { status = read_cell_command(*cell); });
}

}  // namespace vardant::tools
