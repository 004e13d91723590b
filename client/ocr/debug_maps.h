#pragma once
// The payloads of "debug_regions" and "debug_row": where the scanner looks and
// what it read on each row, for the scan overlays.
#include "client/core/json.h"

#include <opencv2/core/mat.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vardant::ocr {

// (x start, x end) in screen pixels.
struct Span {
    int start = 0;
    int end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// Screen rectangles and spans of the current layout.
struct DebugRegions {
    struct Columns {
        cv::Rect name;
        cv::Rect rank;
        cv::Rect points;
    };
    // Only the templates that were matched.
    struct Templates {
        std::optional<cv::Rect> skills;
        std::optional<cv::Rect> name;
        std::optional<cv::Rect> rank;
        std::optional<cv::Rect> points;
    };
    struct ColumnSpans {
        Span name;
        Span rank;
        Span points;
    };
    // Only the bars whose region is known.
    struct Bars {
        std::optional<Span> rank_bar;
        std::optional<Span> points_bar;
    };

    cv::Rect window;
    cv::Rect table;
    cv::Rect total;
    cv::Rect indicator;
    Columns columns;
    Templates templates;
    ColumnSpans col_screen;
    Bars bars;
    int row_height = 0;
    double text_split = 0.7;
    int font_size = 0;  // 0 while the packs are not loaded

    Json to_json() const;
};

// The name match used for a row: the template's name, its score and its image.
struct FontAttempt {
    std::string name;
    double score = 0.0;
    std::shared_ptr<const cv::Mat> template_image;  // 8-bit grey, shared read-only
};

// A row whose pagination text was read.
struct PaginationDebugRow {
    std::string raw_text;  // "{page}/{pages}", one number, or ""
    std::string parsed;    // "{page}/{pages}" or "FAILED"
    std::string category = "manual";
};

// A row whose skill name was matched.
struct MatchedDebugRow {
    std::string raw_text;  // the matched skill name
    std::string matched_name;
    std::string rank;    // the rank text read, or "?"
    std::string points;  // the digit string read, or "?"
    double progress = 0.0;
    double rank_bar = 0.0;
    bool rank_verified = false;
    std::string expected_rank;  // or "?"
    int y = 0;                  // screen y of the row's top edge
    int h = 0;
    FontAttempt font_attempt;
};

using DebugRow = std::variant<PaginationDebugRow, MatchedDebugRow>;

// A fill written with two decimals and "%": 45.31 gives "45.31%".
std::string percent_text(double fill);

Json to_json(const DebugRow& row);

}  // namespace vardant::ocr
