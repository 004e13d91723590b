// The font matcher: loading the packs, fuzzy and exact matching of name and
// rank cells, and the captured templates on disk. Packs are rendered at pen
// offset 0; the cells here are rendered at other offsets.
#include "client/core/app_paths.h"
#include "client/core/json.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/png_file.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/pack_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;
using ocr::FontMatch;
using ocr::FontMatcher;

// Checks a matcher that reads skill names, ranks and points from grey table cells by comparing
// them with templates. The fixture renders fresh packs into a temporary folder, and ready_matcher
// runs pre_initialize and then calibrate, without which no read answers. A captured cell goes to a
// PNG file and to an exact lookup in memory, so it changes later answers of the same matcher, and
// of a new one over the same folder. The later tests call the text extent, lookup key, crop and
// index matching functions directly, on small images whose results can be worked out by hand.
const std::vector<std::string> kSkills = {"First Aid", "Rifle", "Rifleman", "Anatomy", "Evade"};
const std::vector<std::string> kRanks = {"Novice", "Apprentice", "Beginner"};

// `text` in the game's white on the panel's ground, with room around it as a
// table cell has; grey, as the matcher receives it.
cv::Mat name_cell(const std::string& text, double pen_offset = 0.4, int extra_width = 12) {
    RenderOptions options;
    options.pen_offset_x = pen_offset;
    const RenderedText rendered = shared_renderer().render(text, 13, options);
    // With the text placed at (6, 2), the 4 extra rows leave 2 above and 2 below, and the default
    // 12 extra columns leave 6 on each side.
    cv::Mat cell(rendered.coverage.rows + 4, rendered.coverage.cols + extra_width, CV_8UC3, kTextBackground);
    GlyphRenderer::composite(cell, rendered, {6, 2}, cv::Scalar(225, 225, 225));
    cv::Mat gray;
    cv::cvtColor(cell, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

std::string bytes_of(const fs::path& path) { return read_file(path); }

class FontMatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::init(true);
        // PackFailuresLeaveTheMatcherUncalibrated calls SetUp again for each of its rows. That
        // works because create_directories accepts a folder that exists and the three packs are
        // written anew.
        fs::create_directories(folders.stpk_dir);
        std::vector<std::string> names = kSkills;
        names.push_back("Not A Skill");  // in the pack, not in the reference list
        build_text_pack(shared_renderer(), names, 13).write(folders.stpk_dir / "skill_names.stpk");
        build_text_pack(shared_renderer(), kRanks, 13).write(folders.stpk_dir / "skill_ranks.stpk");
        // The 8 and 12 come back in the log as "grid 8x12", and the 2 variants for each of ten
        // digits as its "20 variants".
        build_digit_pack(shared_renderer(), 13, 8, 12, 2).write(folders.stpk_dir / "digits.stpk");
    }

    // Templates captured earlier are read from disk during this call. A test that wants them
    // loaded must put the files in place first, and one that checks the load's log lines must open
    // its LogCapture first.
    std::unique_ptr<FontMatcher> ready_matcher(std::vector<std::string> skills = kSkills) const {
        auto matcher = std::make_unique<FontMatcher>(std::move(skills), kRanks, folders);
        matcher->pre_initialize();
        matcher->calibrate();
        return matcher;
    }

    fs::path skills_dir() const { return folders.captured_templates / "skills"; }
    fs::path ranks_dir() const { return folders.captured_templates / "ranks"; }

    TempDir dir;
    // Must stay below `dir`: members are initialised in the order of declaration, and both paths
    // are built from dir.path().
    ocr::FontMatcherFolders folders{dir.path() / "assets" / "stpk",
                                    dir.path() / "data" / "captured_templates"};
};

TEST_F(FontMatcherTest, LoadsPacksOnFontInitAndCalibrates) {
    std::vector<std::string> skills = kSkills;
    // These six are in the reference list but in no pack, and are given unsorted on purpose. The
    // log line below counts all 6 but names only the first five in sorted order, so "Zeta" does
    // not appear.
    for (const char* extra : {"Zeta", "Alpha", "Mu", "Beta", "Kappa", "Omega"}) skills.emplace_back(extra);
    FontMatcher matcher(skills, kRanks, folders);
    LogCapture logs;
    ThreadHandle init = start_thread(
        "font-init", [&] { matcher.pre_initialize(); }, true);
    matcher.calibrate();  // waits for the ready signal
    // The thread works on `matcher` through a reference, so it has to end before the matcher goes.
    // Joining here also means that all its log lines are in before they are checked.
    init.join();

    EXPECT_TRUE(matcher.calibrated());
    EXPECT_EQ(matcher.font_size(), 13);
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] DigitMatcher: 20 variants across 10 digits, grid 8x12"));
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] STPK missing 6 skills: Alpha, Beta, Kappa, Mu, Omega"));
    const auto loaded = logs.find_containing("[Vardant.FontMatcher] Loaded STPK templates in ");
    ASSERT_TRUE(loaded);
    // The load time varies, so only the text before and after it is compared. The count is 5
    // although the reference list has 11 names and the pack 6: only names found in both are
    // loaded.
    EXPECT_TRUE(logs.lines()[*loaded].ends_with("s: 5 skills, 3 ranks (font_size=13)"))
        << logs.lines()[*loaded];
    const auto pre = logs.find_containing("[Vardant.FontMatcher] Pre-initialized STPK templates in ");
    ASSERT_TRUE(pre);
    EXPECT_TRUE(logs.lines()[*pre].ends_with("s (font_size=13)"));
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] Calibrated with STPK templates (font_size=13)"));
    EXPECT_FALSE(logs.find_containing("Loaded captured templates"));  // none on disk yet

    EXPECT_FALSE(matcher.get_skill_template("First Aid").empty());
    // A template needs the name on both sides: "Not A Skill" is only in the pack, "Alpha" only in
    // the reference list.
    EXPECT_TRUE(matcher.get_skill_template("Not A Skill").empty());
    EXPECT_TRUE(matcher.get_skill_template("Alpha").empty());
    const auto name = matcher.match_skill_name(name_cell("First Aid"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->name, "First Aid");
    EXPECT_GE(name->score, ocr::SKILL_THRESHOLD);
    // The empty FontMatch turns a miss into a plain name mismatch, where value() would throw and
    // end the test.
    EXPECT_EQ(matcher.match_rank(name_cell("Apprentice", 0.7)).value_or(FontMatch{}).name, "Apprentice");
}

