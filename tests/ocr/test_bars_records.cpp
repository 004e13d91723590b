// Progress bars, image preprocessing, crops, the scan records and their
// JSON, and the pagination text.
#include "client/core/numbers.h"
#include "client/ocr/crop.h"
#include "client/ocr/debug_maps.h"
#include "client/ocr/image_preprocessor.h"
#include "client/ocr/navigator.h"
#include "client/ocr/progress_bar_reader.h"
#include "client/ocr/scan_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <opencv2/core.hpp>

#include <functional>

namespace vardant::test {
namespace {

using ocr::ProgressBarReader;

// OpenCV stores pixels as B, G, R. The ground colour has nearly the same hue, 90, and enough
// saturation to pass the fill mask; only its value of 50, below the limit of 80, keeps it out.
const cv::Vec3b kTeal(180, 190, 0);   // RGB(0, 190, 180): OpenCV hue 88
const cv::Vec3b kGround(50, 50, 25);  // RGB(25, 50, 50)

// A bar crop of `width` x 20 with the given number of teal rows per column.
cv::Mat bar(int width, const std::function<int(int column)>& teal_rows) {
    // Teal is painted from the top down, so each row adds 5 % to a column's fill and teal_rows
    // must stay within 0 to 20.
    cv::Mat crop(20, width, CV_8UC3, cv::Scalar(kGround[0], kGround[1], kGround[2]));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < teal_rows(x); ++y) crop.at<cv::Vec3b>(y, x) = kTeal;
    }
    return crop;
}

// The expected figures are the fill boundary divided by the width, as a percentage with two
// decimals. A column counts as filled from 30 % teal; the first one below that after the run adds
// its share of 30 %. In the first case 3 of 20 rows are 0.15, half of 0.3, hence 40.5; in the
// 53.33 case 2 rows are 0.1, a third of it.
TEST(BarsRecords, ProgressBarReadings) {
    struct Case {
        const char* name;
        cv::Mat crop;
        double percent;
    };
    const ProgressBarReader reader;
    const std::vector<Case> cases = {
        {"40 columns and 15 % of the 41st", bar(100, [](int x) { return x < 40    ? 20
                                                                        : x == 40 ? 3
                                                                                  : 0; }),
         40.5},
        {"wholly teal", bar(100, [](int) { return 20; }), 100.0},
        {"no teal", bar(100, [](int) { return 0; }), 0.0},
        {"one pixel wide", bar(1, [](int) { return 20; }), 0.0},
        {"empty crop", cv::Mat(), 0.0},
        {"no rows", cv::Mat(0, 10, CV_8UC3), 0.0},
        // Dark columns on the left count into the width.
        {"3 dark, 50 teal, then dark", bar(100, [](int x) { return x >= 3 && x < 53 ? 20 : 0; }), 53.0},
        {"partial column after the run",
         bar(100, [](int x) { return x >= 3 && x < 53 ? 20
                                     : x == 53        ? 2
                                                      : 0; }), 53.33},
        {"only the first run counts", bar(100, [](int x) { return x < 10 || (x >= 50 && x < 90) ? 20 : 0; }),
         10.0},
        {"exactly 30 % counts as filled", bar(100, [](int x) { return x <= 40 ? 6 : 0; }), 41.0},
        {"a run after dark columns reaching the edge", bar(100, [](int x) { return x >= 10 ? 20 : 0; }),
         100.0},
        {"rounded to two decimals", bar(3, [](int x) { return x == 0 ? 20 : 0; }), 33.33},
        {"an exact tie rounds to even", bar(800, [](int x) { return x == 0 ? 20 : 0; }), 0.12},
    };
    // Compares doubles exactly, without tolerance, so a change in rounding shows up too. The name
    // identifies the failing case.
    for (const auto& c : cases) EXPECT_EQ(reader.read_progress(c.crop), c.percent) << c.name;
}

