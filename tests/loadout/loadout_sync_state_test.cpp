/*
 * Drives LoadoutSync, which holds the loadout list, mirrors it to a cache file and reconciles it
 * with the account's list. Nothing here uses a network: a signed-in save returns a push describing
 * the request, and the test plays the site by handing an answer, or nullopt for a failure, to
 * finish_push. Account lists are made up too and go to apply_account_list or merge, where a lambda
 * answers the conflict question. Records are addressed by the key from add, because an Id can be
 * absent or change. A push stays in flight until finish_push receives it, and that state holds
 * back further creations and conflict questions.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/core/logger.h"
#include "client/loadout/loadout_sync.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vardant::loadout {
namespace {

using test::read_file;
using test::write_file;

// Leaves the Id key out altogether when id is null, which is how a record that exists just locally
// looks in these tests.
Json record(const std::string& name, Json id = nullptr) {
    Json r = Json::object();
    r["Name"] = name;
    if (!id.is_null()) r["Id"] = std::move(id);
    return r;
}

// One row as the account lists it. The inner data carries no Id, so a record's Id has to come from
// the outer "id". last_update is arbitrary text such as "a" or "t1"; the tests need it to differ,
// not to be a real time.
Json account(Json id, const std::string& name, const std::string& last_update) {
    return Json{{"id", std::move(id)},
                {"name", name},
                {"data", {{"Name", name}}},
                {"public", false},
                {"last_update", last_update}};
}

std::vector<std::string> names(const LoadoutSync& sync) {
    std::vector<std::string> out;
    for (const auto& entry : sync.entries()) out.push_back(entry.record.value("Name", std::string()));
    return out;
}

// Parses the file on disk, so it shows what was really written and not the list in memory; it
// throws if the file is absent or torn.
Json cache_of(const LoadoutSync& sync) { return Json::parse(read_file(sync.cache_path())); }

// Each test gets a fresh fixture. dir must stay declared before sync: sync's path is made from it,
// and the reverse order of destruction keeps the folder until sync is gone.
class LoadoutSyncState : public ::testing::Test {
protected:
    test::TempDir dir{"loadout-sync"};
    LoadoutSync sync{dir.path() / "cache"};
};

TEST_F(LoadoutSyncState, SaveKeepsIdAndUnbuiltKeysAndPushesOnlyWhenSignedIn) {
    Json stored = record("Old", 7);
    stored["public"] = true;
    stored["share_code"] = "S";
    const auto key = sync.add(stored);

    // The built record has a null Id and neither public nor share_code, so these must be carried
    // over from the stored one or a save would lose them.
    Json built = record("New");
    built["Id"] = nullptr;  // the editor builds no Id
    // Signed out, the save returns no push but still reaches the cache.
    EXPECT_FALSE(sync.save(key, built, false));
    const Json cached = cache_of(sync);
    ASSERT_EQ(cached.size(), 1U);
    EXPECT_EQ(cached[0]["Name"], "New");
    EXPECT_EQ(cached[0]["Id"], 7);
    EXPECT_EQ(cached[0]["share_code"], "S");

    const auto push = sync.save(key, built, true);
    ASSERT_TRUE(push);
    // The stored Id 7 makes this an update. It stays a number in the push, while change_times
    // below is keyed by its text "7".
    EXPECT_FALSE(push->create);
    EXPECT_EQ(push->id, 7);
    EXPECT_EQ(push->body["name"], "New");
    EXPECT_EQ(push->body["public"], true);
    EXPECT_TRUE(sync.save_in_flight());
    // The answer's last_update becomes the known change time of this record, the value later polls
    // are compared with.
    sync.finish_push(*push, Json{{"id", 7}, {"last_update", "t9"}}, true);
    EXPECT_FALSE(sync.save_in_flight());
    EXPECT_EQ(sync.change_times().at("7"), "t9");

    EXPECT_FALSE(sync.save(999, built, true)) << "an unknown record saves nothing";
}

// Five records should remain: the two account rows in the account's order, then the three that
// have no Id or are pending, in their old order. "stale" goes because it has an Id that is neither
// listed nor pending.
TEST_F(LoadoutSyncState, RefreshTakesTheAccountOrderThenLocalOnlyRecords) {
    sync.add(record("stale", 5));  // the account no longer lists it
    sync.add(record("local A"));
    // The second argument marks the Id as pending: made up locally and not yet known to the
    // account.
    sync.add(record("clone", "uuid-1"), true);
    sync.add(record("local B"));
    sync.apply_account_list(Json::array({account(2, "two", "a"), account("L-3", "three", "b")}));
    EXPECT_EQ(names(sync), (std::vector<std::string>{"two", "three", "local A", "clone", "local B"}));
    EXPECT_EQ(cache_of(sync).size(), 5U);
    EXPECT_EQ(sync.change_times().at("2"), "a");
    EXPECT_EQ(sync.change_times().at("L-3"), "b");

    sync.apply_account_list(Json{{"not", "a list"}});
    EXPECT_EQ(names(sync).size(), 5U) << "a non-list answer changes nothing";
}

TEST_F(LoadoutSyncState, PendingCloneIsCreatedOnceAndTakesTheAccountId) {
    // Adding a pending record writes the pending set at once, so it outlives this instance even
    // without a save.
    const auto key = sync.add(record("clone", "uuid-1"), true);
    EXPECT_TRUE(std::filesystem::exists(sync.pending_path()));

    // Another instance of the page reads the set back.
    LoadoutSync reread(dir.path() / "cache");
    reread.load();
    EXPECT_TRUE(reread.pending_ids().contains("uuid-1"));

    // A refresh keeps it although the account does not know its Id.
    sync.apply_account_list(Json::array({account(1, "one", "a")}));
    // index_of returns an optional, so this asks whether the record is still listed; index 0 would
    // pass too.
    ASSERT_TRUE(sync.index_of(key));

    const auto push = sync.save(key, record("clone"), true);
    ASSERT_TRUE(push);
    // Having an Id is not enough for an update: "uuid-1" is still pending, so the save must create
    // the record.
    EXPECT_TRUE(push->create);
    EXPECT_EQ(push->body["data"]["Id"], "uuid-1") << "the record goes to the site unchanged";

    // The site assigns its own Id 1000. The old and new Ids are both reported so that a caller
    // holding "uuid-1" can follow, and the pending file disappears once its set is empty.
    const auto done = sync.finish_push(*push, account(1000, "clone", "c"), true);
    ASSERT_TRUE(done.id_changed);
    EXPECT_EQ(done.id_changed->first, "uuid-1");
    EXPECT_EQ(done.id_changed->second, 1000);
    EXPECT_TRUE(sync.pending_ids().empty());
    EXPECT_FALSE(std::filesystem::exists(sync.pending_path()));
    // Index 1, because the refresh put the account's "one" in front.
    EXPECT_EQ(cache_of(sync)[1]["Id"], 1000);

    const auto next = sync.save(key, record("clone"), true);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->create);
    EXPECT_EQ(next->id, 1000);
}

// A second creation sent before the first is answered could leave two copies on the account. Saves
// made meanwhile are therefore held and come back as one follow-up from finish_push.
TEST_F(LoadoutSyncState, SavesDuringACreationFollowItInsteadOfPostingAgain) {
    struct Case {
        const char* what;
        bool creation_answers;
        bool follow_up_creates;
    };
    const Case cases[] = {
        {"creation answered: the follow-up is a PUT", true, false},
        {"creation failed: the follow-up posts again", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadoutSync s(dir.path() / c.what);
        const auto key = s.add(record("new"));
        const auto first = s.save(key, record("new 1"), true);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->create);
        // Neither save returns a push, and just the latest content is kept: "new 2" is never sent,
        // "new 3" becomes the follow-up.
        EXPECT_FALSE(s.save(key, record("new 2"), true));
        EXPECT_FALSE(s.save(key, record("new 3"), true));

        const std::optional<Json> answer =
            c.creation_answers ? std::optional<Json>(account(1000, "new 1", "t")) : std::nullopt;
        const auto done = s.finish_push(*first, answer, true);
        ASSERT_TRUE(done.follow_up);
        // With an answer the record has Id 1000 and the follow-up updates it. After a failure it
        // still has no Id, so the follow-up has to create it.
        EXPECT_EQ(done.follow_up->create, c.follow_up_creates);
        EXPECT_EQ(done.follow_up->body["name"], "new 3");
        if (!c.follow_up_creates) {
            EXPECT_EQ(done.follow_up->id, 1000);
        }
        // A failed push alone brings no retry: a follow-up needs a save made while the push was
        // under way, and there was none this time.
        EXPECT_FALSE(s.finish_push(*done.follow_up, std::nullopt, true).follow_up);
        EXPECT_FALSE(s.save_in_flight());
    }
}

TEST_F(LoadoutSyncState, ACreationAnsweredAfterItsRecordWasDeletedNamesTheOrphan) {
    const auto key = sync.add(record("new"));
    const auto push = sync.save(key, record("new"), true);
    ASSERT_TRUE(push);
    // Removing the record does not cancel its push, so the answer below finds no record under that
    // key.
    sync.remove(key);
    const auto done = sync.finish_push(*push, account(1000, "new", "t"), true);
    // The account now holds loadout 1000 with no local counterpart, and its Id is handed to the
    // caller. id_changed stays empty because no record is left to take the new Id.
    ASSERT_TRUE(done.orphan);
    EXPECT_EQ(*done.orphan, 1000);
    EXPECT_FALSE(done.id_changed);
    EXPECT_FALSE(sync.save_in_flight());

    const auto kept = sync.add(record("kept"));
    const auto answered = sync.save(kept, record("kept"), true);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(sync.finish_push(*answered, account(1001, "kept", "t"), true).orphan)
        << "its record is listed";
    // The reverse case: the record is gone as well, but without an answer there is no account Id
    // to report.
    const auto failed = sync.save(sync.add(record("failed")), record("failed"), true);
    ASSERT_TRUE(failed);
    sync.remove(failed->key);
    EXPECT_FALSE(sync.finish_push(*failed, std::nullopt, true).orphan) << "nothing was created";
}

// The question is raised when the account's time for the current record differs from the known
// one, here "t1" against "t2". Each choice runs on its own instance and cache folder.
TEST_F(LoadoutSyncState, ConflictQuestionAndItsAnswers) {
    struct Case {
        LoadoutConflictChoice choice;
        const char* editor_name;  // the current record after the merge
        bool asks_again;          // on the next poll with the same account list
    };
    const Case cases[] = {
        {LoadoutConflictChoice::keep_local, "local edit", false},
        {LoadoutConflictChoice::use_server, "server edit", false},
        {LoadoutConflictChoice::closed, "local edit", true},
    };
    for (const auto& c : cases) {
        LoadoutSync s(dir.path() / ("c" + std::to_string(static_cast<int>(c.choice))));
        s.add(record("other"));
        // Makes "t1" the known time and puts the account row first, so entries()[0] below is "one"
        // and "other" follows.
        s.apply_account_list(Json::array({account(1, "one", "t1")}));
        const auto key = s.entries()[0].key;
        s.set_current(key);
        (*s.record(key))["Name"] = "local edit";

        int asked = 0;
        const auto answer = [&] {
            ++asked;
            return c.choice;
        };
        const Json changed = Json::array({account(1, "server edit", "t2")});
        const auto outcome = s.merge(changed, answer);
        EXPECT_TRUE(outcome.asked);
        EXPECT_EQ(outcome.use_server, c.choice == LoadoutConflictChoice::use_server);
        EXPECT_FALSE(outcome.current_gone);
        // The key survives every answer, even when the record's content is replaced by the
        // server's.
        EXPECT_EQ(s.current(), key);
        EXPECT_EQ((*s.record(key))["Name"], c.editor_name);
        EXPECT_EQ(names(s).back(), "other");

        // The same list with "t2" again. Keeping the local or taking the server version settles
        // that time; closing the question does not, so it returns.
        s.merge(changed, answer);
        EXPECT_EQ(asked, c.asks_again ? 2 : 1);
        s.merge(Json::array({account(1, "third", "t3")}), answer);
        // "t3" is new to all three: the count goes from 1 to 2 for the settled choices and from 2
        // to 3 for the closed one.
        EXPECT_EQ(asked, c.asks_again ? 3 : 2) << "a new change asks again";
    }
}

TEST_F(LoadoutSyncState, NoQuestionWhileASaveIsInFlightOrWithoutAKnownTime) {
    sync.apply_account_list(Json::array({account(1, "one", "t1")}));
    const auto key = sync.entries()[0].key;
    sync.set_current(key);
    const auto push = sync.save(key, record("one"), true);
    ASSERT_TRUE(push);
    int asked = 0;
    const auto ask = [&] {
        ++asked;
        return LoadoutConflictChoice::use_server;
    };
    // The time moved from "t1" to "t2", but with a push open the change could be the save's own,
    // so no question is raised.
    EXPECT_FALSE(sync.merge(Json::array({account(1, "changed", "t2")}), ask).asked);
    sync.finish_push(*push, std::nullopt, true);

    LoadoutSync fresh(dir.path() / "fresh");
    // The record has an Id but no known change time, so there is nothing to compare "t2" with.
    const auto k = fresh.add(record("one", 1));
    fresh.set_current(k);
    EXPECT_FALSE(fresh.merge(Json::array({account(1, "changed", "t2")}), ask).asked)
        << "after a restart the first poll adopts the account's times";
    EXPECT_EQ(asked, 0);
}

TEST_F(LoadoutSyncState, MergeDropsRecordsDeletedOnTheAccount) {
    sync.apply_account_list(Json::array({account(1, "one", "a"), account(2, "two", "a")}));
    const auto local = sync.add(record("local"));
    // Selects "two", the row that the next account list leaves out.
    sync.set_current(sync.entries()[1].key);
    const auto ask = [] { return LoadoutConflictChoice::keep_local; };
    auto outcome = sync.merge(Json::array({account(1, "one", "a")}), ask);
    // The caller is told that its selection was dropped with the record. "local" stays, since
    // without an Id its absence from the account says nothing.
    EXPECT_TRUE(outcome.current_gone);
    EXPECT_EQ(names(sync), (std::vector<std::string>{"one", "local"}));

    sync.set_current(local);
    outcome = sync.merge(Json::array({account(1, "one", "a")}), ask);
    EXPECT_FALSE(outcome.current_gone) << "a record without Id stays selected across polls";
    EXPECT_EQ(cache_of(sync).size(), 2U);
}

TEST_F(LoadoutSyncState, UnreadableCacheIsKeptAsideBeforeTheFirstWrite) {
    log::init();
    // Nothing has been written yet, so the cache folder must be made before the broken file can be
    // placed in it.
    std::filesystem::create_directories(sync.cache_path().parent_path());
    write_file(sync.cache_path(), "{ not json");
    test::LogCapture logs;
    sync.load();
    EXPECT_TRUE(sync.entries().empty());
    // The log line names the copy's path, so a user can find the old data.
    const auto line = logs.find_containing("Cache read failed: ");
    ASSERT_TRUE(line);
    EXPECT_NE(logs.lines()[*line].find("loadouts.json.unreadable"), std::string::npos);
    EXPECT_EQ(read_file(sync.cache_path()), "{ not json") << "reading alone changes nothing";

    sync.add(record("new"));
    // The first write puts the old bytes aside before replacing the file; otherwise an unreadable
    // cache, perhaps still repairable by hand, would be lost.
    ASSERT_TRUE(sync.write_cache());
    std::filesystem::path kept = sync.cache_path();
    kept += ".unreadable";
    EXPECT_EQ(read_file(kept), "{ not json");
    EXPECT_EQ(cache_of(sync).size(), 1U);
}

TEST_F(LoadoutSyncState, BlockedCacheWriteIsLoggedAndTheListStays) {
    log::init();
    // A folder at the temporary file's path makes each cache write fail, whatever the user's
    // permissions.
    std::filesystem::path blocker = sync.cache_path();
    blocker += ".tmp";
    std::filesystem::create_directories(blocker);
    test::LogCapture logs;
    const auto key = sync.add(record("kept"));
    // Empty because the save is signed out, not because the write failed; the failure shows in the
    // log, and the edit stays in memory.
    EXPECT_FALSE(sync.save(key, record("edited"), false));
    EXPECT_TRUE(logs.find_containing("[Vardant.Loadout] Cache write failed: "));
    EXPECT_EQ(names(sync), (std::vector<std::string>{"edited"}));
}

TEST_F(LoadoutSyncState, ActiveRecordAndStarCompareIdTexts) {
    const auto numeric = sync.add(record("numeric", 12));
    sync.add(record("text", "12"));
    const auto none = sync.add(record("none"));
    sync.set_current(none);
    // Ids are compared as text, so the number 12 and the string "12" both fit; "numeric", added
    // first, is the one returned. With no Id or an unknown one, the current record is the answer.
    EXPECT_EQ((*sync.active_record(std::string("12")))["Name"], "numeric");
    EXPECT_EQ((*sync.active_record(std::nullopt))["Name"], "none");
    EXPECT_EQ((*sync.active_record(std::string("nothing")))["Name"], "none");
    EXPECT_TRUE(LoadoutSync::is_starred(*sync.record(numeric), std::string("12")));
    // Two absent Ids, or two empty ones as in the next check, are not a match; otherwise records
    // without an Id would show a star whenever none is set.
    EXPECT_FALSE(LoadoutSync::is_starred(*sync.record(none), std::nullopt));
    EXPECT_FALSE(LoadoutSync::is_starred(record("x", ""), std::string("")));
}

}  // namespace
}  // namespace vardant::loadout
