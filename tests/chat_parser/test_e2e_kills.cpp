// The real program killed at random moments of a long batch parse, and a
// headless catch-up stopped and started again: no row is ever stored twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "bench/chat_parser/chat_log_generator.h"
#include "tests/chat_parser/e2e_folder.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::string>;

constexpr auto kLong = std::chrono::milliseconds(600s);

// The tables that are compared row by row, without their ids, in id order.
const std::pair<const char*, const char*> kPlainTables[] = {
    {"skill_gains", "SELECT timestamp, skill_name, amount, is_attribute FROM skill_gains ORDER BY id"},
    {"combat_events", "SELECT timestamp, event_type, amount FROM combat_events ORDER BY id"},
    {"enhancer_breaks",
     "SELECT timestamp, enhancer_name, item_name, remaining, shrapnel_ped FROM enhancer_breaks ORDER BY id"},
    {"tier_increases", "SELECT timestamp, item_name, tier FROM tier_increases ORDER BY id"},
};

// Each group as "time|total|items" in id order.
Rows loot_groups(SqliteObserver& db) {
    return db.rows(
        "SELECT g.timestamp, g.total_value_ped, group_concat(i.item_name || ' x' || i.quantity || ' ' || "
        "i.value_ped, '; ') FROM loot_groups g JOIN loot_items i ON i.group_id = g.id GROUP BY g.id ORDER BY "
        "g.id");
}

Rows loot_items(SqliteObserver& db) {
    return db.rows("SELECT item_name, quantity, value_ped FROM loot_items ORDER BY id");
}

int64_t count_or_zero(ChatRunFolder& folder, const std::string& table) {
    if (!std::filesystem::exists(folder.database())) return 0;
    try {
        return folder.observer().count(table);
    } catch (const std::exception&) {
        return 0;  // the program has not made its tables yet
    }
}

void expect_plain_tables_equal(SqliteObserver& reference, SqliteObserver& other) {
    for (const auto& [table, query] : kPlainTables) {
        const Rows expected = reference.rows(query);
        const Rows actual = other.rows(query);
        EXPECT_EQ(actual.size(), expected.size()) << table;
        EXPECT_TRUE(actual == expected) << table << " differs";
    }
}

// Joins neighbouring groups of one time (a group cut by a stop); returns how many were joined.
int join_cut_groups(Rows& groups) {
    auto time_of = [](const std::string& group) { return group.substr(0, group.find('|')); };
    int joined = 0;
    Rows result;
    for (auto& group : groups) {
        if (!result.empty() && time_of(result.back()) == time_of(group)) {
            const auto items = group.substr(group.rfind('|') + 1);
            result.back() += "; " + items;
            ++joined;
        } else {
            result.push_back(group);
        }
    }
    groups = std::move(result);
    return joined;
}

// A group without its total, which changes when a cut group is joined.
Rows without_totals(Rows groups) {
    for (auto& group : groups) {
        const auto first = group.find('|');
        group.erase(first, group.find('|', first + 1) - first);
    }
    return groups;
}

// One generated log of about 100 MB and its reference: one batch parse to the end.
class ChatKillsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        logs_ = new TempDir();
        bench::write_chat_log(*logs_ / "chat.log", 100'000'000, 20240501);
        reference_ = new ChatRunFolder(log());
        const auto start = std::chrono::steady_clock::now();
        const auto result = run_process(reference_->run({"--parse"}), kLong);
        reference_duration_ =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        reference_failure_ = result.exit_status == 0 ? "" : "the reference parse failed: " + result.err;
    }
    static void TearDownTestSuite() {
        delete reference_;
        delete logs_;
    }
    void SetUp() override { ASSERT_EQ(reference_failure_, ""); }

    static std::filesystem::path log() { return *logs_ / "chat.log"; }
    static SqliteObserver& reference() { return reference_->observer(); }

    // After parses killed somewhere: one parse to the end, then every row of
    // the reference once. A loot group pending at a kill is lost; no other
    // group is missing, none is there twice.
    static void expect_reference_after_kills(ChatRunFolder& folder, size_t kills) {
        const auto last = run_process(folder.run({"--parse"}), kLong);
        ASSERT_EQ(last.exit_status, 0) << last.err;
        auto& a = reference();
        auto& db = folder.observer();
        expect_plain_tables_equal(a, db);
        Rows remaining = loot_groups(a);
        const size_t reference_groups = remaining.size();
        for (const auto& group : loot_groups(db)) {
            auto found = std::find(remaining.begin(), remaining.end(), group);
            ASSERT_NE(found, remaining.end()) << "not in the reference, or stored twice: " << group;
            remaining.erase(found);
        }
        EXPECT_LE(remaining.size(), kills) << "of " << reference_groups;
    }

    static TempDir* logs_;
    static ChatRunFolder* reference_;
    static std::string reference_failure_;
    static std::chrono::milliseconds reference_duration_;
};

