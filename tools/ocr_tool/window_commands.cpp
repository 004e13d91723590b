// "find-window" and "capture".
#include "client/core/logger.h"
#include "client/ocr/game_window.h"
#include "client/ocr/png_file.h"
#include "client/ocr/screen_capturer.h"
#include "tools/ocr_tool/ocr_tool_commands.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace vardant::tools {
namespace {

// region is either empty or holds exactly four numbers, as its option demands, so capture may
// index it after testing for empty alone.
struct CaptureOptions {
    bool window = false;
    std::vector<int> region;
    bool full = false;
    int monitor = 1;
    bool no_shm = false;
    std::string out;
};

int capture(const CaptureOptions& options) {
    // Set before the capturer exists, so that its grabs are made with the setting in place.
    if (options.no_shm) platform::x11_force_get_image(true);
    ocr::ScreenCapturer capturer;
    cv::Mat image;
    if (options.window) {
        const auto window = ocr::find_game_window();
        if (!window) {
            std::cerr << "error: no game window\n";
            return 1;
        }
        // Position and size come from the same lookup as the id, so the rectangle belongs to the
        // window being captured.
        image = capturer.capture_window(window->window_id,
                                        cv::Rect(window->x, window->y, window->width, window->height));
    } else if (!options.region.empty()) {
        image = capturer.capture_region(options.region[0], options.region[1], options.region[2],
                                        options.region[3]);
    } else {
        // Reached with --full, since the callback lets no call without a source through; monitor
        // is used in no other case.
        image = capturer.capture_full_screen(options.monitor);
    }
    // An empty image gets its own message and status 1, while a failed write throws.
    if (image.empty()) {
        std::cerr << "error: the capture is empty\n";
        return 1;
    }
    if (!ocr::write_png(options.out, image)) throw std::runtime_error("cannot write " + options.out);
    return 0;
}

}  // namespace

void add_window_commands(CLI::App& app, int& status) {
    auto* find = app.add_subcommand("find-window", "Find the game window and log what was found");
    find->callback([&status] {
        // What was found is reported through the log alone, so logging is switched on before the
        // search.
        log::init(true);
        status = ocr::find_game_window() ? 0 : 1;
    });

    auto options = std::make_shared<CaptureOptions>();
    auto* command =
        app.add_subcommand("capture", "Capture the game window, a rectangle or a monitor to a PNG");
    auto* window = command->add_flag("--window", options->window, "The game window, found like find-window");
    auto* region =
        command->add_option("--region", options->region, "X,Y,WIDTH,HEIGHT")->delimiter(',')->expected(4);
    auto* full = command->add_flag("--full", options->full, "A whole monitor");
    command->add_option("--monitor", options->monitor, "Monitor index for --full (0 and 1: the X screen)");
    command->add_flag("--no-shm", options->no_shm, "Grab with XGetImage even where MIT-SHM is offered");
    command->add_option("--out", options->out, "PNG to write")->required();
    // These two calls cover the three pairs, so at most one source can be given. They do not
    // demand one; the callback does.
    window->excludes(region, full);
    region->excludes(full);
    command->callback([options, &status] {
        // --monitor alone is not enough: without --full no source counts as chosen.
        if (!options->window && options->region.empty() && !options->full) {
            throw CLI::ValidationError("capture", "give --window, --region or --full");
        }
        log::init(true);
        status = capture(*options);
    });
}

}  // namespace vardant::tools
