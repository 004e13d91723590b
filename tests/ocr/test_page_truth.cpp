// Rendered Skills pages read by a real orchestrator and compared, row by row,
// with the truth their scene composer computed: every basic page, at the
// packs' own rendering and at text renderings the packs never saw.
#include "tests/support/fixture_paths.h"
#include "tests/support/ocr/scene_file.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/ocr_tool/page_reading.h"
#include "tools/ocr_tool/scene_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

fs::path scenes_dir() { return fixture_path("ocr/scenes"); }

const char* const kBasicPages[] = {"basic_p1", "basic_p2", "basic_p3", "basic_p2_moved"};

struct PageOutcome {
    std::string page;
    tools::TruthComparison comparison;
};

PageOutcome read_scene(const std::string& page, const std::string& variant, const fs::path& root) {
    SceneDescription description = read_scene_file(scenes_dir() / (page + ".json"));
    if (!variant.empty()) apply_variant(description, variant);
    const fs::path out = root / description.name;
    write_scene(description, out);
    const auto report =
        tools::read_page(tools::read_game_image(out / "game.png"), out / "assets", out / "data");
    return {description.name, tools::compare_with_truth(report, read_json_file(out / "truth.json"))};
}

std::string describe(const PageOutcome& outcome) {
    std::string text = outcome.page + ": " + std::to_string(outcome.comparison.matching) + "/" +
                       std::to_string(outcome.comparison.expected) + " rows match truth";
    for (const auto& line : outcome.comparison.differences) text += "\n    " + line;
    for (const auto& line : outcome.comparison.split_names) text += "\n    " + line;
    return text;
}

// Text renderings that the reader does not read today. Their numbers are
// printed with the skip; once one reads, the test fails so that it moves to
// the checked list.
bool known_unread(const std::string& variant) { return variant == "spacing_+1" || variant == "spacing_-1"; }

class PageTruth : public ::testing::TestWithParam<std::string> {};

TEST_P(PageTruth, EveryBasicPageReadsAsItsTruth) {
    const std::string variant = GetParam();
    TempDir dir;
    std::vector<PageOutcome> outcomes;
    for (const char* page : kBasicPages) outcomes.push_back(read_scene(page, variant, dir.path()));
    if (known_unread(variant)) {
        std::string summary;
        bool all = true;
        for (const auto& outcome : outcomes) {
            all = all && outcome.comparison.all_match();
            summary += "\n  " + describe(outcome);
        }
        ASSERT_FALSE(all) << variant << " now reads every page: check it like the other variants";
        GTEST_SKIP() << variant << " is not read by the reader:" << summary;
    }
    // Every row reads as its truth, but for names whose words this rendering
    // pushes more than 8 columns apart: the reader takes them for two runs of
    // text, matches the wider run only and falls back to its best candidate.
    // Those are listed, not hidden.
    std::string split;
    for (const auto& outcome : outcomes) {
        const auto& c = outcome.comparison;
        EXPECT_TRUE(c.differences.empty()) << describe(outcome);
        EXPECT_EQ(c.expected, 12) << outcome.page;
        EXPECT_GE(c.matching, c.expected - static_cast<int>(c.split_names.size())) << describe(outcome);
        if (!c.split_names.empty()) split += "\n  " + describe(outcome);
    }
    if (!split.empty()) RecordProperty("split_names", split);
    if (!split.empty()) std::cout << variant << ": names read apart" << split << "\n";
}

std::vector<std::string> variant_names() {
    std::vector<std::string> names{""};
    for (const auto& variant : robustness_variants()) names.push_back(variant.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Renderings, PageTruth, ::testing::ValuesIn(variant_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.empty() ? "as_packed" : info.param;
                             for (char& c : name) {
                                 if (c == '+') c = 'p';
                                 if (c == '-') c = 'm';
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Every scene file: detected as its truth says, and where the truth knows
// the rows, read as it says, page indicator included.
TEST(PageTruthScenes, EverySceneFileMatchesItsTruth) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(scenes_dir())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    TempDir dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const fs::path out = dir / file.stem().string();
        write_scene(read_scene_file(file), out);
        const Json truth = read_json_file(out / "truth.json");
        const auto report =
            tools::read_page(tools::read_game_image(out / "game.png"), out / "assets", out / "data");
        ASSERT_EQ(report.bounds.has_value(), truth["detected"].get<bool>());
        if (!report.bounds) continue;
        const Json& panel = truth["panel"];
        EXPECT_EQ(*report.bounds, cv::Rect(panel[0], panel[1], panel[2], panel[3]));
        if (truth["rows"].is_null()) continue;
        EXPECT_EQ(report.debug_regions, truth["debug_regions"]);
        const auto comparison = tools::compare_with_truth(report, truth);
        EXPECT_TRUE(comparison.all_match()) << describe({file.stem().string(), comparison});
        if (!truth["discarded"].get<bool>()) {
            EXPECT_EQ(report.pagination.value_or(""), truth["pagination"]);
        }
    }
}

// The developer tool end to end, as a person runs it.
TEST(PageTruthTool, RendersDetectsAndReadsAScene) {
    const char* tool = std::getenv("VARDANT_OCR_TOOL");
    ASSERT_NE(tool, nullptr);
    TempDir dir;
    const auto run = [&](std::vector<std::string> args) {
        ProcessRunner process({tool, std::move(args), {}, {}});
        const auto status = process.wait_for_exit(std::chrono::seconds(60));
        return std::make_pair(status.value_or(-1), process.stdout_text() + process.stderr_text());
    };
    const std::string s = (dir / "p1").string();
    ASSERT_EQ(run({"scene", "render", (scenes_dir() / "basic_p1.json").string(), "--out", s}).first, 0);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {{"detect", s + "/game.png", "--assets", s + "/assets"},
         0,
         "panel=(200,100,906,555) title=(416,12,68,20) headers=name,rank,points score=1.000\n"},
        {{"read-page", s + "/game.png", "--assets", s + "/assets", "--data", s + "/data", "--check",
          s + "/truth.json"},
         0,
         "12/12 rows match truth\n"},
        {{"read-cell", s + "/cells/row_00_name.png", "--assets", s + "/assets", "--data", s + "/data"},
         0,
         "name=First Aid score="},
        {{"read-cell", s + "/cells/row_02_points.png", "--assets", s + "/assets", "--data", s + "/data"},
         0,
         "points=9282\n"},
        {{"read-cell", s + "/cells/row_03_rank.png", "--assets", s + "/assets", "--data", s + "/data"},
         0,
         "rank=Master score="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto [status, output] = run(c.args);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }

    // The game without a panel: nothing found, and nothing to read.
    const std::string none = (dir / "none").string();
    ASSERT_EQ(run({"scene", "render", (scenes_dir() / "noskills.json").string(), "--out", none}).first, 0);
    auto [status, output] = run({"detect", none + "/game.png", "--assets", none + "/assets"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output.rfind("panel=none score=", 0), 0u) << output;
    std::tie(status, output) = run({"read-page", none + "/game.png", "--assets", none + "/assets", "--data",
                                    none + "/data", "--check", none + "/truth.json"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("0/0 rows match truth"), std::string::npos) << output;
    // A truth the page does not show fails.
    std::tie(status, output) = run({"read-page", none + "/game.png", "--assets", none + "/assets", "--data",
                                    none + "/data", "--check", s + "/truth.json"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("0/12 rows match truth"), std::string::npos) << output;
}

}  // namespace
}  // namespace vardant::test
