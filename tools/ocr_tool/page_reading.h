#pragma once
// One page of a game capture read as the scan loop reads it, with a real
// orchestrator over a copy of the scene's assets and reference caches, and
// the rows compared with the scene's truth.
#include "client/core/json.h"
#include "client/ocr/scan_records.h"

#include <nlohmann/json.hpp>
#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardant::tools {

struct PageReport {
    std::optional<cv::Rect> bounds;  // capture coordinates
    bool table_inside = false;       // the table crop lies in the capture
    bool discarded = false;
    std::vector<ocr::SkillReading> readings;
    std::vector<Json> matched_rows;  // the "matched" debug rows, in reading order
    std::optional<std::string> pagination;
    Json debug_regions;  // as the scan loop publishes them for the panel
};

// Throws when the orchestrator cannot be built (no reference data, ...).
PageReport read_page(const cv::Mat& game, const std::filesystem::path& assets,
                     const std::filesystem::path& data);

struct TruthComparison {
    int matching = 0;
    int expected = 0;
    // Rows whose name falls apart into two runs of text (truth "name_split"):
    // which name is read then is not known beforehand, so it is noted
    // instead of compared; such a row matches only when read right.
    std::vector<std::string> split_names;
    std::vector<std::string> differences;  // one line each
    bool all_match() const { return differences.empty() && matching == expected; }
};

// Name, rank, digit text, both bars, current points (4 decimals) and the
// mismatch flag of every truth row; readings of rows the truth lacks count
// as differences too.
TruthComparison compare_with_truth(const PageReport& report, const Json& truth);

}  // namespace vardant::tools
