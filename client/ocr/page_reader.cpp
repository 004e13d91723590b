/*
 * Turns a crop of the skills table into readings and judges the page as a whole before keeping
 * them. The crop is cut into row strips and each strip into name, rank, points and bar cells; the
 * font matcher reads the text, the bar reader the fill, and the points combine both. Rows queue
 * their name images, which reach the matcher only once the page is accepted, as do storing and
 * publishing the readings; debug rows and learnt ranks do not wait for that. The page numbers and
 * the displayed total are read from the full game image. Nothing is read until the matcher is
 * calibrated.
 */
#include "client/ocr/page_reader.h"
#include "client/ocr/ocr_log.h"

#include "client/core/clock.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/ocr/crop.h"
#include "client/ocr/debug_maps.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/image_match.h"
#include "client/ocr/navigator.h"
#include "client/ocr/png_file.h"
#include "client/ocr/rank_verifier.h"
#include "client/ocr/skill_estimator.h"
#include "client/ocr/skills_window_detector.h"

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

namespace vardant::ocr {
namespace {

// A grey pixel above this is text in the brightness tests of a row.
constexpr int kTextLevel = 80;
// Rows added below a row image for its label.
constexpr int kLabelRows = 20;

// OpenCV orders channels blue, green, red: column edges are blue, the text limit green, the rank
// bar magenta and the points bar cyan.
const cv::Scalar kColumnLine(255, 100, 0);
const cv::Scalar kTextLine(0, 200, 0);
const cv::Scalar kRankBarLine(255, 0, 255);
const cv::Scalar kPointsBarLine(255, 255, 0);
const cv::Scalar kLabel(200, 200, 200);

cv::Mat to_color(const cv::Mat& image) {
    // An image that already has three channels is returned as it is and shares its pixels with the
    // caller. Empty ones leave here too, because cvtColor throws on them.
    if (image.empty() || image.channels() == 3) return image;
    cv::Mat color;
    cv::cvtColor(image, color, image.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_GRAY2BGR);
    return color;
}

// The colour twin of a crop, when the image it comes from has colour.
cv::Mat color_or_empty(const cv::Mat& image) { return image.channels() == 3 ? image : cv::Mat(); }

int count_text_pixels(const cv::Mat& gray) {
    if (gray.empty()) return 0;
    // Strictly above the level: a pixel of 80 does not count, one of 81 does.
    return cv::countNonZero(gray > kTextLevel);
}

const ColumnRange& column(const ColumnRanges& ranges, std::string_view name) {
    const auto it = ranges.find(name);
    // A missing column throws out of the page scan while rows are still being parsed, before any
    // reading is stored or published.
    if (it == ranges.end()) throw std::invalid_argument(fmt::format("column range '{}' missing", name));
    return it->second;
}

// The cells of a row strip, in x from the name column's start.
PageReader::RowDebugCells row_cells(const cv::Size& strip, const ColumnRanges& ranges,
                                    const std::optional<ColumnRange>& rank_bar,
                                    const std::optional<ColumnRange>& points_bar) {
    const int w = strip.width;
    const int h = strip.height;
    const ColumnRange& name = column(ranges, "name");
    // A strip starts at the name column, so every range is shifted by that column's start. With
    // the name at 40, a rank column of 240 to 300 becomes 200 to 260 in the strip.
    const int base = name.start;
    const ColumnRange& rank = column(ranges, "rank");
    const ColumnRange& points = column(ranges, "points");
    PageReader::RowDebugCells cells;
    // Right edges are capped at the strip's width; left edges are not.
    cells.name_end = std::min(name.end - base - NAME_COL_RIGHT_TRIM, w);
    cells.rank_start = rank.start - base;
    cells.rank_end = std::min(rank.end - base, w);
    cells.points_start = points.start - base;
    cells.points_end = std::min(points.end - base - POINTS_COL_RIGHT_TRIM, w);
    cells.text_height = trunc_int(h * WINDOW_LAYOUT.row_text_ratio);
    // The bars start two rows below the text and leave out the last row of the strip. A strip 30
    // high with text height 20 gives rows 22 up to 29. In a very low strip, 10 high with text
    // height 9, both limits become 10 and the span is empty instead of reversed.
    cells.bar_top = std::min(cells.text_height + 2, h);
    cells.bar_bottom = std::max(cells.bar_top, h - 1);
    // Uses the bar's own horizontal position when the detector knows it, otherwise the full span
    // of the column.
    const auto bar_span = [&](const std::optional<ColumnRange>& bar, int start, int end) {
        if (!bar) return std::pair(start, end);
        return std::pair(bar->start - base, std::min(bar->end - base, w));
    };
    std::tie(cells.rank_bar_start, cells.rank_bar_end) = bar_span(rank_bar, cells.rank_start, cells.rank_end);
    std::tie(cells.points_bar_start, cells.points_bar_end) =
        bar_span(points_bar, cells.points_start, cells.points_end);
    return cells;
}

// The whole name column's text rows, without the right trim: the page's test
// whether a row shows anything at all.
cv::Mat untrimmed_name_text(const cv::Mat& gray_strip, const ColumnRanges& ranges) {
    const ColumnRange& name = column(ranges, "name");
    return crop_edges(gray_strip, 0, 0, name.end - name.start,
                      trunc_int(gray_strip.rows * WINDOW_LAYOUT.row_text_ratio));
}

// Folds empty text into "no text", so that callers have a single failure case to test.
std::optional<std::string> non_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The template image is optional: the pointer stays null when the matcher holds none for this
// name. Otherwise copies of the attempt share one image.
FontAttempt font_attempt(const FontMatcher& matcher, const FontMatch& match) {
    FontAttempt attempt{match.name, match.score, nullptr};
    if (cv::Mat image = matcher.get_skill_template(match.name); !image.empty())
        attempt.template_image = std::make_shared<const cv::Mat>(std::move(image));
    return attempt;
}

}  // namespace

PageReader::PageReader(PageReaderParts parts) : parts_(std::move(parts)) {}

// Works in three passes: parse all rows, judge the page by its share of unreadable ones, then
// store, publish and capture. No value means the page was discarded, while an empty list is an
// accepted page without readings; the monitor loop logs progress only for the latter.
std::optional<std::vector<SkillReading>> PageReader::scan_table_image(const cv::Mat& table_crop,
                                                                      const ColumnRanges& col_ranges,
                                                                      const cv::Rect& window_bounds,
                                                                      int table_screen_y) {
    // The same height cuts the strips and gives the screen position of each row, so the two stay
    // in step.
    const int row_height = parts_.detector.get_row_height(window_bounds.height);
    const std::vector<cv::Mat> strips = preprocessor_.extract_rows(table_crop, row_height);
    // A scan that threw while parsing may have left entries of its page behind.
    pending_captures_.clear();

    std::vector<SkillReading> readings;
    int text_rows = 0;
    int misses = 0;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const int index = static_cast<int>(i);
        // Decides only whether the row counts as content. The test covers the untrimmed name
        // column, while parse_skill_row() looks at the trimmed cell, so a row can have text here
        // and still give no reading.
        const bool has_text =
            count_text_pixels(untrimmed_name_text(to_gray(strips[i]), col_ranges)) >= MIN_BRIGHT_PIXELS;
        if (has_text) ++text_rows;
        // Row positions follow from the index: with the table at 300 and rows 30 high, index 2
        // lies at 360.
        auto reading = parse_skill_row(strips[i], col_ranges, window_bounds,
                                       table_screen_y + index * row_height, row_height, index);
        if (reading) {
            readings.push_back(std::move(*reading));
        } else if (has_text) {
            // Rows without text are not misses, so the blank end of a short page does not count
            // against it.
            ++misses;
        }
    }