TEST(BarsRecords, FillBoundaryRule) {
    const ProgressBarReader reader;
    EXPECT_EQ(reader.find_fill_boundary({}), 0.0);
    // Columns 1 and 2 are filled, so the run ends at 3, and 0.15 / 0.3 adds a half. The 0.9 after
    // the gap is ignored.
    EXPECT_EQ(reader.find_fill_boundary({0.1, 0.5, 0.6, 0.15, 0.9}), 3.5);
    EXPECT_EQ(reader.find_fill_boundary({0.1, 0.5, 0.6}), 3.0);
    // No column reaches 0.3, so there is no run, and the 0.29 earns no partial share either.
    EXPECT_EQ(reader.find_fill_boundary({0.29, 0.0}), 0.0);
    // The mask uses the halved hue limits 70 to 95, saturation 50, value 80.
    cv::Mat hsv(1, 6, CV_8UC3);
    // Each pixel sits on a limit or one step outside it: hue 69 and 96 fail where 70 and 95 pass,
    // saturation 49 fails, and the last pixel holds both minimums at once and passes.
    hsv.at<cv::Vec3b>(0, 0) = {69, 200, 200};
    hsv.at<cv::Vec3b>(0, 1) = {70, 200, 200};
    hsv.at<cv::Vec3b>(0, 2) = {95, 200, 200};
    hsv.at<cv::Vec3b>(0, 3) = {96, 200, 200};
    hsv.at<cv::Vec3b>(0, 4) = {80, 49, 200};
    hsv.at<cv::Vec3b>(0, 5) = {80, 50, 80};
    const cv::Mat mask = reader.create_fill_mask(hsv);
    std::vector<int> got;
    for (int x = 0; x < 6; ++x) got.push_back(mask.at<std::uint8_t>(0, x));
    EXPECT_EQ(got, (std::vector<int>{0, 255, 255, 0, 0, 255}));
}

