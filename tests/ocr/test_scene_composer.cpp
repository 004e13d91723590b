// The scene composer: its bar formula against the panel it paints, the truth
// of ranks and estimates, its refusals and its description errors.
#include "client/ocr/progress_bar_reader.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/ocr/scene_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

fs::path refdata_dir() { return fixture_path("ocr/refdata"); }

// Lets the std::runtime_error of a bad description pass through, which the error cases below
// catch.
SceneDescription describe(Json description) { return parse_scene(description, fixture_path("ocr/scenes")); }

// Wraps a single row in an otherwise plain description with its panel at (200, 100). Json::array
// spells out the one-element list, because bare braces around a single value can be taken as a
// copy of that value.
Json one_row(Json row) { return Json{{"panel", {200, 100}}, {"rows", Json::array({std::move(row)})}}; }

// Paints each fill into both bars of one row, then checks three results against each other: the
// composer's formula, the reader's result on the painted pixels and the figure worked out by hand.
// A change to the painting, the formula or the reader alone breaks the agreement.
TEST(SceneComposer, BarPercentMatchesThePaintedBar) {
    struct Case {
        // Fully filled columns, then how many rows of the next column are filled as well.
        int columns, partial_rows;
        double rank_percent;  // of the 182-column rank bar
    };
    // Percentages are rounded to two decimals: 40 of 182 is 21.978, given as 21.98. With one extra
    // row the fill is 40 + 0.2 / 0.3 = 40.667 columns, or 22.34. With two rows the extra column
    // counts whole, so 41 of 182 gives 22.53.
    const Case cases[] = {
        {0, 0, 0.0},     {0, 1, 0.0},     // a lone weak column before any filled one is passed over
        {0, 2, 0.55},    {40, 0, 21.98},  // 2 of 5 rows count as filled
        {40, 1, 22.34},  {40, 2, 22.53},  // 0.2 of a column adds 0.2 / 0.3
        {181, 1, 99.82}, {182, 0, 100.0},
    };
    const ocr::ProgressBarReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "+" << c.partial_rows);
        // Holds only because the formula itself rounds to two decimals; an unrounded 21.978...
        // would fail against 21.98.
        EXPECT_DOUBLE_EQ(bar_percent(c.columns, c.partial_rows, 182), c.rank_percent);
        PanelScene scene;
        scene.rows = {
            {"First Aid", "Skilled", "1", c.columns, c.columns, false, c.partial_rows, c.partial_rows}};
        const cv::Mat image = render_scene(scene);
        // The 100 here and the 200 in the crops below are the panel's corner. The scene sets no
        // panel of its own, so these must follow PanelScene's default position, or the crops miss
        // the bars.
        const int top = 100 + kFirstRowTop;
        const cv::Mat rank_bar = image(cv::Rect(200 + kRankBarX0, top + kBarTop, 182, kBarRows));
        const cv::Mat points_bar = image(cv::Rect(200 + kPointsBarX0, top + kBarTop, 245, kBarRows));
        EXPECT_DOUBLE_EQ(reader.read_progress(rank_bar), c.rank_percent);
        // The same column count on the wider points bar is a smaller share: 40 of 245 is 16.33 %,
        // not 21.98 %.
        EXPECT_DOUBLE_EQ(reader.read_progress(points_bar), bar_percent(c.columns, c.partial_rows, 245));
    }
}