    // 3 misses in 10 content rows make 0.3, and a share equal to the limit already discards the
    // page. The first test avoids dividing by zero and lets a page without text through.
    if (text_rows > 0 && static_cast<double>(misses) / text_rows >= MAX_MISS_FRACTION) {
        ocr_log().warning(
            "Scan discarded: {}/{} content rows unmatched ({:.0f}% miss rate >= {:.0f}% threshold)", misses,
            text_rows, 100.0 * misses / text_rows, MAX_MISS_FRACTION * 100.0);
        // The matcher must not learn names from a page whose readings are rejected.
        pending_captures_.clear();
        return std::nullopt;
    }

    for (const SkillReading& reading : readings) {
        found_names_.insert(reading.skill_name);
        // Caught for each reading, so one failed insert does not keep the rest of the page from
        // being stored.
        try {
            parts_.db.insert_skill_snapshot(reading.scan_timestamp.to_iso_string(), reading.skill_name,
                                            reading.rank, reading.current_points, reading.progress_percent,
                                            reading.category);
        } catch (const std::exception& e) {
            // A busy or closed database loses this snapshot, not the page:
            // the Skills page still hears of the reading.
            ocr_log().error("Failed to store skill snapshot: {}", e.what());
        }
        parts_.event_bus.publish(skill_scanned_event, reading);
    }