TEST(BarsRecords, TwoDecimalRoundingFollowsTheExactValue) {
    struct Case {
        double value;
        double rounded;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its decimal form and therefore goes down to 2.67.
    for (const auto& c : {Case{2.675, 2.67}, Case{0.125, 0.12}, Case{0.375, 0.38}, Case{45.305, 45.3},
                          Case{99.995, 100.0}, Case{-0.125, -0.12}}) {
        EXPECT_EQ(round_to(c.value, 2), c.rounded) << format_shortest(c.value);
    }
}

TEST(BarsRecords, Preprocessing) {
    const ocr::ImagePreprocessor pre;
    cv::Mat grey(1, 3, CV_8UC1);
    // 120 and 121 straddle the fixed threshold: 120 turns black and 121 white.
    grey.at<std::uint8_t>(0, 0) = 120;
    grey.at<std::uint8_t>(0, 1) = 121;
    grey.at<std::uint8_t>(0, 2) = 0;
    const cv::Mat fixed = pre.preprocess_for_template_matching(grey);
    EXPECT_EQ(fixed.at<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(fixed.at<std::uint8_t>(0, 1), 255);
    // With three equal channels the grey value is the same whatever the weights, so the colour
    // path can be tested at the very same threshold.
    cv::Mat colour(1, 2, CV_8UC3, cv::Scalar(121, 121, 121));
    colour.at<cv::Vec3b>(0, 1) = {120, 120, 120};
    const cv::Mat from_colour = pre.preprocess_for_template_matching(colour);
    EXPECT_EQ(from_colour.size(), cv::Size(2, 1));
    EXPECT_EQ(from_colour.at<std::uint8_t>(0, 0), 255);
    EXPECT_EQ(from_colour.at<std::uint8_t>(0, 1), 0);

    // Sizes are cut toward zero: 33 x 17 at 1.5 gives 49 x 25.
    cv::Mat noise(17, 33, CV_8UC3);
    // The content is random, so the checks below may rely only on the output's size and on its
    // having two levels.
    cv::randu(noise, 0, 255);
    for (const cv::Mat& out :
         {pre.preprocess_for_ocr(noise, 1.5), pre.preprocess_light_text_dark_bg(noise, 1.5)}) {
        EXPECT_EQ(out.size(), cv::Size(49, 25));
        // The two counts can add up to all 1225 pixels only if no pixel has a value between 0 and
        // 255.
        EXPECT_EQ(cv::countNonZero(out == 0) + cv::countNonZero(out == 255), 49 * 25) << "two levels only";
    }
    EXPECT_EQ(pre.preprocess_light_text_dark_bg(noise, 1.0).size(), cv::Size(33, 17));
}

TEST(BarsRecords, RowsColumnsAndCrops) {
    const ocr::ImagePreprocessor pre;
    cv::Mat table(330, 40, CV_8UC3);
    for (int y = 0; y < table.rows; ++y) table.row(y).setTo(cv::Scalar(y % 256, 0, 0));
    const auto rows = pre.extract_rows(table, 25);
    ASSERT_EQ(rows.size(), 13u);  // the last 5 rows are dropped
    EXPECT_EQ(rows[12].at<cv::Vec3b>(0, 0)[0], (12 * 25) % 256);
    EXPECT_EQ(rows[12].rows, 25);
    // 24 lines are one short of a full row, and an incomplete row is not returned.
    EXPECT_TRUE(pre.extract_rows(table.rowRange(0, 24), 25).empty());
    EXPECT_THROW(pre.extract_rows(table, 0), std::invalid_argument);

    cv::Mat row(4, 100, CV_8UC1);
    // Each column holds its own index, so the first pixel of a crop tells its starting x.
    for (int x = 0; x < 100; ++x) row.col(x).setTo(x);
    // Each pair is a start and an exclusive end. The result keeps one entry per pair, empty ones
    // included, so positions still match the input. {90, 200} is cut at the image's width of 100,
    // which leaves 10 columns.
    const auto columns = pre.extract_columns(row, {{10, 20}, {-5, 3}, {90, 200}, {5, 2}, {150, 160}});
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].cols, 10);
    EXPECT_EQ(columns[0].at<std::uint8_t>(0, 0), 10);
    EXPECT_EQ(columns[1].cols, 3);  // a negative start is clamped, never wrapped
    EXPECT_EQ(columns[1].at<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(columns[2].cols, 10);
    EXPECT_TRUE(columns[3].empty());  // inverted
    EXPECT_TRUE(columns[4].empty());  // wholly outside
    EXPECT_EQ(columns[0].rows, 4);

    // The arguments are x, y, width and height. From -10 a width of 15 reaches x = 5, and a height
    // of 100 reaches past the 4 rows, so the part inside is 5 x 4.
    EXPECT_EQ(ocr::crop_rect(row, -10, -10, 15, 100).size(), cv::Size(5, 4));
    EXPECT_TRUE(ocr::crop_rect(row, 50, 1, 10, 0).empty());
}

TEST(BarsRecords, PaginationText) {
    using P = std::optional<std::pair<int, int>>;
    // The first two parts around the slash must be plain ASCII digits, apart from surrounding
    // white space. A third part is ignored, whereas signs, underscores, decimal points and numbers
    // too large for an int give no result.
    const std::vector<std::pair<const char*, P>> cases = {
        {"1/3", P({1, 3})},           {" 2 / 5 ", P({2, 5})},
        {"1/3/9", P({1, 3})},         {"\t12/30\n", P({12, 30})},
        {"7", std::nullopt},          {"", std::nullopt},
        {"/3", std::nullopt},         {"a/3", std::nullopt},
        {"3/", std::nullopt},         {"+3/4", std::nullopt},
        {"-1/4", std::nullopt},       {"1_0/4", std::nullopt},
        {"\xd9\xa3/4", std::nullopt},  // ARABIC-INDIC DIGIT THREE
        {"1.5/4", std::nullopt},      {"99999999999/4", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ocr::SkillsNavigator::parse_pagination_text(text), expected) << '"' << text << '"';
    }
}

ocr::SkillReading reading(std::string name) {
    // The last three fields, estimated_points, rank_threshold and is_mismatch, are left to their
    // defaults, which the next test checks.
    return ocr::SkillReading{std::move(name), "Beginner", 6256.4531, 45.31, 12.5, "manual", LocalDateTime{}};
}

TEST(BarsRecords, ReadingDefaultsAndTimestampText) {
    ocr::SkillReading r = reading("Rifle");
    EXPECT_EQ(r.estimated_points, 0.0);
    EXPECT_EQ(r.rank_threshold, 0);
    EXPECT_FALSE(r.is_mismatch);
    EXPECT_EQ(r.category, "manual");

    // The 123 are microseconds, padded to six digits in the text: .000123. With zero microseconds
    // the fraction disappears altogether, as checked further down.
    r.scan_timestamp = LocalDateTime{*ChatTime::from_fields(2024, 5, 6, 7, 8, 9), 123};
    Json json = r.to_json();
    EXPECT_EQ(json["scan_timestamp"], "2024-05-06T07:08:09.000123");
    EXPECT_EQ(json["current_points"], 6256.4531);
    r.scan_timestamp.microseconds = 0;
    EXPECT_EQ(r.to_json()["scan_timestamp"], "2024-05-06T07:08:09");
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // Comparing vectors checks the order of the keys as well as their names, so a reordered
    // to_json fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"skill_name", "rank", "current_points", "progress_percent",
                                              "rank_bar_percent", "category", "scan_timestamp",
                                              "estimated_points", "rank_threshold", "is_mismatch"}));
}