TEST_F(FontMatcherTest, NothingAnswersBeforeCalibration) {
    FontMatcher matcher(kSkills, kRanks, folders);
    // The packs are loaded at this point, yet each read below must stay empty until calibrate has
    // run too.
    matcher.pre_initialize();
    const cv::Mat cell = name_cell("Rifle");
    EXPECT_FALSE(matcher.calibrated());
    EXPECT_EQ(matcher.match_skill_name(cell), std::nullopt);
    EXPECT_EQ(matcher.best_skill_match(cell), std::nullopt);
    EXPECT_EQ(matcher.match_rank(cell), std::nullopt);
    EXPECT_EQ(matcher.read_points(name_cell("42")), std::nullopt);
}

TEST_F(FontMatcherTest, PackFailuresLeaveTheMatcherUncalibrated) {
    struct Case {
        const char* pack;
        bool remove;  // else overwritten with bytes that are no pack
        // Null for the missing pack, which is reported as not found without a reader error before
        // it.
        const char* reader_error;
    };
    // A corrupt ranks or digits pack brings down the whole load, names included. That differs from
    // a missing one, which only switches off its own reads, as the next test shows.
    const Case cases[] = {
        {"skill_names.stpk", true, nullptr},
        {"skill_names.stpk", false, "Bad magic"},
        {"skill_ranks.stpk", false, "Bad magic"},
        {"digits.stpk", false, "Bad magic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + (c.remove ? " missing" : " corrupt"));
        // Undoes the damage of the row before. Otherwise skill_names.stpk would still be corrupt
        // in the ranks and digits rows, and they would pass for the wrong reason.
        SetUp();
        if (c.remove)
            fs::remove(folders.stpk_dir / c.pack);
        else
            write_file(folders.stpk_dir / c.pack, "NOPE, not a template pack at all");
        LogCapture logs;
        const auto matcher = ready_matcher();
        const auto failed = logs.find_containing("[Vardant.FontMatcher] Failed to load STPK templates: ");
        const auto not_found =
            logs.find("[Vardant.FontMatcher] STPK templates not found — OCR will not work");
        ASSERT_TRUE(not_found);
        if (c.reader_error) {
            ASSERT_TRUE(failed);
            // The log finders answer line positions, so this checks the order: the reader's error
            // comes before the summary line.
            EXPECT_LT(*failed, *not_found);
            EXPECT_NE(logs.lines()[*failed].find(c.reader_error), std::string::npos) << logs.lines()[*failed];
        } else {
            EXPECT_FALSE(failed);
        }
        EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] STPK templates not loaded — cannot calibrate"));
        EXPECT_FALSE(matcher->calibrated());
        EXPECT_EQ(matcher->font_size(), 0);
        EXPECT_EQ(matcher->match_skill_name(name_cell("Rifle")), std::nullopt);
        EXPECT_EQ(matcher->best_skill_match(name_cell("Rifle")), std::nullopt);
        EXPECT_EQ(matcher->best_rank_match(name_cell("Novice")), std::nullopt);
        EXPECT_EQ(matcher->read_points(name_cell("42")), std::nullopt);
    }
}

TEST_F(FontMatcherTest, MissingRanksAndDigitsPacksOnlyDisableTheirReads) {
    fs::remove(folders.stpk_dir / "skill_ranks.stpk");
    fs::remove(folders.stpk_dir / "digits.stpk");
    const auto matcher = ready_matcher();
    EXPECT_TRUE(matcher->calibrated());
    EXPECT_EQ(matcher->match_skill_name(name_cell("Anatomy")).value_or(FontMatch{}).name, "Anatomy");
    EXPECT_EQ(matcher->match_rank(name_cell("Novice")), std::nullopt);
    EXPECT_EQ(matcher->best_rank_match(name_cell("Novice")), std::nullopt);
    EXPECT_EQ(matcher->read_points(name_cell("42")), std::nullopt);
}

TEST_F(FontMatcherTest, ReadsPointsThroughTheDigitsPack) {
    const auto matcher = ready_matcher();
    EXPECT_EQ(matcher->read_points(name_cell("6256", 0.3)), "6256");
    // The text starts about two rows down, so the top three rows hold no more than a sliver of the
    // digits. The read must then give nothing rather than a guess.
    EXPECT_EQ(matcher->read_points(name_cell("6256", 0.3).rowRange(0, 3)), std::nullopt);
}