    // Taken out first, so that a capture that throws leaves nothing queued.
    const std::vector<PendingCapture> pending = std::exchange(pending_captures_, {});
    for (const PendingCapture& capture : pending) {
        // False skips the check below, which is meant for images just captured.
        if (!parts_.font_matcher.capture_skill(capture.name, capture.gray_cell)) continue;
        // The image is matched again straight after the capture and should give its own name. A
        // different answer is only logged; the capture is not undone here.
        const auto check = parts_.font_matcher.match_skill_name(capture.gray_cell);
        if (!check || check->name != capture.name) {
            ocr_log().warning("Post-capture verification failed for '{}': got {}", capture.name,
                              check ? check->name : std::string());
        }
    }
    return readings;
}

// Gives no reading in three cases: too little bright text, an uncalibrated matcher, or no name
// match at all. Once a name is found the row always yields a reading: a missing rank becomes
// "Unknown", and missing digits leave the whole points at zero.
std::optional<SkillReading> PageReader::parse_skill_row(const cv::Mat& row_strip,
                                                        const ColumnRanges& col_ranges,
                                                        const cv::Rect& /*window_bounds*/, int row_screen_y,
                                                        int row_height, int row_index) {
    const cv::Mat gray = to_gray(row_strip);
    const cv::Mat color = to_color(row_strip);
    const RowDebugCells cells = row_cells(gray.size(), col_ranges, parts_.detector.resolve_bar_x("rank_bar"),
                                          parts_.detector.resolve_bar_x("points_bar"));

    const cv::Mat name_text = crop_edges(gray, 0, 0, cells.name_end, cells.text_height);
    if (const int bright = count_text_pixels(name_text); bright < MIN_BRIGHT_PIXELS) {
        double max = 0.0;
        // The maximum serves the log line only; minMaxLoc needs a cell that is not empty.
        if (!name_text.empty()) cv::minMaxLoc(name_text, nullptr, &max);
        ocr_log().debug("Row {}: brightness check failed ({} < {} bright px, cell {}x{}, max={})", row_index,
                        bright, MIN_BRIGHT_PIXELS, name_text.cols, name_text.rows, static_cast<int>(max));
        return std::nullopt;
    }

    // The name is cut over the full height of the strip, whereas the rank and points cells end at
    // the text height, above the bars.
    const cv::Mat name_cell = crop_edges(gray, 0, 0, cells.name_end, gray.rows);
    const cv::Mat rank_cell = crop_edges(gray, cells.rank_start, 0, cells.rank_end, cells.text_height);
    const cv::Mat points_cell = crop_edges(gray, cells.points_start, 0, cells.points_end, cells.text_height);
    const cv::Mat points_color =
        crop_edges(color, cells.points_start, 0, cells.points_end, cells.text_height);
    const cv::Mat rank_bar =
        crop_edges(color, cells.rank_bar_start, cells.bar_top, cells.rank_bar_end, cells.bar_bottom);
    const cv::Mat points_bar =
        crop_edges(color, cells.points_bar_start, cells.bar_top, cells.points_bar_end, cells.bar_bottom);

    FontMatcher& matcher = parts_.font_matcher;
    // A row with text that ends here counts as a miss in scan_table_image().
    if (!matcher.calibrated()) return std::nullopt;
    const std::optional<CellMatch> name_match = matcher.match_skill_name_or_best(name_cell);
    if (!name_match) {
        ocr_log().debug("Row {}: no font match at all (cell {}x{})", row_index, name_cell.cols,
                        name_cell.rows);
        return std::nullopt;
    }
    const std::string name = name_match->match.name;
    // A match below the threshold is still used as the row's name, so the row counts as read and
    // not as a miss.
    if (!name_match->accepted) {
        const double score = name_match->match.score;
        ocr_log().debug("Row {}: font match below threshold, best='{}' (score={:.3f})", row_index, name,
                        score);
        ocr_log().debug("Row {}: using best font match '{}' (score={:.3f}) as fallback", row_index, name,
                        score);
    }
    FontAttempt attempt = font_attempt(matcher, name_match->match);

    // A rank is learnt whatever the page's fate.
    const std::optional<FontMatch> rank = matcher.match_and_learn_rank(rank_cell);
    const std::optional<std::string> digits = non_empty(matcher.read_points(points_cell, points_color));
    // The clone gives the queue its own pixels, independent of the strip the cell was cut from.
    // scan_table_image() decides later whether the image is used.
    pending_captures_.push_back({name, name_cell.clone()});

    double points = 0.0;
    if (digits) {
        if (const auto value = parse_double(*digits)) {
            points = *value;
        } else {
            ocr_log().debug("Points parse failed for '{}' (skill={}), defaulting to 0.0", *digits, name);
        }
    }
    const double points_bar_pct = bar_reader_.read_progress(points_bar);
    // The digits give the whole points and the bar the fraction: "1234" with the bar at 56%
    // becomes 1234.56. Decimals in the text are cut off first, and unread digits with a bar at 40%
    // give 0.4.
    points = std::trunc(points) + points_bar_pct / 100.0;
    const double rank_bar_pct = bar_reader_.read_progress(rank_bar);

    if (SAVE_DEBUG_IMAGES) {
        // Reads the attempt's score, so it has to stay ahead of the move into the debug row below.
        save_row_debug(row_index, row_strip, cells,
                       {name, attempt.score, rank ? rank->name : "?", rank ? rank->score : 0.0,
                        digits ? *digits : "?", rank_bar_pct, points_bar_pct});
    }

    const RankCheck check =
        parts_.rank_verifier.verify(rank ? rank->name : std::string(), points, rank_bar_pct);
    // A mismatch does not reject the row. It is logged only when a rank was read and there are
    // points to compare, and it goes into the debug row in either case.
    if (!check.rank_matches && rank && points > 0) {
        ocr_log().warning("Rank mismatch: '{}' vs expected '{}' for {} pts", rank->name, check.expected_rank,
                          format_shortest(points));
    }

    MatchedDebugRow debug_row;
    debug_row.raw_text = name;
    debug_row.matched_name = name;
    debug_row.rank = rank ? rank->name : "?";
    debug_row.points = digits ? *digits : "?";
    debug_row.progress = points_bar_pct;
    debug_row.rank_bar = rank_bar_pct;
    debug_row.rank_verified = check.rank_matches;
    debug_row.expected_rank = check.expected_rank;
    debug_row.y = row_screen_y;
    debug_row.h = row_height;
    debug_row.font_attempt = std::move(attempt);
    // Sent at once, before the page has been judged, so the rows of a discarded page show up here
    // as well.
    parts_.event_bus.publish(debug_row_event, to_json(DebugRow(std::move(debug_row))));

    SkillReading reading;
    reading.skill_name = name;
    reading.rank = rank ? rank->name : "Unknown";
    reading.current_points = points;
    reading.progress_percent = points_bar_pct;
    reading.rank_bar_percent = rank_bar_pct;
    reading.category = "manual";
    reading.scan_timestamp = parts_.clock.local_now();
    // Comes after the rank, points and bar values are filled in; the mismatch flag and the
    // estimate are read only after this call.
    enrich_skill_reading(reading, parts_.rank_verifier.ranks());
    if (reading.is_mismatch) {
        ocr_log().warning("Points mismatch for {}: estimated={:.1f}, OCR={} (rank={}, rank_bar={:.2f}%)",
                          name, reading.estimated_points, static_cast<std::int64_t>(std::trunc(points)),
                          reading.rank, rank_bar_pct);
    }
    return reading;
}

