// Many threads on the one connection while another toggles batch mode. Also
// built with ThreadSanitizer.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <vector>

#include "client/core/thread.h"
#include "tests/core/database/database_fixture.h"

namespace vardant::test {
namespace {

constexpr int kWorkers = 8;
constexpr int kRounds = 120;
constexpr const char* kThreadTime = "2024-05-01T12:00:00";

class DatabaseThreadsTest : public DatabaseTest {};

// The before-commit hook writes, as the watcher does, a position that must
// match the rows of the same commit: the number of rows stored so far. An
// observer checks in every snapshot it reads that position and rows agree,
// which fails as soon as any commit runs without the hook or the hook's write
// lands in another commit than the rows it counts.
TEST_F(DatabaseThreadsTest, MixedOperationsAndBatchToggling) {
    int hook_calls = 0;  // guarded by the database's lock
    db().set_before_commit_hook([&](DatabaseUnit& unit) {
        ++hook_calls;
        const auto row = unit.query_one(
            "SELECT (SELECT count(*) FROM skill_gains) + (SELECT count(*) FROM loot_items) AS stored");
        Database::save_parser_state(unit, "/chat.log", (*row)["stored"].get<int64_t>(), hook_calls);
    });

    std::atomic<int> running{kWorkers};
    std::atomic<bool> disagreement{false};
    std::atomic<int> snapshots{0};
    std::vector<ThreadHandle> threads;
    for (int worker = 0; worker < kWorkers; ++worker) {
        threads.push_back(start_thread("db-worker-" + std::to_string(worker), [&, worker] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string name = std::to_string(worker) + "-" + std::to_string(round);
                switch (round % 5) {
                    case 0:  // always
                        db().save_pending_ingestion("trade", {Json{{"worker", worker}, {"round", round}}});
                        break;
                    case 1:
                        db().insert_loot_group(kThreadTime, 2, {{name, 1, 1}, {name, 1, 1}});
                        break;
                    case 2:  // always, writes nothing itself
                        db().delete_ingested_trades({});
                        break;
                    default:
                        db().insert_skill_gain(kThreadTime, name, 1, false);
                }
            }
            --running;
        }));
    }
    threads.push_back(start_thread("db-batch", [&] {
        while (running.load() > 0) {
            db().begin_batch();
            db().insert_combat_event(kThreadTime, "damage_dealt", 1);
            db().end_batch();
        }
    }));
    threads.push_back(start_thread("db-observer", [&] {
        while (running.load() > 0) {
            const auto row = observer().rows(
                "SELECT coalesce((SELECT byte_offset FROM parser_state), 0), "
                "(SELECT count(*) FROM skill_gains) + (SELECT count(*) FROM loot_items)");
            const auto bar = row.front().find('|');
            if (row.front().substr(0, bar) != row.front().substr(bar + 1)) disagreement = true;
            ++snapshots;
        }
    }));
    for (ThreadHandle& thread : threads) thread.join();
    db().end_batch();

    EXPECT_FALSE(disagreement.load());
    EXPECT_GT(snapshots.load(), 0);
    const int gains = kWorkers * (kRounds / 5) * 2;
    const int groups = kWorkers * (kRounds / 5);
    EXPECT_EQ(observer().count("skill_gains"), gains);
    EXPECT_EQ(observer().count("loot_groups"), groups);
    EXPECT_EQ(observer().count("loot_items"), 2 * groups);
    EXPECT_EQ(observer().scalar("SELECT count(DISTINCT skill_name) FROM skill_gains"), std::to_string(gains));
    EXPECT_EQ(observer().count("pending_ingestion"), 1);
    EXPECT_EQ(observer().scalar("SELECT byte_offset FROM parser_state"), std::to_string(gains + 2 * groups));
    EXPECT_EQ(observer().scalar("SELECT last_line_number FROM parser_state"), std::to_string(hook_calls));
    EXPECT_FALSE(db().in_batch());
}

}  // namespace
}  // namespace vardant::test
