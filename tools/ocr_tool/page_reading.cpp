/*
 * Runs the screen reader once over a still picture of the game and checks what it read against a
 * scene's truth. read_page serves the picture as the frame of a made-up game window, lets the
 * orchestrator find the panel, the table and the page number in it, and collects the "matched"
 * debug rows from the event bus meanwhile. compare_with_truth pairs readings and debug rows by
 * position, then finds each truth row by the screen y of its debug row. The pairing holds only
 * while both lists of the report run in the same order.
 */
#include "tools/ocr_tool/page_reading.h"

#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/numbers.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/page_reader.h"
#include "client/ocr/skills_window_detector.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/temp_dir.h"
#include "tools/ocr_tool/scene_reading.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace vardant::tools {
namespace {

namespace fs = std::filesystem;

std::string text_or_empty(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// Adds a line only when the texts differ. The caller relies on this: it tells a clean row by the
// list not having grown.
void compare(std::vector<std::string>& out, int row, const char* what, const std::string& read,
             const std::string& expected) {
    if (read != expected)
        out.push_back(fmt::format("row {}: {} read '{}', truth '{}'", row, what, read, expected));
}

// Both sides of a comparison go through this, so differences beyond the fourth decimal do not
// count: 12.34561 and 12.34564 both become 12.3456.
std::string four(double value) { return format_fixed(round_to(value, 4), 4); }

}  // namespace

PageReport read_page(const cv::Mat& game, const fs::path& assets, const fs::path& data) {
    const test::TempDir scratch("vardant-ocr-tool-read-page");
    const fs::path package = scratch.path() / "package";
    const fs::path work = scratch.path() / "work";
    fs::create_directories(package);
    fs::create_directories(work);
    // A copy, so that the reader's debug images and captures stay out of the scene.
    fs::copy(assets, package / "assets", fs::copy_options::recursive);
    fs::copy(data, package / "data", fs::copy_options::recursive);

    // The window has its corner at 0, 0 and the size of the picture, so screen coordinates are
    // picture coordinates. The crops below depend on this, as they apply the layout's rectangles
    // to the picture directly.
    auto frames = std::make_shared<test::FrameSource>(ocr::GameWindow{1, 0, 0, game.cols, game.rows});
    frames->show(game);
    EventBus bus;
    AppConfig config;
    Database db(work / "data" / "vardant_client.db");

    PageReport report;
    std::mutex mutex;
    // Subscribed before the orchestrator exists, so no row can be missed. Rows of other types are
    // dropped, because the list has to match the readings one for one. The lock keeps it whole if
    // rows arrive from different threads.
    const auto token = bus.subscribe(ocr::debug_row_event, [&](const Json& row) {
        if (row.value("type", "") != "matched") return;
        std::lock_guard lock(mutex);
        report.matched_rows.push_back(row);
    });

    ocr::ScanEnvironment env;
    env.frames = frames;
    env.package_dir = package;
    env.working_dir = work;
    // Throws in place of fetching, so a scene that would need a request shows up as an error
    // instead of depending on the network.
    env.fetcher = [](const ocr::ReferenceRequest& request) -> std::string {
        throw std::runtime_error("a scene makes no requests (" + request.url + ")");
    };
    {
        // Lives in its own block because it is given references to the config, the bus and the
        // database. It is stopped and released while they still exist, and before the subscription
        // ends.
        auto orchestrator = std::make_shared<ocr::ScanOrchestrator>(config, bus, db, env);
        report.bounds = orchestrator->detector().detect();
        // Without a detected panel there is no layout to work from, so the report is returned with
        // no regions, readings or page number.
        if (report.bounds) {
            orchestrator->font_matcher().calibrate();
            const ocr::ScanLayout layout = orchestrator->compute_layout(*report.bounds);
            const cv::Rect image(0, 0, game.cols, game.rows);
            const cv::Rect table = layout.table_rect();
            report.debug_regions = orchestrator->debug_regions(layout);
            // The overlap equals the table only when the table lies wholly in the picture;
            // cropping beyond the edge would throw. In a picture 1000 wide, a table at x 900 of
            // width 200 overlaps by only 100 and is not read.
            report.table_inside = (table & image) == table;
            if (report.table_inside) {
                // The clone gives the reader pixels of its own, so nothing it does to them can
                // reach the caller's picture.
                auto readings = orchestrator->page_reader().scan_table_image(
                    game(table).clone(), layout.col_ranges, layout.window_bounds, layout.table_sy);
                // An empty optional means the page was thrown away, which is not the same as an
                // accepted page with no rows.
                report.discarded = !readings;
                if (readings) report.readings = std::move(*readings);
            }
            // Read independently of the table, so the page number is there even when the table is
            // cut off or discarded.
            const cv::Rect pagination = layout.pagination_rect();
            if ((pagination & image) == pagination)
                report.pagination = orchestrator->page_reader().read_pagination(game(pagination).clone());
        }
        orchestrator->stop();
    }
    // The handler refers to the local report and mutex, so it must be gone from the bus before
    // this function returns.
    bus.unsubscribe(ocr::debug_row_event, token);
    return report;
}

TruthComparison compare_with_truth(const PageReport& report, const Json& truth) {
    TruthComparison out;
    const Json& rows = truth.at("rows");
    if (rows.is_null()) {
        out.differences.push_back("the scene has no row truth: its panel is not wholly in the capture");
        return out;
    }
    out.expected = static_cast<int>(rows.size());
    // A discarded page has no rows to compare one by one: either all of them count as matching or
    // the page gives a single difference.
    if (truth.value("discarded", false)) {
        // Nothing of a discarded page is stored or published but its debug rows.
        if (report.discarded) {
            out.matching = out.expected;
        } else {
            out.differences.push_back("the page was accepted, the truth discards it");
        }
        return out;
    }
    if (report.discarded) out.differences.push_back("the page was discarded");
    // A difference in count is reported, but the comparison goes on with as many pairs as the
    // shorter list allows.
    if (report.readings.size() != report.matched_rows.size())
        out.differences.push_back(fmt::format("{} readings but {} matched debug rows", report.readings.size(),
                                              report.matched_rows.size()));
    // Readings by the screen y of their row.
    std::map<int, std::size_t> by_y;
    for (std::size_t i = 0; i < report.readings.size() && i < report.matched_rows.size(); ++i)
        by_y[report.matched_rows[i].at("y").get<int>()] = i;
    for (const Json& row : rows) {
        const int index = row.at("index").get<int>();
        const auto found = by_y.find(row.at("y").get<int>());
        // A truth row without a name is judged only by whether it was read.
        if (row.at("name").is_null()) {
            // Painted pixels: no reading when too few; otherwise left to the matcher.
            const bool read = found != by_y.end();
            // Taken out here as well, or the last loop would report it as a reading that the truth
            // lacks.
            if (read) by_y.erase(found);
            // A null "reading" accepts either outcome, true asks for a reading and false asks for
            // none.
            if (row.at("reading").is_null() || read == row.at("reading").get<bool>()) {
                ++out.matching;
            } else {
                out.differences.push_back(
                    fmt::format("row {}: {}", index, read ? "read, the truth has no reading" : "no reading"));
            }
            continue;
        }
        if (found == by_y.end()) {
            out.differences.push_back(
                fmt::format("row {}: no reading (truth '{}')", index, row.at("name").get<std::string>()));
            continue;
        }
        const ocr::SkillReading& reading = report.readings[found->second];
        const Json& debug = report.matched_rows[found->second];
        // The entry goes once its index has been used, so what remains at the end are the readings
        // that no truth row claimed.
        by_y.erase(found);
        const std::size_t before = out.differences.size();
        auto& d = out.differences;
        const std::string name = row.at("name").get<std::string>();
        const bool split = row.value("name_split", false);
        // A name that splits into two runs is noted separately and not as a difference, whatever
        // was read for it.
        if (split) {
            out.split_names.push_back(
                fmt::format("row {}: '{}' falls apart into two runs of text, read as '{}'", index, name,
                            reading.skill_name));
        } else {
            compare(d, index, "name", reading.skill_name, name);
        }
        compare(d, index, "rank", reading.rank, row.at("rank").get<std::string>());
        // The debug row's "?" and a value that is not text both count as empty, so they agree with
        // a truth that has no points.
        const std::string digits = text_or_empty(debug.at("points"));
        compare(d, index, "points", digits == "?" ? "" : digits, row.at("points").get<std::string>());
        compare(d, index, "rank bar", four(reading.rank_bar_percent),
                four(row.at("rank_bar_percent").get<double>()));
        compare(d, index, "points bar", four(reading.progress_percent),
                four(row.at("progress_percent").get<double>()));
        compare(d, index, "current points", four(reading.current_points),
                four(row.at("current_points").get<double>()));
        compare(d, index, "mismatch", reading.is_mismatch ? "true" : "false",
                row.at("is_mismatch").get<bool>() ? "true" : "false");
        // A split name that was read wrongly adds no difference but does not match either. With 12
        // rows and one such name, matching ends at 11 while the list of differences can be empty.
        if (d.size() == before && !(split && reading.skill_name != name)) ++out.matching;
    }
    // The map is ordered by y, so the leftover readings are listed from the top of the screen
    // down.
    for (const auto& [y, i] : by_y)
        out.differences.push_back(
            fmt::format("reading '{}' at y {} is not in the truth", report.readings[i].skill_name, y));
    return out;
}

}  // namespace vardant::tools