// Runs six rows through scene_truth and compares them with hand-worked values. The points bar
// supplies the fraction of the current points, while the rank bar places the estimate between the
// rank's threshold and the next one.
TEST(SceneComposer, TruthOfRanksAndEstimates) {
    const auto ranks = read_rank_steps(refdata_dir() / "skill_ranks.json");
    // Journeyman and Adept share 2500; the list keeps the file's order.
    ASSERT_EQ(ranks[5].name, "Journeyman");
    ASSERT_EQ(ranks[6].name, "Adept");
    // 150 of 182 columns is 82.42 %, so the estimate is 1000 + 1500 * 0.8242 = 2236.3, far from
    // the 1500 shown, and the row is a mismatch.
    Json description =
        one_row({{"name", "Aim"}, {"rank", "Skilled"}, {"points", "1500"}, {"rank_bar", {150, 0}}});
    // 49 of 245 columns is 20 %, which adds 0.2 to the 1101 shown. 12 of 182 columns is 6.59 % of
    // the 1500-point step, which puts the estimate at 1098.85.
    description["rows"].push_back({{"name", "Rifle"},
                                   {"rank", "Skilled"},
                                   {"points", "1101"},
                                   {"rank_bar", {12, 0}},
                                   {"points_bar", {49, 0}}});
    description["rows"].push_back({{"name", "Rifleman"}, {"rank", "Master"}, {"points", "11234"}});
    // Adept follows at the same 2500, so the step is zero and the estimate stays at 2500 however
    // full the rank bar is.
    description["rows"].push_back({{"name", "Evade"}, {"rank", "Journeyman"}, {"points", "2600"}});
    // A rank missing from the list keeps its name in the truth but gets threshold and estimate 0.
    description["rows"].push_back({{"name", "Anatomy"}, {"rank", "Nobody"}, {"points", "5"}});
    // An empty rank comes out as "Unknown". The points text is dropped, yet the bar still counts:
    // 98 of 245 columns is 40 %, hence 0.4 current points.
    description["rows"].push_back(
        {{"name", "Dexterity"}, {"rank", ""}, {"points", "1234567"}, {"points_bar", {98, 0}}});
    description["pagination"] = "2/3";
    const Json truth = scene_truth(describe(description), ranks);
    struct Expected {
        const char* rank;
        const char* points;
        double current, estimate;
        long long threshold;
        bool mismatch;
    };
    const Expected expected[] = {
        {"Skilled", "1500", 1500.0, 1000 + 1500 * 0.8242, 1000, true},   // rank bar 82.42 %
        {"Skilled", "1101", 1101.2, 1000 + 1500 * 0.0659, 1000, false},  // 98.85 against 1101.2: 2.35 apart
        {"Master", "11234", 11234.0, 10000, 10000, false},
        {"Journeyman", "2600", 2600.0, 2500, 2500, true},  // no step to the next rank
        {"Nobody", "5", 5.0, 0.0, 0, false},
        {"Unknown", "", 0.4, 0.0, 0, false},  // seven digits read as none
    };
    // Fatal on purpose, since the loop below indexes the truth by the expected row number.
    ASSERT_EQ(truth["rows"].size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Json& row = truth["rows"][i];
        EXPECT_EQ(row["rank"], expected[i].rank);
        EXPECT_EQ(row["points"], expected[i].points);
        EXPECT_NEAR(row["current_points"].get<double>(), expected[i].current, 1e-9);
        EXPECT_NEAR(row["estimated_points"].get<double>(), expected[i].estimate, 1e-9);
        EXPECT_EQ(row["rank_threshold"], expected[i].threshold);
        EXPECT_EQ(row["is_mismatch"], expected[i].mismatch);
        // Image coordinates: the panel's top at 100, the first row 83 below it, then 25 per row.
        EXPECT_EQ(row["y"], 100 + 83 + 25 * static_cast<int>(i));
    }
    EXPECT_EQ(truth["pagination"], "2/3");
    EXPECT_EQ(truth["total"], 16441);  // the page's 16440.6 points, rounded
    EXPECT_EQ(truth["panel"], Json({200, 100, 906, 555}));
    // Regions are in image coordinates too: the table's top, 183, equals the y of row 0.
    EXPECT_EQ(truth["debug_regions"]["table"], Json({398, 183, 703, 316}));
    EXPECT_EQ(truth["debug_regions"]["indicator"], Json({199, 149, 15, 19}));
}

