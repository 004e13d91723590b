// Rank checks, the point estimate and the similarity ratio behind the name
// and rank matching.
#include "client/core/logger.h"
#include "client/ocr/rank_verifier.h"
#include "client/ocr/similarity.h"
#include "client/ocr/skill_estimator.h"
#include "client/ocr/skill_matcher.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vardant::test {
namespace {

using ocr::RankRecord;

// A fresh cache is used without a request, so no fetcher is needed.
ocr::RankVerifier verifier_with(const TempDir& dir, const std::string& cache_json) {
    // The cache has to be on disk before the verifier is built, because the constructor is what
    // loads it.
    write_file(dir / "skill_ranks.json", cache_json);
    return ocr::RankVerifier(nullptr, dir / "skill_ranks.json");
}

// B covers 100 to 250 and is 150 points wide; C has no next threshold and so no width.
const char* kAbc =
    R"([{"name": "A", "threshold": 0}, {"name": "B", "threshold": 100}, {"name": "C", "threshold": 250}])";

// The expected bar is the share of the rank's span already covered: 175 points lie 75 into the 150
// of B, which gives 50. Points below the first threshold still count as the first rank, with an
// empty bar.
TEST(RankEstimate, ExpectedRankAndVerify) {
    TempDir dir;
    const auto ranks = verifier_with(dir, kAbc);
    struct Case {
        const char* rank;
        double points;
        double bar;
        bool matches;
        const char* expected;
        double expected_bar;
        double diff;
    };
    const Case cases[] = {
        {"B", 175, 50, true, "B", 50.0, 0.0},
        {" b ", 175, 48.5, true, "B", 50.0, 1.5},  // case and blanks do not matter
        {"C", 175, 50, false, "B", 50.0, 0.0},
        {"C", 300, 100, true, "C", 100.0, 0.0},  // the last rank's bar is full
        {"A", -5, 0, true, "A", 0.0, 0.0},       // below the first threshold
        {"A", 26.75, 30, true, "A", 26.75, 3.25},
        {"B", 100, 0, true, "B", 0.0, 0.0},
        {"B", 133.3333, 22.2222, true, "B", 22.22, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rank) + " at " + std::to_string(c.points));
        const auto check = ranks.verify(c.rank, c.points, c.bar);
        EXPECT_EQ(check.rank_matches, c.matches);
        EXPECT_EQ(check.expected_rank, c.expected);
        // Exact comparison works because the percentages are rounded to two decimals: 33.3333 of
        // 150 is 22.2222 and is reported as 22.22. The difference to the bar that was read is
        // absolute, so 26.75 against 30 gives 3.25.
        EXPECT_EQ(check.expected_bar_pct, c.expected_bar);
        EXPECT_EQ(check.bar_diff, c.diff);
        // The direct lookup must name the same rank as the full check for the same points.
        EXPECT_EQ(ranks.expected_rank(c.points), c.expected);
    }
}

TEST(RankEstimate, EqualThresholdsKeepTheirOrder) {
    TempDir dir;
    const auto ranks = verifier_with(
        dir,
        R"([{"name": "A", "threshold": 0}, {"name": "B", "threshold": 100}, {"name": "B2", "threshold": 100},
                 {"name": "C", "threshold": 250}])");
    // At 150 points both B and B2 have been reached, and the later of the two wins. The bar is
    // then 50 of 150 points, or 33.33.
    EXPECT_EQ(ranks.expected_rank(150), "B2");
    // The walk does not stop early: B2 (100 to 250) decides the bar.
    EXPECT_EQ(ranks.verify("B2", 150, 0).expected_bar_pct, 33.33);
}

