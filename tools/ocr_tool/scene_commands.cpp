// "scene render" and "detect".
#include "client/ocr/skills_window_detector.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/ocr/scene_file.h"
#include "tests/support/temp_dir.h"
#include "tools/ocr_tool/ocr_tool_commands.h"
#include "tools/ocr_tool/scene_reading.h"

#include <fmt/format.h>

#include <iostream>
#include <stdexcept>

namespace vardant::tools {
namespace {

namespace fs = std::filesystem;

struct RenderOptions {
    std::string scene;
    std::string out;
    std::string variant;
    std::string refdata;
};

// The overrides are applied to the description before it is written: first the reference folder,
// then the variant. An option left empty keeps what the scene file says.
int render(const RenderOptions& options) {
    test::SceneDescription description = test::read_scene_file(options.scene);
    if (!options.refdata.empty()) description.refdata_dir = options.refdata;
    if (!options.variant.empty()) test::apply_variant(description, options.variant);
    test::write_scene(description, options.out);
    std::cout << "scene " << description.name << " written to " << options.out << "\n";
    return 0;
}

// Corner first, then size: a rectangle 300 wide and 200 high at (10, 20) gives (10,20,300,200).
std::string rect_text(const cv::Rect& r) { return fmt::format("({},{},{},{})", r.x, r.y, r.width, r.height); }

// Prints a single line whatever the outcome, with status 1 when no panel was found.
int detect(const std::string& game_path, const std::string& assets) {
    const cv::Mat game = read_game_image(game_path);
    const test::TempDir scratch("vardant-ocr-tool-detect");
    const DetectedPanel found = detect_panel(game, assets, scratch.path());
    if (!found.bounds) {
        // The score is worked out apart from the detection, so it exists without a panel too and
        // shows how close the title came.
        std::cout << fmt::format("panel=none score={:.3f}\n", found.score);
        return 1;
    }
    std::string headers;
    if (found.headers) {
        // Walking COL_HEADER_PATHS and not the matches gives the names a fixed order. The comma
        // goes in front of the second and later names, so the list has none at its end.
        for (const auto& column : ocr::COL_HEADER_PATHS) {
            if (!found.headers->count(column.column)) continue;
            headers += (headers.empty() ? "" : ",") + std::string(column.column);
        }
    }
    // The panel is in capture coordinates but the title is relative to the panel: a title at (5,
    // 8) in a panel at (100, 50) lies at (105, 58) in the capture.
    std::cout << fmt::format("panel={} title={} headers={} score={:.3f}\n", rect_text(*found.bounds),
                             found.title ? rect_text(*found.title) : "none",
                             headers.empty() ? "none" : headers, found.score);
    return 0;
}

}  // namespace

void add_scene_commands(CLI::App& app, int& status) {
    auto* scene = app.add_subcommand("scene", "Synthetic game captures with their truth");
    // scene does nothing by itself, so parsing fails when no subcommand follows.
    scene->require_subcommand(1);
    auto options = std::make_shared<RenderOptions>();
    auto* render_command = scene->add_subcommand("render", "Render a scene description into a folder");
    render_command->add_option("scene", options->scene, "Scene description (JSON)")->required();
    render_command->add_option("--out", options->out, "Folder to write")->required();
    render_command->add_option(
        "--variant", options->variant,
        "Text rendering the packs never saw (pen_0.25, spacing_-1, blur_0.5, gamma_1.2, ...)");
    render_command->add_option("--refdata", options->refdata,
                               "Reference caches (default: ../refdata beside it)");
    render_command->callback([options, &status] { status = render(*options); });

    // first is the capture and second the template folder. The pair is shared with the callback
    // because parsing fills it after this function has returned.
    auto paths = std::make_shared<std::pair<std::string, std::string>>();
    auto* detect_command = app.add_subcommand("detect", "Find the Skills panel in a game capture");
    detect_command->add_option("game", paths->first, "Game capture (PNG)")->required();
    detect_command->add_option("--assets", paths->second, "Folder of the template images")->required();
    detect_command->callback([paths, &status] { status = detect(paths->first, paths->second); });
}

}  // namespace vardant::tools