TEST_F(FontMatcherTest, BestMatchHasNoThresholdButNeedsAFittingTemplate) {
    const auto matcher = ready_matcher();
    // Ink that resembles no name still yields the best-scoring fitting name.
    cv::Mat blotch(20, 90, CV_8UC1, cv::Scalar(20));
    // The rectangle is x, y, width, height: a solid bar over columns 10 to 69 and rows 4 to 13,
    // wide enough for a name template to fit but shaped like none.
    cv::rectangle(blotch, {10, 4, 60, 10}, cv::Scalar(240), cv::FILLED);
    EXPECT_EQ(matcher->match_skill_name(blotch), std::nullopt);
    EXPECT_TRUE(matcher->best_skill_match(blotch));
    // A cell smaller than every template has no candidate at all.
    const cv::Mat small = name_cell("Rifle").colRange(0, 8);
    // Even without a threshold the answer can be empty, so callers of best_skill_match must check
    // it before use.
    EXPECT_EQ(matcher->best_skill_match(small), std::nullopt);
}

TEST_F(FontMatcherTest, ExactHitAnswersOneWhateverTheTemplateScore) {
    const auto matcher = ready_matcher();
    const cv::Mat cell = name_cell("First Aid");
    const auto fuzzy = matcher->best_skill_match(cell);
    ASSERT_TRUE(fuzzy);
    EXPECT_EQ(fuzzy->name, "First Aid");
    // The pack's template stays below 1.0 on this cell, so the 1.0 further down can only come from
    // the exact lookup.
    EXPECT_LT(fuzzy->score, 1.0);
    // A capture under another name: the cell's exact pattern now names it.
    ASSERT_TRUE(matcher->capture_skill("Rifle", cell));
    // match_skill_name asks the exact lookup before the templates, so a cell captured under a
    // wrong name is read under that wrong name, with full score.
    EXPECT_EQ(matcher->match_skill_name(cell), (FontMatch{"Rifle", 1.0}));
    EXPECT_EQ(matcher->best_skill_match(cell), fuzzy);  // no exact lookup there
    // Another rendering of the text misses the exact lookup.
    EXPECT_EQ(matcher->match_skill_name(name_cell("First Aid", 0.8)).value_or(FontMatch{}).name, "First Aid");
}

TEST_F(FontMatcherTest, OnePassAnswersAndLogsAsMatchThenBestDo) {
    const auto matcher = ready_matcher();
    cv::Mat blotch(20, 90, CV_8UC1, cv::Scalar(20));
    cv::rectangle(blotch, {10, 4, 60, 10}, cv::Scalar(240), cv::FILLED);
    const cv::Mat captured = name_cell("First Aid", 0.7);
    ASSERT_TRUE(matcher->capture_skill("Rifle", captured));
    cv::Mat narrow(20, 12, CV_8UC1, cv::Scalar(20));
    // The ink covers columns 2 to 7 of a cell 12 wide. No template fits, so neither the match nor
    // the best match has an answer, and the one pass must be empty as well.
    cv::rectangle(narrow, {2, 4, 6, 10}, cv::Scalar(240), cv::FILLED);
    struct Case {
        const char* what;
        cv::Mat cell;
        bool accepted;
    };
    const Case cases[] = {
        {"a name above the threshold", name_cell("Anatomy"), true},
        {"ink like no name", blotch, false},
        {"a captured pattern", captured, true},
        {"ink narrower than every template", narrow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture one_pass_logs;
        const auto one_pass = matcher->match_skill_name_or_best(c.cell);
        // Copied here, before the two separate calls log lines of their own, so that the two lists
        // can be compared at the end.
        const std::vector<std::string> one_pass_lines = one_pass_logs.lines();

        LogCapture two_pass_logs;
        auto expected = matcher->match_skill_name(c.cell);
        EXPECT_EQ(expected.has_value(), c.accepted);
        // Builds the expected answer the long way: the thresholded match first, the best match
        // only after a miss. `accepted` must tell which of the two steps gave the answer.
        if (!expected) expected = matcher->best_skill_match(c.cell);
        ASSERT_EQ(one_pass.has_value(), expected.has_value());
        if (one_pass) {
            EXPECT_EQ(one_pass->match, *expected);
            EXPECT_EQ(one_pass->accepted, c.accepted);
        }
        // A miss keeps match_skill_name's lines, "Below threshold" among them.
        EXPECT_EQ(one_pass_lines, two_pass_logs.lines());
    }
}

TEST_F(FontMatcherTest, ARankIsLearntFromItsBestTemplateInTheSamePass) {
    const auto matcher = ready_matcher();
    const cv::Mat beginner = name_cell("Beginner", 0.5);
    // Kept for its name: the test asks only that the rank is learnt under the best template's
    // name, whatever that is.
    const auto best = matcher->best_rank_match(beginner);
    ASSERT_TRUE(best);
    // Without this a 1.0 below would prove nothing, as the templates alone could have given it.
    ASSERT_LT(best->score, 1.0);
    // The exact lookup then reads the very cell just learnt.
    EXPECT_EQ(matcher->match_and_learn_rank(beginner), (FontMatch{best->name, 1.0}));
    EXPECT_TRUE(matcher->has_captured_rank(best->name));
    // A rank learnt already is not learnt again from another rendering, which
    // the pack's templates then read.
    const cv::Mat again = name_cell("Beginner", 0.1);
    EXPECT_EQ(matcher->match_and_learn_rank(again), matcher->match_rank(again));
    // Still the one file of the first call, so the second rendering was read but not stored.
    EXPECT_EQ(matcher->captured_rank_count(), 1);
}

TEST_F(FontMatcherTest, CapturedSkillServesANewMatcher) {
    const cv::Mat cell = name_cell("First Aid", 0.6);
    {
        // The inner block destroys this matcher, so the fresh one below can know the capture only
        // from the file.
        const auto matcher = ready_matcher();
        ASSERT_TRUE(matcher->capture_skill("First Aid", cell));
        EXPECT_EQ(matcher->captured_skill_count(), 1);
        EXPECT_EQ(matcher->captured_rank_count(), 0);
        EXPECT_EQ(matcher->captured_digit_count(), 0);
    }
    const fs::path file = skills_dir() / "First_Aid.png";
    ASSERT_TRUE(fs::is_regular_file(file));
    // Read with its channels unchanged, so that the type check sees what the file holds and not
    // the result of a conversion to grey.
    const cv::Mat stored = ocr::read_png(file, ocr::PngChannels::unchanged);
    EXPECT_EQ(stored.type(), CV_8UC1);

    LogCapture logs;
    const auto fresh = ready_matcher();
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] Loaded captured templates: 1 skills, 0 ranks"));
    // A score of exactly 1.0 shows that the key made from the stored PNG equals the key made from
    // the live cell. The stored cut therefore has to keep enough of the cell to give the same key
    // again.
    EXPECT_EQ(fresh->match_skill_name(cell), (FontMatch{"First Aid", 1.0}));
}

