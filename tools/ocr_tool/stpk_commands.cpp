// "stpk build" and "stpk dump".
#include "client/core/json.h"
#include "client/ocr/stpk.h"
#include "tests/support/ocr/pack_builder.h"
#include "tools/ocr_tool/ocr_tool_commands.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace vardant::tools {
namespace {

// Two ways of building share these options. With digits set, grid and variants count and
// names_from stays empty; otherwise names_from supplies the texts, and grid and variants are not
// used.
struct BuildOptions {
    bool digits = false;
    std::string names_from;
    int size = 13;
    std::string grid = "8x12";
    int variants = 4;
    bool compress = false;
    std::string font;
    std::string out;
};

// Turns WIDTHxHEIGHT into two positive numbers. In 8x12 the x is at 1, so the width must use up 1
// character and the height the remaining 4 - 1 - 1 = 2. Text left over, as in 8x12px, is refused,
// which stoi alone would let pass.
std::pair<int, int> parse_grid(const std::string& text) {
    const auto x = text.find('x');
    try {
        if (x == std::string::npos) throw std::invalid_argument(text);
        std::size_t used = 0;
        const int w = std::stoi(text.substr(0, x), &used);
        if (used != x) throw std::invalid_argument(text);
        const int h = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1 || w <= 0 || h <= 0) throw std::invalid_argument(text);
        return {w, h};
    } catch (const std::exception&) {
        // A missing x, text that is no number, a number too large for int and a size of zero or
        // less end in this one message.
        throw std::runtime_error("--grid must be WIDTHxHEIGHT, got \"" + text + "\"");
    }
}

// Texts of a reference list: a JSON array of records with "name", or of texts.
std::vector<std::string> read_names(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const Json list = Json::parse(in);
    if (!list.is_array()) throw std::runtime_error(path + " is not a JSON array");
    std::vector<std::string> names;
    for (const Json& item : list) {
        // name refers into list, so nothing is copied until the text is taken. A record without
        // "name", or a name that is not text, throws.
        const Json& name = item.is_object() ? item.at("name") : item;
        names.push_back(name.get<std::string>());
    }
    return names;
}

// Renders with the given font, or the default one when the option is empty, and writes the pack to
// out. Failures leave as exceptions, so 0 is the only status returned.
int build(const BuildOptions& options) {
    const test::GlyphRenderer renderer(options.font.empty() ? test::GlyphRenderer::default_font()
                                                            : std::filesystem::path(options.font));
    test::StpkWriter pack;
    if (options.digits) {
        const auto [w, h] = parse_grid(options.grid);
        pack = test::build_digit_pack(renderer, options.size, w, h, options.variants);
    } else {
        pack = test::build_text_pack(renderer, read_names(options.names_from), options.size);
    }
    // Set after the pack is built: the assignments above replace the whole object and would undo
    // an earlier value.
    pack.compress = options.compress;
    pack.write(options.out);
    return 0;
}

// Rows become inner arrays, so a grid 8 wide and 12 high gives 12 arrays of 8 numbers. Reading
// elements as std::uint8_t needs a single-channel 8-bit matrix; JSON stores them as numbers, not
// characters.
std::string grid_text(const cv::Mat& grid) {
    Json rows = Json::array();
    for (int y = 0; y < grid.rows; ++y) {
        Json row = Json::array();
        for (int x = 0; x < grid.cols; ++x) row.push_back(grid.at<std::uint8_t>(y, x));
        rows.push_back(std::move(row));
    }
    return write_json(rows);
}

int dump(const std::string& path) {
    const ocr::StpkPack pack = ocr::read_stpk(path);
    const auto& h = pack.header;
    std::cout << fmt::format(
        "version={} num_entries={} grid={}x{} font_size={} bits_per_pixel={} right_align={} x_offset={} "
        "y_offset={} font_name={}\n",
        h.version, h.num_entries, h.grid_w, h.grid_h, h.font_size, h.bits_per_pixel, h.right_align,
        h.x_offset, h.y_offset, h.font_name);
    for (std::size_t i = 0; i < pack.entries.size(); ++i) {
        const auto& e = pack.entries[i];
        // The text goes out as JSON, so quotes and line breaks in it are escaped and cannot be
        // taken for the fields that follow.
        std::cout << fmt::format("{}: text={} bitmap={}x{} content={}x{} grid={}\n", i,
                                 write_json(Json(e.text)), e.bitmap_w, e.bitmap_h, e.content_w, e.content_h,
                                 grid_text(e.grid));
    }
    return 0;
}

}  // namespace

void add_stpk_commands(CLI::App& app, int& status) {
    auto* stpk = app.add_subcommand("stpk", "Template packs");
    stpk->require_subcommand(1);

    auto options = std::make_shared<BuildOptions>();
    auto* build_command = stpk->add_subcommand("build", "Render a pack of our own with FreeType");
    auto* digits = build_command->add_flag("--digits", options->digits, "Digits 0 to 9 with variants");
    auto* names = build_command->add_option("--names-from", options->names_from,
                                            "JSON list of records with \"name\" (or of texts)");
    // This refuses both options at once but not the lack of both, which is why the callback checks
    // for a missing choice.
    digits->excludes(names);
    build_command->add_option("--size", options->size, "Pixel size")->check(CLI::PositiveNumber);
    build_command->add_option("--grid", options->grid, "Digit grid WIDTHxHEIGHT");
    build_command->add_option("--variants", options->variants, "Pen offsets per digit")
        ->check(CLI::PositiveNumber);
    build_command->add_flag("--compress", options->compress, "Store the body as one zlib stream");
    build_command->add_option("--font", options->font, "Font file (default: DejaVu Sans)");
    build_command->add_option("--out", options->out, "Pack to write")->required();
    build_command->callback([options, &status] {
        // Without this test, build would try to open a file with an empty name. ValidationError is
        // one of CLI11's own error types, so it travels the same way as the library's parse
        // errors.
        if (!options->digits && options->names_from.empty()) {
            throw CLI::ValidationError("stpk build", "give --digits or --names-from");
        }
        status = build(*options);
    });

    auto path = std::make_shared<std::string>();
    auto* dump_command = stpk->add_subcommand("dump", "Print a pack's header and entries");
    dump_command->add_option("pack", *path, "Pack file")->required();
    dump_command->callback([path, &status] { status = dump(*path); });
}

}  // namespace vardant::tools
