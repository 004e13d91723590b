// Skill value files: the exact bytes written, round trips, and what loading
// makes of every kind of file.
#include <gtest/gtest.h>

#include <cmath>

#include "client/platform/file_system.h"
#include "client/skills/skill_files.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::skills {
namespace {

// Checks skill files from whole files down to single fields: exported bytes against fixtures,
// export followed by import, a table of files that load or fail with a set text, and then the row
// splitter and number reader on their own. The map here is shared by the byte and round-trip
// tests. Its names hold a non-ASCII letter, a comma and quotes, and its values an inexact fraction
// and a large power, so quoting, encoding and number formatting all come into play.
const SkillValues kExample = {
    {"Aim", 1200}, {"Rifle", 0.1}, {"Zo\xc3\xb6logy", 12.5}, {"Lore, Ancient", 3}, {"Say \"Hi\"", 1e16}};

std::filesystem::path files_fixture(const char* name) { return test::fixture_path("skills/files") / name; }

TEST(SkillFiles, ExportWritesTheExampleByteForByte) {
    test::TempDir dir;
    for (const char* name : {"example.csv", "example.tsv", "example.json"}) {
        auto path = dir.path() / name;
        export_skill_file(path, kExample);
        // Raw bytes are compared, so line endings and encoding count as well as the text.
        EXPECT_EQ(platform::read_file_bytes(path), platform::read_file_bytes(files_fixture(name))) << name;
    }
}

// Export falls back to CSV for a missing or unknown extension, as with "out" and "out.txt". Import
// is stricter and rejects .txt as unsupported.
TEST(SkillFiles, FormatFollowsTheExtensionWithoutCase) {
    struct Case {
        const char* path;
        SkillFileFormat format;
    } cases[] = {{"out.CSV", SkillFileFormat::csv},
                 {"out", SkillFileFormat::csv},
                 {"out.txt", SkillFileFormat::csv},
                 {"out.Json", SkillFileFormat::json},
                 {"a.b/out.TSV", SkillFileFormat::tsv}};
    for (const auto& c : cases) EXPECT_EQ(export_format_for(c.path), c.format) << c.path;
}

TEST(SkillFiles, EveryFormatReadsBackTheSameValues) {
    test::TempDir dir;
    SkillValues values = kExample;
    // This is the double just above 0.3. Written with too few digits it would read back as 0.3 and
    // fail the exact comparison. The line break and the tab in the names force quoting, the tab
    // being the TSV separator.
    values["Line\nBreak"] = 0.30000000000000004;
    values["Tab\there"] = 123456789.125;
    values["Negative"] = -2.5;
    for (const char* name : {"back.csv", "back.tsv", "back.json"}) {
        auto path = dir.path() / name;
        export_skill_file(path, values);
        EXPECT_EQ(import_skill_file(path), values) << name;
    }
}

// A row with both failure texts null must load and equal its values. Otherwise the one text that
// is set also says which exception type is expected.
TEST(SkillFiles, ImportTable) {
    struct Case {
        const char* file;
        SkillValues values;          // when no failure
        const char* format_failure;  // SkillFileFormatError text
        const char* other_failure;   // SkillFileError text
    } cases[] = {
        {"mixed_rows.csv", {{"Aim", 1200}}, nullptr, nullptr},
        {"header_only.csv", {}, "File must have at least two columns (Skill, Value)", nullptr},
        {"empty.csv", {}, "File must have at least two columns (Skill, Value)", nullptr},
        {"word_value.csv", {}, "Value \"abc\" is not a number", nullptr},
        {"nan_value.csv", {}, "Value \"nan\" is not a number", nullptr},
        {"list.json", {}, "JSON must be an object mapping skill names to values", nullptr},
        {"duplicate.json", {{"Aim", 13}}, nullptr, nullptr},
        {"boolean.json", {}, nullptr, "Value of \"Aim\" is neither a number nor a text"},
        {"notes.txt", {}, "Unsupported file type: .txt", nullptr},
        {"skills", {}, "Unsupported file type: ", nullptr},
        {"not_utf8.csv", {}, "File is not valid UTF-8 text", nullptr},
        {"cr_lines.csv", {{"Aim", 7}, {"Rifle", 2.5}}, nullptr, nullptr},
        {"line_break.csv", {{"Lore\nAncient", 5}}, nullptr, nullptr},
        {"bom.csv", {{"Aim", 9}}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            auto values = import_skill_file(files_fixture(c.file));
            // Reached only when nothing was thrown, so a row that expects a failure must fail
            // here.
            EXPECT_FALSE(c.format_failure || c.other_failure);
            EXPECT_EQ(values, c.values);
        } catch (const SkillFileFormatError& error) {
            // Checked before the comparison because the text is null in rows that expect something
            // else, and comparing a std::string with a null pointer is undefined. The assert ends
            // the test, so later rows are not run.
            ASSERT_TRUE(c.format_failure) << error.what();
            EXPECT_EQ(std::string(error.what()), c.format_failure);
        } catch (const SkillFileError& error) {
            ASSERT_TRUE(c.other_failure) << error.what();
            EXPECT_EQ(std::string(error.what()), c.other_failure);
        }
    }
    EXPECT_THROW(import_skill_file(files_fixture("missing.csv")), SkillFileError);
    EXPECT_THROW(parse_skill_file("{\"Aim\": ", "x.json"), SkillFileFormatError);
    // The second argument only supplies the extension, matched without case, and a JSON text that
    // reads as a number is accepted as one.
    EXPECT_EQ(parse_skill_file("{\"Aim\": \"12.5\"}", "x.JSON"), (SkillValues{{"Aim", 12.5}}));
}

// The table fixes the edge cases. A lone \r ends a row, so "a,b\r\rc" gives two rows, the blank
// one between being dropped. Text after a closing quote joins the field, a quote inside an
// unquoted field is literal, and an unclosed quote runs to the end of the text. A line break
// inside quotes becomes \n.
TEST(SkillFiles, DelimitedRowsFollowTheUsualDialect) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* text;
        Rows rows;
    } cases[] = {
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\rc", {{"a", "b"}, {"c"}}},
        {"\"x,y\"\"z\",1\n", {{"x,y\"z", "1"}}},
        {"\"ab\"cd,1", {{"abcd", "1"}}},
        {"a\"b,1", {{"a\"b", "1"}}},
        {"\"open,1\nnext", {{"open,1\nnext"}}},
        {"\"cr\r\nlf\",1", {{"cr\nlf", "1"}}},
        {",\n", {{"", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_delimited_rows(c.text, ','), c.rows) << c.text;
}

// Surrounding spaces and one sign are accepted, but the whole text must be a finite number:
// "12abc" has a tail and "1e999" overflows a double.
TEST(SkillFiles, NumberTexts) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{" 12.5 ", 12.5},
                 {"+5", 5},
                 {"-3", -3},
                 {"1e3", 1000},
                 {"++5", std::nullopt},
                 {"1_000", std::nullopt},
                 {"nan", std::nullopt},
                 {"inf", std::nullopt},
                 {"1e999", std::nullopt},
                 {"12abc", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        double value = 0;
        bool ok = read_number_text(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << c.text;
        // Guards the dereference: when a text is wrongly accepted, the check above has already
        // failed and c.value is empty.
        if (ok && c.value) {
            EXPECT_EQ(value, *c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace vardant::skills