// Reads the two numbers separately and joins them with a slash of its own, so the slash on screen
// need not be recognised.
std::optional<std::string> PageReader::read_pagination(const cv::Mat& pagination_crop) {
    if (!parts_.font_matcher.calibrated()) return std::nullopt;
    const cv::Mat gray = to_gray(pagination_crop);
    const cv::Mat color = color_or_empty(pagination_crop);
    const auto read = [&](int x0, int x1) {
        const cv::Mat part_color = color.empty() ? cv::Mat() : crop_edges(color, x0, 0, x1, color.rows);
        return non_empty(parts_.font_matcher.read_points(crop_edges(gray, x0, 0, x1, gray.rows), part_color));
    };

    // Split at the first dark column after the first bright run; the dim
    // slash between the numbers lies in that gap.
    std::optional<int> gap;
    std::optional<int> second_run;
    if (!gray.empty()) {
        cv::Mat column_max;
        // Collapses the crop to one row holding the brightest pixel of each column; a column is
        // bright if any pixel in it is.
        cv::reduce(gray, column_max, 0, cv::REDUCE_MAX);
        bool seen_bright = false;
        for (int x = 0; x < gray.cols; ++x) {
            const bool bright = column_max.at<unsigned char>(0, x) > BINARY_THRESHOLD;
            // Dark columns before the first number are passed over. With bright columns 5 to 12
            // and again from 30, the gap is 13 and the second run 30, so the parts are 0 to 13 and
            // 30 to the right edge. The search stops there, so later gaps stay inside the second
            // part.
            if (!gap) {
                if (bright) {
                    seen_bright = true;
                } else if (seen_bright) {
                    gap = x;
                }
            } else if (bright) {
                second_run = x;
                break;
            }
        }
    }
    // Without two separate bright runs there is nothing to split, and the crop is read in one
    // piece.
    if (!gap || !second_run) return read(0, gray.cols);

    const auto first = read(0, *gap);
    // An unreadable first number voids the result, while an unreadable second one still returns
    // the first alone.
    if (!first) return std::nullopt;
    const auto second = read(*second_run, gray.cols);
    if (!second) return first;
    return *first + "/" + *second;
}

