// Real captures of the game, read with the real assets: only where both are
// at hand. VARDANT_OCR_REAL_ASSETS names an installed "assets" folder (its
// sibling "data" holds the reference lists); VARDANT_OCR_REAL_CAPTURES a
// folder of NAME.png, each with a hand-written NAME.truth.json:
//   {"panel": [x, y, w, h], "rows": [{"name": ..., "rank": ..., "points": "6256"}, ...]}
// with the panel in capture coordinates and the rows top to bottom.
#include "client/core/json.h"
#include "tools/ocr_tool/page_reading.h"
#include "tools/ocr_tool/scene_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> captures_in(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

Json read_truth(const fs::path& capture) {
    fs::path truth = capture;
    truth.replace_extension(".truth.json");
    std::ifstream in(truth);
    if (!in) throw std::runtime_error("no truth file " + truth.string());
    return Json::parse(in);
}

TEST(RealCaptures, EveryCaptureIsFoundAndReadAsItsTruth) {
    const char* assets = std::getenv("VARDANT_OCR_REAL_ASSETS");
    const char* captures = std::getenv("VARDANT_OCR_REAL_CAPTURES");
    if (!assets || !captures) {
        GTEST_SKIP() << "VARDANT_OCR_REAL_ASSETS and VARDANT_OCR_REAL_CAPTURES are not both set; "
                        "no real capture is read";
    }
    const fs::path data = fs::path(assets).parent_path() / "data";
    const auto files = captures_in(captures);
    ASSERT_FALSE(files.empty()) << "no PNG in " << captures;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Json truth = read_truth(file);
        const auto report = tools::read_page(tools::read_game_image(file), assets, data);
        ASSERT_TRUE(report.bounds.has_value());
        const auto& panel = truth.at("panel");
        EXPECT_EQ(*report.bounds, cv::Rect(panel.at(0).get<int>(), panel.at(1).get<int>(),
                                           panel.at(2).get<int>(), panel.at(3).get<int>()));
        const auto& rows = truth.at("rows");
        ASSERT_EQ(report.readings.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(report.readings[i].skill_name, rows[i].at("name").get<std::string>()) << "row " << i;
            EXPECT_EQ(report.readings[i].rank, rows[i].at("rank").get<std::string>()) << "row " << i;
            EXPECT_EQ(report.matched_rows[i].value("points", ""), rows[i].at("points").get<std::string>())
                << "row " << i;
        }
    }
}

}  // namespace
}  // namespace vardant::test