TEST_F(FontMatcherTest, CapturedFolderLoadSkipsForeignFilesInNameOrder) {
    const cv::Mat cell = name_cell("First Aid", 0.6);
    ready_matcher()->capture_skill("First Aid", cell);
    const fs::path first_aid = skills_dir() / "First_Aid.png";
    // Same pixels under other names: the last file in name order wins the key;
    // a name without a pack template, an unreadable PNG and other files are skipped.
    for (const char* copy : {"Anatomy.png", "Rifle.png", "Zz_Not_In_Pack.png", "Not_A_Skill.png"})
        fs::copy_file(first_aid, skills_dir() / copy);
    // "Evade" is a valid name with a pack template, so this file can fail only on its content, and
    // the next one only on its extension.
    write_file(skills_dir() / "Evade.png", "not a png");
    write_file(skills_dir() / "Rifleman.txt", "not a png either");

    LogCapture logs;
    const auto matcher = ready_matcher();
    // The 3 are Anatomy, First_Aid and Rifle. Zz_Not_In_Pack and Not_A_Skill have no loaded
    // template, and Evade cannot be decoded.
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] Loaded captured templates: 3 skills, 0 ranks"));
    // All three loaded files hold the same pixels and so share one key. Each load replaces the
    // name before it, and Rifle.png comes last in name order.
    EXPECT_EQ(matcher->match_skill_name(cell), (FontMatch{"Rifle", 1.0}));
    // The count looks at files, not at loaded templates: the three above plus Evade, Not_A_Skill
    // and Zz_Not_In_Pack. Rifleman.txt is left out.
    EXPECT_EQ(matcher->captured_skill_count(), 6);  // every PNG file counts
}

TEST_F(FontMatcherTest, SkillRecaptureOnlyWhenTheStoredTemplateIsStale) {
    const auto matcher = ready_matcher();
    const fs::path file = skills_dir() / "First_Aid.png";
    const cv::Mat cell = name_cell("First Aid", 0.6);
    ASSERT_TRUE(matcher->capture_skill("First Aid", cell));
    const std::string first = bytes_of(file);

    struct Case {
        const char* what;
        std::string stored;  // file content before the capture; empty: as left by the previous row
        cv::Mat cell;
        bool rewritten;
    };
    // The order of the rows matters. The second works on the file the first left alone and puts
    // the Anatomy cell in it; the third starts from garbage and restores the first cell.
    const Case cases[] = {
        {"the same cell again", "", cell, false},
        {"a cell the stored one no longer fits", "", name_cell("Anatomy", 0.2), true},
        {"an unreadable stored file", "garbage", cell, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.stored.empty()) write_file(file, c.stored);
        // Read after the row's own content is in place, so in the garbage row a rewrite is
        // measured against the garbage.
        const std::string before = bytes_of(file);
        LogCapture logs;
        // True means that the file was written. A stored template that still fits gives false,
        // which here is not an error.
        EXPECT_EQ(matcher->capture_skill("First Aid", c.cell), c.rewritten);
        EXPECT_EQ(bytes_of(file) != before, c.rewritten);
        EXPECT_EQ(logs.contains("[Vardant.FontMatcher] Re-capturing stale skill template: First Aid"),
                  c.rewritten);
    }
    EXPECT_EQ(bytes_of(file), first);  // the last row wrote the first cell again
}

