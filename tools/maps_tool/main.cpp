// vardant-maps-tool: the maps' developer tool (not shipped).
//   paint-planet WxH #base OUT.jpg    paints a test picture of our own
//   load PLANET --site-base URL --api-base URL --cache DIR
//                                     loads a planet as a map view does and
//                                     prints "<Name>: <n> records, image WxH"
//   pan-bench [--records N] [--image 4096|8192]
//                                     replays drags, hovers and wheel steps on a
//                                     1920 x 1080 canvas on the synthetic planet
//                                     and prints the paint times by kind
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QCoreApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/ui/pages/maps/location_search.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/pages/maps/planet_loader.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"
#include "tests/ui/maps/planet_pictures.h"
#include "tests/ui/maps/synthetic_planet.h"

namespace {

using namespace vardant;

// Returns 2 for arguments it refuses and 1 when the picture cannot be written, so a caller can
// tell the two apart.
int paint_planet_command(const std::string& size_text, const std::string& color_text,
                         const std::string& out) {
    int width = 0;
    int height = 0;
    // sscanf returns the number of values it converted: "4096x2048" gives 2 and passes, while
    // "4096" alone gives 1 and is refused before the sides are compared.
    if (std::sscanf(size_text.c_str(), "%dx%d", &width, &height) != 2 || width < 32 || height < 32) {
        std::cerr << "size must be WxH, at least 32x32\n";
        return 2;
    }
    const QColor base(QString::fromStdString(color_text));
    if (!base.isValid()) {
        std::cerr << "not a colour: " << color_text << "\n";
        return 2;
    }
    QImageWriter writer(QString::fromStdString(out), "jpg");
    writer.setQuality(85);
    if (!writer.write(test::paint_planet(QSize(width, height), base))) {
        std::cerr << "cannot write " << out << ": " << writer.errorString().toStdString() << "\n";
        return 1;
    }
    std::cout << "wrote " << out << "\n";
    return 0;
}

// Follows the path of a map view: the loader fetches on its own thread and hands the result to a
// receiver on this one. The command therefore joins the thread, runs the queued events and only
// then looks at the result.
int load_command(const std::string& planet, const std::string& site_base, const std::string& api_base,
                 const std::filesystem::path& cache) {
    AppConfig config;
    config.set_vardant_base_url(site_base);
    config.set_api_base_url(api_base);
    api::DataClientOptions options;
    options.cache_dir = cache;
    auto data_client = std::make_shared<api::DataClient>(config, options);
    const auto folder = data_client->cache_dir() / ui::IMAGE_CACHE_DIR;
    std::filesystem::create_directories(folder);
    // The cache asks for the site address through this function, which refers to the local config.
    // The config must therefore outlive the cache, and it does because it is declared first.
    auto images = std::make_shared<ui::PlanetImageCache>(folder, [&config] { return site_base_url(config); });
    ui::maps::PlanetLoader loader(data_client, images, "maps", "MapsPage");

    QObject receiver;
    // Filled only by the callback. If it is still empty after the events have run, nothing was
    // handed over, and that is reported as a failure.
    std::optional<std::string> line;
    ThreadHandle load = loader.fetch_planet_data(
        ui::planet_slug(planet), &receiver,
        [&](const QString&, const Json& record, const QImage& image, ui::maps::SharedRecords locations) {
            // A record without a "Name" is printed under the name typed on the command line.
            line = record.value("Name", planet) + ": " + std::to_string(locations->size()) +
                   " records, image " + std::to_string(image.width()) + "x" + std::to_string(image.height());
        });
    load.join();
    QCoreApplication::processEvents();  // the hand-over was queued before the thread ended
    data_client->close();
    if (!line) {
        std::cerr << "no planet data for " << planet << "\n";
        return 1;
    }
    std::cout << *line << "\n";
    return 0;
}

// One entry in times, in milliseconds, for each paint; drawn is the sum of the canvas's drawn
// counts over the same paints, so dividing it by the number of times gives the mean.
struct PaintTimes {
    std::vector<double> times;
    double drawn = 0;
};

// Sorts the caller's times in place, so their order in time is lost. At least one time is
// required, because the last element is read and the mean divides by the count.
void print_times(const std::string& label, PaintTimes& sample) {
    std::vector<double>& sorted = sample.times;
    std::sort(sorted.begin(), sorted.end());
    // The position is cut down to a whole index, without interpolation. With 300 times, p50 is 0.5
    // * 299 = 149.5, index 149, and p95 is 284.05, index 284; with 40 times they are indexes 19
    // and 37.
    const auto at_fraction = [&](double p) { return sorted[static_cast<size_t>(p * (sorted.size() - 1))]; };
    std::printf("%-24s %3zu frames: p50 %6.2f, p95 %6.2f, max %6.2f ms; mean drawn %.1f\n", label.c_str(),
                sorted.size(), at_fraction(0.5), at_fraction(0.95), sorted.back(),
                sample.drawn / static_cast<double>(sorted.size()));
}

// Replays, on the synthetic planet with every layer on, with and without a
// search dimming the rest: a drag of 300 steps and a hover over 300 spots at
// the smallest zoom, zoom 1 and zoom 5 (whole pixels, as a pointer moves),
// then 20 wheel steps out and 20 in.
// Times one paint after each step.
int pan_bench_command(int records, int image_size) {
    // Refused before the planet and its picture are built.
    if (image_size != 4096 && image_size != 8192) {
        std::cerr << "--image must be 4096 or 8192\n";
        return 2;
    }
    // Planet and picture are built once and shared by both passes, so the plain and the dimmed
    // times are measured on the same data.
    const test::SyntheticPlanet planet = test::make_synthetic_planet(7, records);
    const QImage picture = test::synthetic_planet_picture(image_size);
    // Each pass gets a new canvas, so neither the search nor the view of the first pass carries
    // over into the second.
    for (const bool dimmed : {false, true}) {
        ui::MapCanvas canvas;
        canvas.resize(1920, 1080);
        canvas.set_planet(planet.planet, picture, planet.locations);
        canvas.set_layers(ui::maps::visible_types({true, true, true, true, true}));
        if (dimmed) canvas.set_search_results(ui::maps::rank_locations(*planet.locations, "cal").ids);
        // The target has the size of the canvas and is reused for every paint, so allocating it is
        // not part of the measured times. Premultiplied ARGB is a format that Qt's raster painter
        // handles efficiently.
        QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        // Only the render call lies between the two clock readings. The drawn count is read
        // afterwards and belongs to the paint just made.
        const auto paint = [&](PaintTimes& sample) {
            const auto start = std::chrono::steady_clock::now();
            canvas.render(&target);
            sample.times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            sample.drawn += canvas.last_drawn();
        };
        // sendEvent delivers directly and returns after the canvas has handled the event, so the
        // next paint already shows its effect. The same point serves as local and global position.
        const auto send_mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                                    Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &event);
        };
        const ui::MapScale& scale = canvas.scale();
        const QPointF middle = canvas.center();
        // Turns the middle of the canvas back into map coordinates, in the shape of a location
        // record as center_on takes it. Latitude grows upwards while pixels grow downwards, hence
        // the subtraction from the top edge. With px 0, py 0, ph 1000 and r 2, the pixel (100,
        // 200) becomes longitude 200 and latitude 600. It is computed once, so each zoom starts
        // from the same spot.
        const Json centre = {{"Properties",
                              {{"Coordinates",
                                {{"Longitude", scale.px + middle.x() * scale.r},
                                 {"Latitude", scale.py + scale.ph - middle.y() * scale.r}}}}}};
        const std::string kind = dimmed ? ", dimmed" : "";
        // 0 is not a real zoom here but stands for the canvas's own minimum, which is asked for
        // below.
        for (const double zoom : {0.0, 1.0, 5.0}) {
            canvas.center_on(centre, zoom > 0 ? zoom : canvas.min_zoom());
            const std::string at_zoom = zoom > 0 ? "zoom " + std::to_string(int(zoom)) : "smallest zoom";
            // This sample is never printed: whatever the first frame at a new zoom costs on top
            // stays out of the pan times.
            PaintTimes first;  // the first showing of this zoom
            paint(first);
            PaintTimes pan;
            QPointF at(960, 540);
            send_mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            for (int step = 0; step < 300; ++step) {
                // The direction turns by 0.05 radians a step while each move is about 6 pixels
                // long, so the drag runs in a circle of roughly 120 pixels radius, a little over
                // two turns in 300 steps, and stays on the canvas. Step 0 moves by (6, 0), step 10
                // by (5, 3).
                const double angle = step * 0.05;
                at += QPointF(std::round(6 * std::cos(angle)), std::round(6 * std::sin(angle)));
                // No button changes during a move, so the button is none, while the held buttons
                // still name the left one. That is what sets a drag apart from the hover below,
                // which passes none for both.
                send_mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
                paint(pan);
            }
            // Ends the drag before the hover starts, so that the moves below do not arrive while a
            // press is still open.
            send_mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            print_times("pan, " + at_zoom + kind, pan);
            PaintTimes hover;
            for (int step = 0; step < 300; ++step) {
                // The two sines run at different rates, so the pointer sweeps over an area instead
                // of going back and forth on one line. It stays between x 260 and 1660 and y 140
                // and 940, inside the canvas.
                const QPointF spot(960 + 700 * std::sin(step * 0.021), 540 + 400 * std::sin(step * 0.037));
                send_mouse(QEvent::MouseMove, spot, Qt::NoButton, Qt::NoButton);
                paint(hover);
            }
            print_times("hover, " + at_zoom + kind, hover);
        }
        // Runs after the zoom loop, so the steps start from zoom 5, where the last drag left the
        // view.
        PaintTimes wheel;
        const QPointF at(960, 540);
        for (int step = 0; step < 40; ++step) {
            // 120 is one notch of an ordinary wheel in Qt's angle units. Steps 0 to 19 turn it one
            // way and steps 20 to 39 turn it back by the same amount.
            const int delta = step < 20 ? -120 : 120;
            QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&canvas, &event);
            paint(wheel);
        }
        print_times("wheel steps" + kind, wheel);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor chooses the platform plugin. Without a
    // setting the tool runs with no display; a platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    log::init(false);

    CLI::App cli{"Developer tool of the maps"};
    cli.require_subcommand(1);
    std::string size_text;
    std::string color_text;
    std::string out;
    auto* paint = cli.add_subcommand("paint-planet", "Paint a test planet picture as JPEG");
    paint->add_option("size", size_text, "WxH")->required();
    paint->add_option("base", color_text, "#rrggbb")->required();
    paint->add_option("out", out, "OUT.jpg")->required();

    std::string planet;
    std::string site_base;
    std::string api_base;
    std::filesystem::path cache;
    auto* load = cli.add_subcommand("load", "Load a planet as a map view does");
    load->add_option("planet", planet, "Planet name")->required();
    load->add_option("--site-base", site_base, "Site base address")->required();
    load->add_option("--api-base", api_base, "Public data API base address")->required();
    load->add_option("--cache", cache, "Data cache folder")->required();

    // The defaults must be in place before the options are added, because capture_default_str
    // copies the current values into the help text.
    int records = 20000;
    int image_size = 4096;
    auto* pan = cli.add_subcommand("pan-bench", "Time canvas paints while panning, hovering and zooming");
    pan->add_option("--records", records, "Locations of the synthetic planet")->capture_default_str();
    pan->add_option("--image", image_size, "Picture size, 4096 or 8192")->capture_default_str();

    CLI11_PARSE(cli, argc, argv);
    // One subcommand is required, so when neither of these two was chosen it was "load".
    if (*paint) return paint_planet_command(size_text, color_text, out);
    if (*pan) return pan_bench_command(records, image_size);
    return load_command(planet, site_base, api_base, cache);
}