std::optional<std::int64_t> PageReader::read_total_value(const cv::Mat& game_image,
                                                         const ScanLayout& layout) {
    // The total's offsets are relative to the panel, so the panel's position in the game image is
    // added.
    const cv::Rect region(layout.panel_ix + layout.total_lx, layout.panel_iy + layout.total_ly,
                          layout.total_lw, layout.total_lh);
    // A region that is partly outside is refused, not clipped, since a clipped number could still
    // read as a valid one.
    if (region.x < 0 || region.y < 0 || region.x + region.width > game_image.cols ||
        region.y + region.height > game_image.rows) {
        ocr_log().debug("Total region out of bounds");
        return std::nullopt;
    }
    if (region.width <= 0 || region.height <= 0) return std::nullopt;

    // Only the right half is read. A region 101 wide has a half of 50, which leaves its last 51
    // columns.
    const int half = region.width / 2;
    const cv::Mat color =
        crop_edges(game_image, region.x + half, region.y, region.x + region.width, region.y + region.height);
    const auto digits = non_empty(parts_.font_matcher.read_points(to_gray(color), color_or_empty(color)));
    if (!digits) {
        ocr_log().debug("Total value not readable via FontMatcher");
        return std::nullopt;
    }
    const auto value = parse_int(*digits);
    if (!value) {
        ocr_log().debug("Total value parse failed: '{}'", *digits);
        return std::nullopt;
    }
    ocr_log().debug("Total value read: {}", *value);
    return value;
}

// Three outcomes: true for equal, false for different, and no value when the comparison could not
// be made, with the reason in the debug log.
std::optional<bool> PageReader::verify_total(const cv::Mat& game_image, const ScanLayout& layout,
                                             double points_sum) {
    // The sum is compared only while all categories are selected; with any other selection the
    // check is skipped.
    if (!parts_.detector.is_all_categories_selected(game_image, layout.panel_ix, layout.panel_iy, layout.ww,
                                                    layout.wh)) {
        ocr_log().debug("Total verification skipped: ALL CATEGORIES not selected");
        return std::nullopt;
    }
    const auto displayed = read_total_value(game_image, layout);
    if (!displayed) {
        ocr_log().debug("Total verification skipped: couldn't read Total value");
        return std::nullopt;
    }
    // Halves go to the even neighbour.
    const auto found = static_cast<std::int64_t>(round_to(points_sum, 0));
    // Only exact equality passes; a difference of a single point is reported as a mismatch.
    if (found == *displayed) {
        ocr_log().info("Total verified: {} matches displayed Total", found);
        return true;
    }
    ocr_log().warning("Total mismatch: OCR found {} points, display shows {} (diff: {})", found, *displayed,
                      std::llabs(found - *displayed));
    return false;
}