TEST_F(FontMatcherTest, RankFileIsNeverReplaced) {
    const auto matcher = ready_matcher();
    EXPECT_FALSE(matcher->has_captured_rank("Novice"));
    ASSERT_TRUE(matcher->capture_rank("Novice", name_cell("Novice", 0.3)));
    const fs::path file = ranks_dir() / "Novice.png";
    const std::string first = bytes_of(file);
    EXPECT_TRUE(matcher->has_captured_rank("Novice"));
    // Unlike a skill, a rank is not captured again even when the new cell looks quite different,
    // so the first capture decides what the file holds.
    EXPECT_FALSE(matcher->capture_rank("Novice", name_cell("Beginner", 0.5)));
    EXPECT_EQ(bytes_of(file), first);
    // The refused capture must leave no trace in memory either. Had its key been kept, this cell
    // would now read as "Novice" with a score of 1.0.
    EXPECT_EQ(matcher->match_rank(name_cell("Beginner", 0.5)).value_or(FontMatch{}).name, "Beginner");
    EXPECT_EQ(matcher->match_rank(name_cell("Novice", 0.3)), (FontMatch{"Novice", 1.0}));
    EXPECT_EQ(matcher->captured_rank_count(), 1);
    EXPECT_FALSE(matcher->has_captured_rank("Beginner"));
}

TEST_F(FontMatcherTest, CellsWithoutCapturableTextAreNotCaptured) {
    const auto matcher = ready_matcher();
    const cv::Mat blank(18, 60, CV_8UC1, cv::Scalar(20));
    // Text in a cell 2 pixels high: the cut, widened by 1 within the
    // cell, is 2 pixels high. One more row of cell is enough.
    cv::Mat flat = cv::Mat(2, 60, CV_8UC1, cv::Scalar(20));
    // Ink in columns 10 to 13 over both rows. Widening has no row to add, so the cut stays 2 high.
    flat.colRange(10, 14).setTo(240);
    cv::Mat low = cv::Mat(3, 60, CV_8UC1, cv::Scalar(20));
    // The same ink in a cell of 3 rows: it covers rows 0 and 1, and widening adds row 2, so the
    // cut is 3 high and 6 wide.
    low(cv::Rect(10, 0, 4, 2)).setTo(240);
    EXPECT_TRUE(matcher->capture_skill("Anatomy", low));
    for (const cv::Mat& cell : {blank, flat}) {
        EXPECT_FALSE(matcher->capture_skill("Evade", cell));
        EXPECT_FALSE(matcher->capture_rank("Novice", cell));
    }
    // The one file is Anatomy from `low`; the refused cells left none behind.
    EXPECT_EQ(matcher->captured_skill_count(), 1);
    EXPECT_EQ(matcher->captured_rank_count(), 0);
}