TEST(RankEstimate, WithoutRanksEverythingMatches) {
    TempDir dir;
    log::init(true);
    LogCapture log;
    const ocr::RankVerifier ranks(nullptr, dir / "none.json");
    EXPECT_TRUE(ranks.ranks().empty());
    EXPECT_TRUE(log.contains("[Vardant.RankVerifier] No rank data available — cross-verification disabled"));
    // Without a table there is nothing to contradict a reading, so it counts as matching and
    // carries "?" and zeros. The two lookups below answer with no value instead.
    const auto check = ranks.verify("Anything", 500, 42);
    EXPECT_TRUE(check.rank_matches);
    EXPECT_EQ(check.expected_rank, "?");
    EXPECT_EQ(check.expected_bar_pct, 0.0);
    EXPECT_EQ(check.bar_diff, 0.0);
    EXPECT_EQ(ranks.expected_rank(500), std::nullopt);
    EXPECT_EQ(ranks.match_rank("Anything"), std::nullopt);
}

// The arguments come as rank, bar, points, while the record takes the points before the bar; mind
// the order when adding a case.
ocr::SkillReading reading(std::string rank, double bar, double points) {
    return ocr::SkillReading{"Rifle", std::move(rank), points, 0.0, bar, "manual", LocalDateTime{}};
}

