#include "tests/hunt/harness/commit_hooks.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace vardant::hunt::harness {

namespace {

int g_crash_at = 0;
bool g_trace = false;
int g_commits = 0;
int g_hunt_commits = 0;
std::set<std::string> g_changed;  // tables changed since the last commit (one connection writes)

// The tracker's tables. Commits that change one of them follow the scenario's
// lines one for one; commits of the read position alone come and go with when
// the watcher happens to read, so they are not counted for a crash point.
bool changes_hunt_tables() {
    for (const char* table : {"hunt_sessions", "hunts", "mob_encounters", "encounter_tool_stats",
                              "combat_event_details", "encounter_loot_items", "session_loadouts"}) {
        if (g_changed.count(table) != 0) return true;
    }
    return false;
}

void on_update(void*, int, const char*, const char* table, sqlite3_int64) { g_changed.insert(table); }

int on_commit(void*) {
    ++g_commits;
    const bool hunt = changes_hunt_tables();
    if (hunt && ++g_hunt_commits == g_crash_at) {
        std::fflush(stdout);
        std::_Exit(86);
    }
    if (g_trace) {
        std::string tables;
        for (const auto& table : g_changed) tables += (tables.empty() ? "" : ",") + table;
        if (hunt) {
            std::printf("commit %d (hunt %d): %s\n", g_commits, g_hunt_commits, tables.c_str());
        } else {
            std::printf("commit %d: %s\n", g_commits, tables.c_str());
        }
        std::fflush(stdout);
    }
    g_changed.clear();
    return 0;
}

void on_rollback(void*) { g_changed.clear(); }

int hook_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, on_commit, nullptr);
    sqlite3_rollback_hook(db, on_rollback, nullptr);
    sqlite3_update_hook(db, on_update, nullptr);
    return SQLITE_OK;
}

}  // namespace

void install_commit_hooks(int crash_at, bool trace) {
    g_crash_at = crash_at;
    g_trace = trace;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(hook_connection));
}

}  // namespace vardant::hunt::harness