TEST_F(FontMatcherTest, UnsafeNamesAreNeverCaptured) {
    const auto matcher = ready_matcher();
    const cv::Mat cell = name_cell("Rifle");
    // The names cover path separators, "." and "..", the empty name, a control character,
    // characters Windows forbids in file names, a trailing dot, and Windows device names. The
    // device names count in any letter case, with an extension ("nul.txt") and with a trailing
    // space ("Aux ").
    for (const std::string name : {"a/b", "..", ".", "CON", "x:y", "name.", "", "a\\b", "nul.txt", "com1",
                                   "LPT9", "Aux ", "tab\tname", "why?", "a*b", "<b>", "say \"hi\"", "a|b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ocr::captured_file_name(name), std::nullopt);
        EXPECT_FALSE(matcher->capture_skill(name, cell));
        EXPECT_FALSE(matcher->capture_rank(name, cell));
        EXPECT_FALSE(matcher->has_captured_rank(name));
    }
    // Walks the whole temporary folder, not just the captured one, so a file that a name like
    // "a/b" or ".." had led elsewhere inside it would show. Apart from folders, only the packs may
    // be there.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_TRUE(entry.is_directory() || entry.path().parent_path() == folders.stpk_dir) << entry.path();
}

TEST_F(FontMatcherTest, SafeNamesMapToTheirFiles) {
    // A space becomes an underscore and a dot inside the name stays. "COM10" is allowed because
    // the device names have a single digit after COM.
    const std::pair<std::string, std::string> cases[] = {
        {"First Aid", "First_Aid.png"}, {"Combat Reflexes", "Combat_Reflexes.png"},
        {"Console", "Console.png"},  // a device name only as the whole base name
        {"COM10", "COM10.png"},         {"Mr. Fix", "Mr._Fix.png"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(ocr::captured_file_name(name), file) << name;
}

TEST_F(FontMatcherTest, FailedWriteAnswersFalse) {
    const cv::Mat cell = name_cell("Evade", 0.5);
    const auto matcher = ready_matcher();
    fs::create_directories(skills_dir() / "Evade.png");  // the file name is taken by a folder
    LogCapture logs;
    // The answer speaks of the file alone, so false does not mean that the capture had no effect.
    EXPECT_FALSE(matcher->capture_skill("Evade", cell));
    EXPECT_TRUE(logs.find_containing("[Vardant.FontMatcher] Failed to write captured template "));
    // The in-memory key stays.
    EXPECT_EQ(matcher->match_skill_name(cell), (FontMatch{"Evade", 1.0}));
}

TEST_F(FontMatcherTest, ReadOnlyFolderAnswersFalse) {
    const cv::Mat cell = name_cell("Evade", 0.5);
    const auto matcher = ready_matcher();
    fs::create_directories(skills_dir());
    fs::create_directories(ranks_dir());
    for (const auto& folder : {skills_dir(), ranks_dir()})
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Asks the system instead of relying on the mode just set, since root may write to a folder
    // without write permission. In that case the checks below would fail for no fault of the
    // matcher.
    const bool writable = ::access(skills_dir().c_str(), W_OK) == 0;
    if (!writable) {
        EXPECT_FALSE(matcher->capture_skill("Evade", cell));
        EXPECT_FALSE(matcher->capture_rank("Novice", name_cell("Novice")));
        EXPECT_FALSE(fs::exists(skills_dir() / "Evade.png"));
        EXPECT_FALSE(matcher->has_captured_rank("Novice"));
    }
    // The rights are given back so that the temporary folder can be removed. The checks above are
    // EXPECT and not ASSERT, so a failed one does not leave the test before this line.
    for (const auto& folder : {skills_dir(), ranks_dir()}) fs::permissions(folder, fs::perms::owner_all);
    // GTEST_SKIP returns from the test, so it has to come after the rights are restored.
    if (writable) GTEST_SKIP() << "running with rights that ignore folder permissions";
}

TEST_F(FontMatcherTest, UncreatableCapturedFolderThrows) {
    const auto matcher = ready_matcher();
    // Only the folder for the packs exists so far, so "data" must be made before a file can be put
    // in it.
    fs::create_directories(folders.captured_templates.parent_path());
    write_file(folders.captured_templates, "a file where the folder should be");
    // A folder that cannot be created throws, while a file that cannot be written only gives
    // false. Callers have to deal with both.
    EXPECT_THROW(matcher->capture_skill("Rifle", name_cell("Rifle")), fs::filesystem_error);
    EXPECT_THROW(matcher->capture_rank("Novice", name_cell("Novice")), fs::filesystem_error);
    // Counting copes with a plain file at the folder's place: it answers 0 and does not throw.
    EXPECT_EQ(matcher->captured_skill_count(), 0);
}

// A binary image whose column x has counts[x] set pixels from the top.
cv::Mat columns_image(const std::vector<int>& counts) {
    // The image is 4 rows high, so each count must lie between 0 and 4; a larger one puts the
    // rectangle outside the image and OpenCV throws. A count of 0 leaves its column black, and an
    // empty list gives an image without columns.
    cv::Mat image = cv::Mat::zeros(4, static_cast<int>(counts.size()), CV_8UC1);
    for (std::size_t x = 0; x < counts.size(); ++x)
        image(cv::Rect(static_cast<int>(x), 0, 1, counts[x])).setTo(255);
    return image;
}

TEST(FontTextExtent, RunsJoinAcrossGapsOfUpToEightColumns) {
    struct Case {
        const char* what;
        std::vector<int> counts;
        // The end is exclusive: {0, 10} covers columns 0 to 9.
        std::optional<std::pair<int, int>> extent;
    };
    // A column is dense from 2 set pixels on, and gaps are measured between dense columns. In the
    // first row columns 1 and 9 are 8 apart and join. In the second, columns 1 and 10 are 9 apart,
    // so two runs remain, and the first wins with 4 pixels against 2.
    const Case cases[] = {
        {"next dense column 8 further joins", {2, 2, 0, 0, 0, 0, 0, 0, 0, 2}, std::pair{0, 10}},
        {"9 further starts a new run", {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2}, std::pair{0, 2}},
        {"the run with more ink wins", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3}, std::pair{10, 12}},
        {"equal ink: the leftmost", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, std::pair{0, 1}},
        // Sparse columns inside a run's span count: 7 beats 6.
        {"span sums include sparse columns",
         {2, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3},
         std::pair{0, 5}},
        {"only single pixels", {1, 1, 1, 0, 1}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto extent = ocr::text_extent(columns_image(c.counts));
        ASSERT_EQ(extent.has_value(), c.extent.has_value());
        if (extent) {
            EXPECT_EQ(std::pair(extent->x0, extent->x1), *c.extent);
        }
    }
}

TEST(FontLookupKey, ThresholdedInkWidenedByOne) {
    cv::Mat gray(4, 6, CV_8UC1, cv::Scalar(110));  // 110 is background
    gray.at<std::uint8_t>(1, 2) = 200;
    gray.at<std::uint8_t>(2, 3) = 111;
    const std::string ff(1, '\xff');
    const std::string zz(1, '\0');
    // The key contains zero bytes, so it is put together from strings of explicit length; a plain
    // literal would end at its first zero. The ink spans rows 1 to 2 and columns 2 to 3, and
    // widened by 1 it gives rows 0 to 3 and columns 1 to 4. Hence the size 4 by 4, two bytes each
    // with the high byte first, and then the pixels row by row.
    const std::string expected = std::string("\0\4\0\4", 4) + zz + zz + zz + zz +  //
                                 zz + ff + zz + zz +                               //
                                 zz + zz + ff + zz +                               //
                                 zz + zz + zz + zz;
    EXPECT_EQ(ocr::exact_lookup_key(gray), expected);
    // Ink on the border: the widening stops at the image.
    cv::Mat corner = cv::Mat::zeros(3, 3, CV_8UC1);
    corner.at<std::uint8_t>(0, 0) = 255;
    // Ink at (0, 0) can be widened only to the right and down, which gives 2 by 2 and not 3 by 3.
    // The pixel itself is then the first one in the key.
    EXPECT_EQ(ocr::exact_lookup_key(corner), std::string("\0\2\0\2", 4) + ff + zz + zz + zz);
    EXPECT_EQ(ocr::exact_lookup_key(cv::Mat(3, 3, CV_8UC1, cv::Scalar(110))), std::nullopt);
}

TEST(FontTightCrop, InkAboveThirtyWidenedWithinTheImage) {
    cv::Mat gray = cv::Mat::zeros(10, 10, CV_8UC1);
    gray.at<std::uint8_t>(4, 5) = 31;
    // If 30 counted as ink, this pixel would pull the crop below out to the corner.
    gray.at<std::uint8_t>(0, 0) = 30;  // not ink
    EXPECT_EQ(ocr::tight_crop(gray), cv::Rect(5, 4, 1, 1));
    // Column 5 and row 4, widened by 2, give columns 3 to 7 and rows 2 to 6.
    EXPECT_EQ(ocr::tight_crop(gray, 2), cv::Rect(3, 2, 5, 5));
    // Widening by 6 would reach from column -1 to 11 and from row -2 to 10, so all four sides are
    // cut back to the image.
    EXPECT_EQ(ocr::tight_crop(gray, 6), cv::Rect(0, 0, 10, 10));
    EXPECT_EQ(ocr::tight_crop(cv::Mat(3, 3, CV_8UC1, cv::Scalar(30))), std::nullopt);
}

// A template with some structure, `width` x `height`.
cv::Mat ramp(int width, int height) {
    cv::Mat tpl(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            tpl.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
    return tpl;
}

// Templates are grouped by width, so the outer key must equal the template's column count.
FontMatcher::WidthIndex index_of(const cv::Mat& tpl, const std::string& name = "T") {
    return {{tpl.cols, {{name, tpl}}}};
}

TEST(FontMatchIndex, CellSizeLimit) {
    // Needs no packs and no calibration, because match_against_index gets its templates from the
    // caller.
    const FontMatcher matcher({}, {});
    cv::Mat tpl = (cv::Mat_<std::uint8_t>(3, 3) << 255, 0, 255, 0, 255, 0, 255, 0, 255);
    const auto index = index_of(tpl);
    struct Case {
        int rows, cols;
        bool matched;
    };
    // The limit is on the cell, not on the fit: the 3x3 template would still fit into 3 rows or 3
    // columns, but a cell needs at least 4 of each. A template as wide as its cell is fine, as the
    // row with 90 in WideCellIsCutToItsTextWidened shows.
    for (const Case c : {Case{4, 4, true}, Case{3, 4, false}, Case{4, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        cv::Mat cell = cv::Mat::zeros(c.rows, c.cols, CV_8UC1);
        tpl(cv::Rect(0, 0, 3, 3)).copyTo(cell(cv::Rect(0, 0, 3, 3)));
        const auto match = matcher.match_against_index(cell, index, ocr::SKILL_THRESHOLD);
        ASSERT_EQ(match.has_value(), c.matched);
        if (match) {
            EXPECT_NEAR(match->score, 1.0, 1e-4);
        }
    }
}

TEST(FontMatchIndex, ScoreScaledByTemplateWidthOverTextWidth) {
    const FontMatcher matcher({}, {});
    // Text of 80 columns (10 to 89) in a cell of 100: not wide enough to be cut.
    cv::Mat cell = cv::Mat::zeros(20, 100, CV_8UC1);
    for (int y = 3; y < 17; ++y)
        for (int x = 10; x < 90; ++x)
            if ((x * 7 + y * 3) % 5 < 2) cell.at<std::uint8_t>(y, x) = 230;
    // The factor is the template's width over the 80 columns of text: 40 / 80 = 0.5 and 20 / 80 =
    // 0.25. It keeps a short name from winning on a longer one that contains it, as "Rifle" would
    // on "Rifleman".
    for (const auto& [width, factor] : {std::pair{40, 0.5}, std::pair{20, 0.25}, std::pair{80, 1.0}}) {
        SCOPED_TRACE(width);
        // Taken from the cell itself, so the unscaled match is perfect and the score shows the
        // factor alone.
        const cv::Mat tpl = cell(cv::Rect(10, 3, width, 14)).clone();
        const auto match = matcher.match_against_index(cell, index_of(tpl), -1.0);
        ASSERT_TRUE(match);
        EXPECT_NEAR(match->score, factor, 1e-4);
    }
}

TEST(FontMatchIndex, WideCellIsCutToItsTextWidened) {
    const FontMatcher matcher({}, {});
    struct Case {
        int text_x, text_w, template_w;
        bool fits;
    };
    // A cell wider than 1.5 times its text is cut to the text plus a margin on each side, the
    // larger of 6 and a quarter of the text width. For text at column 2 the left margin has only 2
    // columns, so 2 + 20 + 6 = 28 remain.
    const Case cases[] = {
        {30, 20, 32, true}, {30, 20, 33, false},  // 20 + 2 * 6
        {30, 28, 42, true}, {30, 28, 43, false},  // 28 + 2 * (28 / 4)
        {2, 20, 28, true},  {2, 20, 29, false},   // cut at the cell's left edge
        {10, 60, 90, true},                       // 90 is not more than 1.5 * 60: not cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "text " << c.text_w << " at " << c.text_x << ", template " << c.template_w);
        cv::Mat cell = cv::Mat::zeros(16, 90, CV_8UC1);
        cell(cv::Rect(c.text_x, 4, c.text_w, 8)).setTo(200);
        // The template is only 4 rows high and the threshold of -1 turns no score away, so the
        // width alone decides whether there is an answer.
        const auto match = matcher.match_against_index(cell, index_of(ramp(c.template_w, 4)), -1.0);
        EXPECT_EQ(match.has_value(), c.fits);
    }
}

TEST(FontMatchIndex, ThresholdIsInclusiveAndFirstBestWins) {
    const FontMatcher matcher({}, {});
    const cv::Mat cell = name_cell("Evade", 0.5);
    const cv::Mat tpl = cell(cv::Rect(8, 4, 20, 9)).clone();
    const double score = matcher.match_against_index(cell, index_of(tpl), -1.0).value().score;
    EXPECT_EQ(matcher.match_against_index(cell, index_of(tpl), score), (FontMatch{"T", score}));
    // nextafter gives the smallest double above the score, so the two checks together pin the
    // comparison to "at least".
    EXPECT_EQ(matcher.match_against_index(cell, index_of(tpl), std::nextafter(score, 2.0)), std::nullopt);
    // Two equal templates: the first in index order answers.
    const FontMatcher::WidthIndex twins = {{7, {{"small", ramp(7, 3)}}},
                                           {20, {{"first", tpl}, {"second", tpl}}}};
    // "small" comes earlier in the index but scores lower, so a better score replaces the best so
    // far, while the equal one of "second" does not.
    EXPECT_EQ(matcher.match_against_index(cell, twins, -1.0).value().name, "first");
    // A cell without a pixel above 110 matches nothing, even without a threshold.
    EXPECT_EQ(matcher.match_against_index(cv::Mat(10, 30, CV_8UC1, cv::Scalar(110)), twins, -1.0),
              std::nullopt);
}

std::vector<std::string> reference_names(const std::string& file) {
    std::vector<std::string> names;
    for (const auto& item : Json::parse(read_file(ocr_fixture("refdata/" + file))))
        names.push_back(item["name"]);
    return names;
}

// The packs the build renders from the reference fixtures: every skill and
// rank name, drawn at pen offsets the packs never saw in a cell as wide as
// the game's name column, reads as itself ("Rifle" and "Rifleman" included).
//
// Except where the two words of a name lie 9 columns apart: the text extent
// joins runs of dense columns at most 8 apart, so it keeps the heavier word,
// the wide cell is cut to that word, and the name's template no longer fits.
// With this font that happens after the thin tail of an "r" or "g". Listed
// here so that any change of that behaviour shows.
const std::set<std::pair<std::string, double>> kWordGapSplits = {
    {"Promoter Rating", 0.25}, {"Promoter Rating", 0.5}, {"Cinder Forging", 0.25},  {"Cinder Forging", 0.75},
    {"Vapor Sensing", 0.25},   {"Glider Piloting", 0.5}, {"Glider Piloting", 0.75}, {"Harbor Lore", 0.75},
};

TEST(FontMatcherBuiltPacks, EveryReferenceNameReadsAsItself) {
    log::init(false);
    const TempDir captured;
    const auto skills = reference_names("skill_reference.json");
    const auto ranks = reference_names("skill_ranks.json");
    // The captured folder is empty, so no exact key can answer and each name has to be read from
    // the pack's templates.
    FontMatcher matcher(skills, ranks, {env_path("VARDANT_OCR_PACKS"), captured.path()});
    matcher.pre_initialize();
    matcher.calibrate();
    ASSERT_TRUE(matcher.calibrated());
    for (const double offset : {0.25, 0.5, 0.75}) {
        for (const auto& [names, is_rank] : {std::pair{&skills, false}, std::pair{&ranks, true}}) {
            for (const std::string& name : *names) {
                SCOPED_TRACE(testing::Message() << name << " at " << offset);
                const cv::Mat cell = name_cell(name, offset);
                // The cell's top left pixel is plain background, so filling with it adds width
                // without adding ink. The name cell must not be wider than 242, or the copy below
                // would reach outside the image.
                cv::Mat wide(cell.rows, 242, CV_8UC1, cv::Scalar(cell.at<std::uint8_t>(0, 0)));
                cell.copyTo(wide(cv::Rect(0, 0, cell.cols, cell.rows)));
                const auto match = is_rank ? matcher.match_rank(wide) : matcher.match_skill_name(wide);
                // Looking up a double by equality works here because 0.25, 0.5 and 0.75 have exact
                // binary values and are written the same way in both places.
                if (kWordGapSplits.contains({name, offset})) {
                    // The miss is asserted and not skipped, so a name that begins to read
                    // correctly fails the test until its entry is taken off the list.
                    EXPECT_EQ(match, std::nullopt);
                } else {
                    EXPECT_EQ(match.value_or(FontMatch{}).name, name);
                }
            }
        }
    }
}

TEST(FontMatcherFoldersDefaults, PackageAssetsAndWorkingFolder) {
    const TempDir package;
    const ScopedAppPaths paths(AppPaths{package.path(), std::nullopt});
    const auto folders = ocr::FontMatcherFolders::defaults();
    EXPECT_EQ(folders.stpk_dir, AppPaths::get().package_dir / "assets" / "stpk");
    // Captures follow the working folder, not the package: a process started from another folder
    // does not find those captured before.
    EXPECT_EQ(folders.captured_templates, fs::current_path() / "data" / "captured_templates");
}

}  // namespace
}  // namespace vardant::test