TempDir* ChatKillsEndToEnd::logs_ = nullptr;
ChatRunFolder* ChatKillsEndToEnd::reference_ = nullptr;
std::string ChatKillsEndToEnd::reference_failure_;
std::chrono::milliseconds ChatKillsEndToEnd::reference_duration_{0};

TEST_F(ChatKillsEndToEnd, BatchParsesKilledAtRandomMomentsStoreNoRowTwice) {
    auto& a = reference();
    const int64_t total = a.count("skill_gains");

    ChatRunFolder b(log());
    std::mt19937_64 random(4242);
    std::vector<int64_t> targets;
    for (int i = 0; i < 5; ++i) targets.push_back(std::uniform_int_distribution<int64_t>(1, total)(random));
    std::sort(targets.begin(), targets.end());
    for (const int64_t target : targets) {
        ProcessRunner run(b.run({"--parse"}));
        ASSERT_TRUE(wait_until([&] { return count_or_zero(b, "skill_gains") >= target; }, kLong));
        run.send_signal(SIGKILL);
        ASSERT_TRUE(run.wait_for_exit(60s).has_value());
    }
    expect_reference_after_kills(b, targets.size());
}

// Killed at moments drawn from the whole length of one parse, so that the
// kills also fall while lines are read ahead, rows wait to be written or a
// thread writes them, not only just after a commit.
TEST_F(ChatKillsEndToEnd, BatchParsesKilledAtRandomTimesStoreNoRowTwice) {
    ChatRunFolder b(log());
    std::mt19937_64 random(777);
    const int64_t longest = std::max<int64_t>(reference_duration_.count(), 50);
    constexpr size_t kKills = 6;
    for (size_t kill = 0; kill < kKills; ++kill) {
        ProcessRunner run(b.run({"--parse"}));
        // The moment itself is what is drawn; there is nothing to wait for.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int64_t>(20, longest)(random)));
        run.send_signal(SIGKILL);
        ASSERT_TRUE(run.wait_for_exit(60s).has_value());
    }
    expect_reference_after_kills(b, kKills);
}

TEST_F(ChatKillsEndToEnd, AHeadlessCatchUpStoppedAndStartedAgainEqualsOneParse) {
    ChatRunFolder c(log());
    {
        ProcessRunner run(c.run({"--headless", "--verbose"}));
        ASSERT_TRUE(wait_until([&] { return count_or_zero(c, "skill_gains") > 0; }, kLong))
            << run.stdout_text();
        run.send_signal(SIGTERM);
        ASSERT_EQ(run.wait_for_exit(kProcessEnd), std::optional<int>(0)) << run.stderr_text();
        EXPECT_THAT(run.stdout_text(),
                    ::testing::HasSubstr("[Vardant.Watcher] Catch-up interrupted at line "));
    }
    {
        ProcessRunner run(c.run({"--headless", "--verbose"}));
        ASSERT_TRUE(run.wait_for_stdout("[Vardant.Watcher] Catch-up complete (line ", kLong))
            << run.stdout_text();
        run.send_signal(SIGTERM);
        ASSERT_EQ(run.wait_for_exit(kProcessEnd), std::optional<int>(0)) << run.stderr_text();
    }
    auto& a = reference();
    auto& db = c.observer();
    expect_plain_tables_equal(a, db);
    EXPECT_TRUE(loot_items(db) == loot_items(a));
    Rows groups = loot_groups(db);
    EXPECT_LE(join_cut_groups(groups), 1);
    EXPECT_TRUE(without_totals(groups) == without_totals(loot_groups(a)));
}

}  // namespace
}  // namespace vardant::test