TEST(BarsRecords, ScanResultCountsEachNameOnceAndSkipsExcluded) {
    const std::vector<std::string> reference = {"Rifle", "Reputation", "First Aid", "Promoter Rating",
                                                "Handgun"};
    // A page read twice, plus an excluded skill.
    std::vector<ocr::SkillReading> readings = {reading("Rifle"), reading("Reputation"), reading("Rifle"),
                                               reading("Reputation")};
    // Reputation and Promoter Rating are excluded, which leaves 3 of the 5 reference names
    // expected. Of those only Rifle was read, and its repeat does not count again. The skills list
    // itself keeps all 4 readings.
    const auto result = ocr::build_scan_result(readings, reference, std::nullopt, std::nullopt);
    EXPECT_EQ(result.skills.size(), 4u);
    EXPECT_EQ(result.total_expected, 3);
    EXPECT_EQ(result.total_found, 1);
    EXPECT_EQ(result.missing_skills, (std::vector<std::string>{"First Aid", "Handgun"}));
    EXPECT_EQ(result.to_json()["scan_start"], nullptr);

    // Progress counts differently from the final result: excluded skills stay in, so 5 are
    // expected, Rifle and Reputation make 2 found, and Promoter Rating is listed as missing.
    const auto progress = ocr::build_scan_progress(readings, reference, 2);
    EXPECT_EQ(progress.total_skills_expected, 5);
    EXPECT_EQ(progress.skills_found, 2);
    EXPECT_EQ(progress.current_page, 2);
    EXPECT_EQ(progress.total_pages, 0);
    EXPECT_EQ(progress.current_category, "manual");
    EXPECT_EQ(progress.missing_names, (std::vector<std::string>{"First Aid", "Promoter Rating", "Handgun"}));
}

// Covers both sides of the limit with 12 names: one read leaves 11 and an empty list, two read
// leave 10 and the full list in reference order.
TEST(BarsRecords, MissingNamesOnlyWhenTenOrFewerRemain) {
    std::vector<std::string> reference;
    for (int i = 0; i < 12; ++i) reference.push_back("Skill " + std::to_string(i));
    const std::vector<ocr::SkillReading> one = {reading("Skill 0")};
    EXPECT_TRUE(ocr::build_scan_progress(one, reference, 1).missing_names.empty());  // 11 unread
    const std::vector<ocr::SkillReading> two = {reading("Skill 0"), reading("Skill 1")};
    const auto progress = ocr::build_scan_progress(two, reference, 1);  // 10 unread
    // ASSERT rather than EXPECT, because front() and back() on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(progress.missing_names.size(), 10u);
    EXPECT_EQ(progress.missing_names.front(), "Skill 2");
    EXPECT_EQ(progress.missing_names.back(), "Skill 11");
}

TEST(BarsRecords, DebugMapsHoldOnlyWhatIsKnown) {
    // Only one template and one bar are set. The JSON must hold just those two, while plain
    // numbers such as font_size appear with their defaults.
    ocr::DebugRegions regions;
    regions.window = {10, 20, 300, 400};
    regions.templates.rank = cv::Rect(1, 2, 3, 4);
    regions.bars.points_bar = ocr::Span{5, 9};
    regions.row_height = 25;
    const Json json = regions.to_json();
    EXPECT_EQ(json["window"], Json::parse("[10,20,300,400]"));
    EXPECT_EQ(json["templates"], Json::parse(R"({"rank":[1,2,3,4]})"));
    EXPECT_EQ(json["bars"], Json::parse(R"({"points_bar":[5,9]})"));
    EXPECT_EQ(json["text_split"], 0.7);
    EXPECT_EQ(json["font_size"], 0);
    EXPECT_EQ(json["columns"].size(), 3u);

    ocr::MatchedDebugRow matched;
    matched.raw_text = matched.matched_name = "Rifle";
    matched.rank = "?";
    matched.points = "6256";
    matched.progress = 45.31;
    matched.rank_bar = 7.0;
    matched.expected_rank = "Beginner";
    // cv::Mat takes rows before columns, so 13, 30 must come out as width 30 and height 13.
    matched.font_attempt = {"Rifle", 0.93, std::make_shared<const cv::Mat>(13, 30, CV_8UC1)};
    const Json row = ocr::to_json(ocr::DebugRow(matched));
    EXPECT_EQ(row["type"], "matched");
    // Percentages become text with two decimals, so 7.0 reads "7.00%". The row has no "parsed"
    // key, because nothing was set for it.
    EXPECT_EQ(row["progress"], "45.31%");
    EXPECT_EQ(row["rank_bar"], "7.00%");
    EXPECT_FALSE(row.contains("parsed"));
    EXPECT_EQ(row["font_attempt"]["template"], Json::parse(R"({"width":30,"height":13})"));

    const Json pagination = ocr::to_json(ocr::DebugRow(ocr::PaginationDebugRow{"2/5", "2/5"}));
    EXPECT_EQ(pagination,
              Json::parse(R"({"type":"pagination","raw_text":"2/5","parsed":"2/5","category":"manual"})"));
}

}  // namespace
}  // namespace vardant::test
