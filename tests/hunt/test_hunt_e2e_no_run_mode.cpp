// The real program runs no hunt tracker: a live combat line in headless mode
// is stored as chat data, and no hunt table gains a row.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/chat_parser/e2e_folder.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

TEST(HuntNoRunMode, HeadlessStoresChatButNoHunt) {
    ChatRunFolder folder;
    write_file(folder.log(), "2024-05-01 11:59:59 [System] [] You have gained 0.0248 Bravado\n");
    ProcessRunner run(folder.run({"--headless", "--verbose"}));
    ASSERT_TRUE(run.wait_for_stdout("[Vardant.Watcher] Catch-up complete (line ", 120s)) << run.stdout_text();
    {
        std::ofstream log(folder.log(), std::ios::app | std::ios::binary);
        log << "2024-05-01 12:00:00 [System] [] You inflicted 25.0 points of damage\n"
               "2024-05-01 12:00:02 [System] [] You inflicted 33.0 points of damage\n";
    }
    ASSERT_TRUE(wait_until([&] { return folder.observer().count("combat_events") > 0; }, 120s))
        << run.stdout_text();
    run.send_signal(SIGTERM);
    ASSERT_EQ(run.wait_for_exit(kProcessEnd), std::optional<int>(0)) << run.stderr_text();
    EXPECT_EQ(run.stdout_text().find("Hunt tracker ready"), std::string::npos);
    for (const char* table :
         {"hunt_sessions", "hunts", "mob_encounters", "encounter_tool_stats", "combat_event_details",
          "encounter_loot_items", "session_loadouts", "custom_item_markups"}) {
        EXPECT_EQ(folder.observer().count(table), 0) << table;
    }
}

}  // namespace
}  // namespace vardant::test
