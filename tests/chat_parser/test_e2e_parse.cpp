// The real program's batch parse of the sample log: what it stores, checked
// against the rows written by hand, and a second run that stores nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "client/core/json.h"
#include "tests/chat_parser/chat_events.h"
#include "tests/chat_parser/e2e_folder.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

// Keys are table names, in the same shape as chat_table_rows returns, so the two maps compare
// directly. A fixture that cannot be opened makes the parse throw.
std::map<std::string, std::vector<std::string>> expected_sample_rows() {
    std::ifstream in(fixture_path("chat/sample_rows.json"));
    Json json = Json::parse(in);
    // The note is not a table, so it must go before the conversion and the comparison.
    json.erase("_comment");
    return json.get<std::map<std::string, std::vector<std::string>>>();
}

// Gives one row of eight counts in the order written here, so "3|12|1|3|2|1|0|0" means 3 skill
// gains, 12 combat events, 1 loot group with 3 items, 2 tier increases, 1 enhancer break and no
// globals or trade messages.
const std::string kCounts =
    "SELECT (SELECT count(*) FROM skill_gains), (SELECT count(*) FROM combat_events), "
    "(SELECT count(*) FROM loot_groups), (SELECT count(*) FROM loot_items), "
    "(SELECT count(*) FROM tier_increases), (SELECT count(*) FROM enhancer_breaks), "
    "(SELECT count(*) FROM globals), (SELECT count(*) FROM trade_messages)";

TEST(ChatBatchEndToEnd, ParsesTheSampleOnceAndASecondRunStoresNothing) {
    ChatRunFolder folder;
    std::filesystem::copy_file(fixture_path("chat/sample.log"), folder.log());
    const auto first = run_process(folder.run({"--parse"}), 30s);
    ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
    EXPECT_TRUE(lines_in_order(first.out, {"[Vardant.App] Batch parsing: " + folder.log().string(),
                                           "[Vardant.App] Batch parse complete"}));

    auto& db = folder.observer();
    EXPECT_THAT(db.rows(kCounts), ::testing::ElementsAre("3|12|1|3|2|1|0|0"));
    EXPECT_EQ(db.scalar("SELECT total_value_ped FROM loot_groups"), "0.2734");
    // The file's size and its line count.
    EXPECT_THAT(db.rows("SELECT byte_offset, last_line_number FROM parser_state"),
                ::testing::ElementsAre(std::to_string(std::filesystem::file_size(folder.log())) + "|58"));
    // The counts above do not look at the contents; this compares each listed column and the row
    // order.
    EXPECT_EQ(chat_table_rows(db), expected_sample_rows());

    // Taken between the runs with all columns, so a second run that changes anything in the stored
    // state fails the test, even when the offset stays the same.
    const auto state = db.rows("SELECT * FROM parser_state");
    const auto second = run_process(folder.run({"--parse"}), 30s);
    ASSERT_EQ(second.exit_status, 0) << second.out << second.err;
    EXPECT_EQ(db.rows("SELECT * FROM parser_state"), state);
    // Rows stored twice would make these lists longer than the expected ones.
    EXPECT_EQ(chat_table_rows(db), expected_sample_rows());
}

// Headless mode runs until it is told to stop, and no signal is sent here, so an exit within the
// time limit already shows that the batch parse took over.
TEST(ChatBatchEndToEnd, ParseWinsOverHeadlessAndReturns) {
    ChatRunFolder folder;
    std::filesystem::copy_file(fixture_path("chat/sample.log"), folder.log());
    const auto result = run_process(folder.run({"--parse", "--headless"}), 30s);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_TRUE(lines_in_order(result.out, {"[Vardant.App] Batch parse complete"}));
    EXPECT_THAT(result.out, ::testing::Not(::testing::HasSubstr("Running headless")));
    EXPECT_EQ(folder.observer().count("combat_events"), 12);
}

TEST(ChatBatchEndToEnd, AParseThatCannotStoreItsRowsEndsWithStatusOneAndWhy) {
    ChatRunFolder folder;
    // A first run without a log makes the database; then it loses a column the parse writes.
    const auto first = run_process(folder.run({"--parse"}), 30s);
    // A missing log is no failure for a batch parse: it still ends with status 0.
    ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
    // The table stays in place under its own name, so the next run opens the database as usual and
    // fails only when it writes a skill gain.
    folder.observer().exec("ALTER TABLE skill_gains RENAME COLUMN skill_name TO renamed");
    std::filesystem::copy_file(fixture_path("chat/sample.log"), folder.log());
    const auto result = run_process(folder.run({"--parse"}), 30s);
    EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
    // The text stops before the line number, so the test does not depend on which line reports the
    // error.
    EXPECT_THAT(result.out,
                ::testing::HasSubstr("[Vardant.App] Batch parse failed: Database error at line "));
    EXPECT_THAT(result.out, ::testing::Not(::testing::HasSubstr("Batch parse complete")));
}

}  // namespace
}  // namespace vardant::test