// Each case alters one sound description. It must then either be written with its full set of
// files, or be refused with a message naming the limit and no game image left behind.
TEST(SceneComposer, RefusesScenesNearALimitUnlessDeclared) {
    struct Case {
        const char* what;
        // Merged over the base by top-level key, so a change holding "rows" replaces the whole row
        // list.
        Json change;
        const char* problem;  // nullptr: written
    };
    const Case cases[] = {
        {"plain", Json::object(), nullptr},
        {"no teal", {{"teal_bars", false}}, "cyan ratio"},
        {"no teal, declared", {{"teal_bars", false}, {"on_limit", {"cyan"}}}, nullptr},
        {"bright title band", {{"bright_title_band", true}}, "title_band ratio"},
        {"title noise in the middle band", {{"title_noise", 60}}, nullptr},
        {"title noise too weak", {{"title_noise", 5}}, "noisy title scores"},
        {"word gap past the run limit",
         {{"rows",
           {{{"name", "Cinder Forging"}, {"rank", "Skilled"}, {"points", "1"}, {"rank_bar", {90, 0}}}}}},
         "\"Cinder Forging\" falls apart into runs of text 9 columns apart"},
        {"seven digits",
         {{"rows", {{{"name", "Aim"}, {"points", "1234567"}, {"rank_bar", {90, 0}}}}}},
         "hold more than 6 digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json description = {{"panel", {200, 100}},
                            {"rows",
                             {{{"name", "First Aid"},
                               {"rank", "Skilled"},
                               {"points", "1200"},
                               {"rank_bar", {24, 0}},
                               {"points_bar", {240, 0}}}}}};
        description.update(c.change);
        // A fresh directory per case, so a game.png from an earlier case can't affect the check
        // for its absence.
        TempDir dir;
        if (!c.problem) {
            write_scene(describe(description), dir / "scene");
            for (const char* file :
                 {"game.png", "truth.json", "assets/skills_label.PNG", "assets/stpk/skill_names.stpk",
                  "data/skill_ranks.json", "cells/row_00_name.png"})
                EXPECT_TRUE(fs::exists(dir / "scene" / file)) << file;
            continue;
        }
        try {
            // Parsing accepts seven digits, as the truth test above shows, so that refusal comes
            // from write_scene.
            write_scene(describe(description), dir / "scene");
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
        // Reached only by the refused cases, as the written ones continue above.
        EXPECT_FALSE(fs::exists(dir / "scene" / "game.png"));
    }
}

// Messages must carry the path to the offending key, including the row index, so that a mistake
// can be found in a long description.
TEST(SceneComposer, DescriptionErrorsNameTheKey) {
    // The bar cases sit just past the edge: 183 columns on a bar of 182, and 5 extra rows where a
    // column has only 5, which would make it a full column.
    const std::pair<Json, const char*> cases[] = {
        {{{"panel", {200, 100}}, {"colour", "red"}}, "\"colour\": unknown key"},
        {{{"panel", {200}}}, "\"panel\": must be [x, y] or null"},
        {one_row({{"name", "Aim"}, {"rank_bar", {183, 0}}}), "\"rows[0].rank_bar\": outside the bar"},
        {one_row({{"name", "Aim"}, {"points_bar", {10, 5}}}), "\"rows[0].points_bar\": outside the bar"},
        {one_row({{"name", "Aim"}, {"points", "1,234"}}), "\"rows[0].points\": digits only"},
        {one_row({{"rank", "Skilled"}}), "\"rows[0].name\": missing"},
        {{{"on_limit", {"everything"}}}, "unknown limit \"everything\""},
        {{{"text", {{"kerning", 1}}}}, "\"text.kerning\": unknown key"},
    };
    for (const auto& [description, message] : cases) {
        SCOPED_TRACE(description.dump());
        try {
            describe(description);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // An empty object is accepted, so no top-level key is mandatory.
    SceneDescription description = describe(Json::object());
    EXPECT_THROW(apply_variant(description, "sideways"), std::runtime_error);
    apply_variant(description, "pen_0.25");
    // 0.25 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(description.scene.text.pen_offset_x, 0.25);
}

}  // namespace
}  // namespace vardant::test