// The result goes out only as a debug row; nothing is returned to the monitor loop. Text that
// cannot be read or parsed is still published, marked "FAILED", but an area outside the image
// sends nothing.
void PageReader::read_pagination_row(const cv::Mat& game_image, const ScanLayout& layout) {
    const cv::Rect area = layout.pagination_rect();
    if (!lies_inside(area, game_image)) return;
    const auto text = read_pagination(game_image(area));
    const auto parsed = text ? SkillsNavigator::parse_pagination_text(*text) : std::nullopt;
    PaginationDebugRow row;
    row.raw_text = text.value_or("");
    row.parsed = parsed ? std::to_string(parsed->first) + "/" + std::to_string(parsed->second) : "FAILED";
    parts_.event_bus.publish(debug_row_event, to_json(DebugRow{row}));
}

void PageReader::check_total(const cv::Mat& game_image, const ScanLayout& layout,
                             const std::vector<SkillReading>& skills) {
    double sum = 0.0;
    // The bar fractions stay in the sum, and rounding happens once, in verify_total(): 10.4 and
    // 20.3 add up to 30.7 and are compared as 31.
    for (const auto& reading : skills) sum += reading.current_points;
    const auto verified = verify_total(game_image, layout, sum);
    // verify_total() has already logged why it could not compare.
    if (!verified) return;
    if (*verified) {
        ocr_log().info("Points total verified against in-game display");
    } else {
        ocr_log().warning("Points total does NOT match in-game display");
    }
}

// Draws the cell limits and the results onto a copy of the strip. Any failure, from creating the
// folder to writing the file, ends in the debug log, so the row's reading goes on without the
// image.
void PageReader::save_row_debug(int row_index, const cv::Mat& row_strip, const RowDebugCells& cells,
                                const RowDebugResults& results) {
    try {
        const std::filesystem::path folder = parts_.debug_dir / "rows";
        std::filesystem::create_directories(folder);
        const int w = row_strip.cols;
        const int h = row_strip.rows;
        cv::Mat canvas;
        // The strip is a view into the table crop: without BORDER_ISOLATED
        // OpenCV fills the band from the rows below it.
        cv::copyMakeBorder(to_color(row_strip), canvas, 0, kLabelRows, 0, 0,
                           cv::BORDER_CONSTANT | cv::BORDER_ISOLATED, cv::Scalar::all(0));
        const auto vertical = [&](int x, int y0, int y1, const cv::Scalar& colour) {
            // Left edges are not limited to the strip, and a capped right edge equals its width,
            // one past the last column; lines at such positions are left out.
            if (x >= 0 && x < w) cv::line(canvas, cv::Point(x, y0), cv::Point(x, y1), colour, 1);
        };
        for (const int x :
             {cells.name_end, cells.rank_start, cells.rank_end, cells.points_start, cells.points_end})
            vertical(x, 0, h - 1, kColumnLine);
        cv::line(canvas, cv::Point(0, cells.text_height), cv::Point(w - 1, cells.text_height), kTextLine, 1);
        for (const int x : {cells.rank_bar_start, cells.rank_bar_end})
            vertical(x, cells.bar_top, cells.bar_bottom, kRankBarLine);
        for (const int x : {cells.points_bar_start, cells.points_bar_end})
            vertical(x, cells.bar_top, cells.bar_bottom, kPointsBarLine);
        const std::string label =
            fmt::format("{} ({:.3f})  |  {} ({:.3f})  |  {}  |  bars: rank={:.1f}% pts={:.1f}%", results.name,
                        results.name_score, results.rank, results.rank_score, results.points,
                        results.rank_bar, results.points_bar);
        // The baseline sits 14 rows into the 20-row band, leaving space below it for descenders.
        // For a strip 30 high the band covers rows 30 to 49 and the baseline is 44.
        cv::putText(canvas, label, cv::Point(2, h + 14), cv::FONT_HERSHEY_SIMPLEX, 0.35, kLabel, 1);
        // Named by row index alone, as in row_03.png, so each page overwrites the images of the
        // one before.
        const std::filesystem::path path = folder / fmt::format("row_{:02d}.png", row_index);
        // A failed write is reported by the return value; throwing sends it to the same log line
        // as the other errors.
        if (!write_png(path, canvas)) throw std::runtime_error("cannot write " + path.string());
    } catch (const std::exception& e) {
        ocr_log().debug("Failed to save row debug: {}", e.what());
    }
}

}  // namespace vardant::ocr