// The estimate is the threshold plus the bar's share of the distance to the next one: 100 + 40 %
// of 150 = 160. Points that lie 7 away on either side still agree, while 8.5 is a mismatch. A rank
// that is not found leaves threshold and estimate at 0 and is no mismatch.
TEST(RankEstimate, PointEstimate) {
    const std::vector<RankRecord> abc = {{"A", 0}, {"B", 100}, {"C", 250}};
    const std::vector<RankRecord> high = {{"A", 0}, {"D", 10000}, {"E", 12000}};
    const std::vector<RankRecord> shared = {{"A", 0}, {"B", 100}, {"B2", 100}, {"C", 250}};
    struct Case {
        const char* name;
        // Points at one of the lists above, which therefore have to live as long as the cases do.
        const std::vector<RankRecord>* ranks;
        ocr::SkillReading reading;
        std::int64_t threshold;
        double estimate;
        bool mismatch;
    };
    const std::vector<Case> cases = {
        {"8.5 above the estimate", &abc, reading(" b ", 40, 168.5), 100, 160.0, true},
        {"exactly 7 above", &abc, reading("B", 40, 167), 100, 160.0, false},
        {"7 below", &abc, reading("b", 40, 153), 100, 160.0, false},
        {"the last rank ignores its bar", &abc, reading("C", 80, 250), 250, 250.0, false},
        {"the last rank still checks the points", &abc, reading("C", 80, 300), 250, 250.0, true},
        {"10000 or more: the threshold, never a mismatch", &high, reading("D", 50, 3), 10000, 10000.0, false},
        {"above 10000 as well", &high, reading("e", 99, 0), 12000, 12000.0, false},
        {"a rank that is not in the list", &abc, reading("Unknown", 40, 168.5), 0, 0.0, false},
        {"an empty rank", &abc, reading("", 40, 168.5), 0, 0.0, false},
        {"equal thresholds: the bar is not used", &shared, reading("B", 40, 100), 100, 100.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The estimate is written into the reading itself, so each case works on a copy of its
        // constant input.
        ocr::SkillReading r = c.reading;
        ocr::enrich_skill_reading(r, *c.ranks);
        EXPECT_EQ(r.rank_threshold, c.threshold);
        EXPECT_EQ(r.estimated_points, c.estimate);
        EXPECT_EQ(r.is_mismatch, c.mismatch);
    }
    ocr::SkillReading untouched = reading("B", 40, 1);
    // An empty rank list leaves the estimate at its initial 0.
    ocr::enrich_skill_reading(untouched, {});
    EXPECT_EQ(untouched.estimated_points, 0.0);
}

TEST(RankEstimate, MatchRank) {
    TempDir dir;
    log::init(true);
    LogCapture log;
    const auto ranks = verifier_with(dir, read_file(ocr_fixture("refdata/skill_ranks.json")));
    EXPECT_EQ(ranks.match_rank(" beginner "), "Beginner");
    // All 7 letters read are found among the 8 of the name, in the blocks "beg" and "nner", so the
    // ratio is 14/15, logged as 0.93.
    EXPECT_EQ(ranks.match_rank("Begnner"), "Beginner");
    EXPECT_TRUE(log.contains("[Vardant.RankVerifier] Rank OCR 'Begnner' matched to 'Beginner' (0.93)"));
    // The log names a best candidate even when nothing matches at all, so a score of 0.00 can
    // appear beside a rank name.
    EXPECT_EQ(ranks.match_rank("qqq"), std::nullopt);
    EXPECT_TRUE(log.contains("[Vardant.RankVerifier] Rank OCR 'qqq' no match (best: 'Novice' at 0.00)"));
    // Nothing is left of this text once the blanks are trimmed, and an empty text matches no rank.
    EXPECT_EQ(ranks.match_rank("   "), std::nullopt);
    // The threshold is inclusive: "Mastr" against "master" is 10/11.
    EXPECT_EQ(ranks.match_rank("Mastr", 10.0 / 11.0), "Master");
}

// The ratio is twice the number of matched characters over the sum of both lengths: "rifle" is
// matched whole in "rifleman", so 2 x 5 / (5 + 8) = 10/13.
TEST(RankEstimate, SimilarityRatio) {
    EXPECT_DOUBLE_EQ(ocr::text_similarity("rifle", "rifleman"), 10.0 / 13.0);
    // Two empty texts count as equal by definition, as the formula would divide zero by zero.
    EXPECT_EQ(ocr::text_similarity("", ""), 1.0);
    EXPECT_EQ(ocr::text_similarity("abc", ""), 0.0);
    // Upper and lower case compare equal, by code point, not by byte.
    EXPECT_EQ(ocr::text_similarity("ZOÖLOGY", "zoölogy"), 1.0);
    // Six of seven characters match on each side. Counted in UTF-8 bytes, the accented letter
    // would take two and the sum of the lengths would be 15.
    EXPECT_DOUBLE_EQ(ocr::text_similarity("zoölogy", "zoology"), 12.0 / 14.0);
    // The longest block that starts first in the read text, then in the name:
    // "aaab" against "abab" takes "ab" at 2 and 0, leaving nothing to match.
    EXPECT_EQ(ocr::text_similarity("aaab", "abab"), 0.5);
    // "aa" is matched first, then one more "a" to the right of it: 2 x 3 / 8.
    EXPECT_EQ(ocr::text_similarity("aaaa", "aaba"), 0.75);
}

TEST(RankEstimate, SkillMatchTakesTheFirstBest) {
    TempDir dir;
    write_file(dir / "skills.json",
               R"([{"id": 1, "name": "Abcd", "category": "X", "hidden": false},
                   {"id": 2, "name": "Abce", "category": "X", "hidden": false},
                   {"id": 3, "name": "Rifleman", "category": "Y", "hidden": true},
                   {"id": 4, "name": "Zo\u00f6logy", "category": "Y", "hidden": false}])");
    // The cache was written a moment ago, so the matcher can do without a fetcher.
    const ocr::SkillMatcher skills(nullptr, dir / "skills.json");
    EXPECT_EQ(skills.match("abc")->id, 1);  // 6/7 against both: the first wins
    // A hidden skill is matched like the others; hiding only takes it out of the visible list.
    EXPECT_EQ(skills.match(" RIFLEMAN ")->id, 3);
    EXPECT_EQ(skills.match("ZOÖLOGY")->id, 4);
    // "Rif" against "rifleman" is 6/11, about 0.55. That is below the default limit but enough for
    // the 0.5 given in the next line.
    EXPECT_EQ(skills.match("Rif"), std::nullopt);
    EXPECT_EQ(skills.match("Rif", 0.5)->id, 3);
    EXPECT_EQ(skills.get_visible_skills().size(), 3u);
    EXPECT_EQ(skills.get_categories(), (std::vector<std::string>{"X", "Y"}));
    // The category list keeps the hidden skill: both entries of Y are returned.
    EXPECT_EQ(skills.get_skills_by_category("Y").size(), 2u);
}

}  // namespace
}  // namespace vardant::test
