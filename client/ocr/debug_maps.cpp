/*
 * Converts the scanner's layout and its row readings into JSON for the overlays. Small helpers fix
 * the shape of rectangles and spans, and the two conversions assemble them into nested objects.
 * Parts of the layout that were not found are left out of their object, while a missing template
 * image is written as null.
 */
#include "client/ocr/debug_maps.h"

#include "client/core/numbers.h"

#include <nlohmann/json.hpp>

namespace vardant::ocr {
namespace {

// Rectangles are written as x, y, width, height, but spans as start and end: a span from 100 to
// 160 gives [100, 160], not a width of 60.
Json rect_json(const cv::Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
Json span_json(const Span& s) { return Json::array({s.start, s.end}); }

// Leaves the key out when there is no value, so a reader must test for the key rather than for
// null.
template <class T, class F>
void put_optional(Json& object, const char* key, const std::optional<T>& value, F&& convert) {
    if (value) object[key] = convert(*value);
}

}  // namespace

std::string percent_text(double fill) { return format_fixed(fill, 2) + "%"; }

Json DebugRegions::to_json() const {
    // Started as an explicit object, so that it comes out as {} and not null when no template
    // matched.
    Json templates_json = Json::object();
    put_optional(templates_json, "skills", templates.skills, rect_json);
    put_optional(templates_json, "name", templates.name, rect_json);
    put_optional(templates_json, "rank", templates.rank, rect_json);
    put_optional(templates_json, "points", templates.points, rect_json);
    Json bars_json = Json::object();
    put_optional(bars_json, "rank_bar", bars.rank_bar, span_json);
    put_optional(bars_json, "points_bar", bars.points_bar, span_json);
    // The JSON library turns a braced list into an object when every element is a pair that begins
    // with a string; otherwise it becomes an array. Keep that shape when adding entries.
    return Json{{"window", rect_json(window)},
                {"table", rect_json(table)},
                {"total", rect_json(total)},
                {"indicator", rect_json(indicator)},
                {"columns",
                 {{"name", rect_json(columns.name)},
                  {"rank", rect_json(columns.rank)},
                  {"points", rect_json(columns.points)}}},
                {"templates", std::move(templates_json)},
                {"col_screen",
                 {{"name", span_json(col_screen.name)},
                  {"rank", span_json(col_screen.rank)},
                  {"points", span_json(col_screen.points)}}},
                {"bars", std::move(bars_json)},
                {"row_height", row_height},
                {"text_split", text_split},
                {"font_size", font_size}};
}

Json to_json(const DebugRow& row) {
    // The "type" entry tells a reader which of the two sets of keys follows.
    if (const auto* p = std::get_if<PaginationDebugRow>(&row)) {
        return Json{{"type", "pagination"},
                    {"raw_text", p->raw_text},
                    {"parsed", p->parsed},
                    {"category", p->category}};
    }
    const auto& m = std::get<MatchedDebugRow>(row);
    // Just the template's size is sent, not its pixels; it stays null when the row has no template
    // image.
    Json image = nullptr;
    if (m.font_attempt.template_image) {
        image = Json{{"width", m.font_attempt.template_image->cols},
                     {"height", m.font_attempt.template_image->rows}};
    }
    // The progress and rank bar fills are sent as text such as "45.31%", while the match score
    // stays a number.
    return Json{{"type", "matched"},
                {"raw_text", m.raw_text},
                {"matched_name", m.matched_name},
                {"rank", m.rank},
                {"points", m.points},
                {"progress", percent_text(m.progress)},
                {"rank_bar", percent_text(m.rank_bar)},
                {"rank_verified", m.rank_verified},
                {"expected_rank", m.expected_rank},
                {"y", m.y},
                {"h", m.h},
                {"font_attempt",
                 {{"name", m.font_attempt.name}, {"score", m.font_attempt.score}, {"template", image}}}};
}

}  // namespace vardant::ocr
