// The skill data manager on real clients against the fake service: account
// sync, uploads (ordered, never a partial map), scan deltas, reference data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/core/thread.h"
#include "client/ocr/scan_records.h"
#include "client/skills/skill_data_manager.h"
#include "tests/skills/skills_service.h"
#include "tests/support/wait.h"

namespace vardant::skills {
namespace {

using fake::Fault;

// Drives the skill data manager in two settings: with a null client, where values live in the held
// map alone, and with real clients against a fake HTTP service. Against the service, a test queues
// a scripted reply with add_fault before the call it should affect, and one matching request uses
// it up. The tests then check the held values, the recorded requests and the log. A change goes
// into the held map first and an upload sends that map whole, so an upload before any successful
// account read has to read the account first.
ocr::SkillReading reading(std::string name, double points) {
    ocr::SkillReading r;
    r.skill_name = std::move(name);
    r.current_points = points;
    return r;
}

// Percent-encoded because this one string both places the fault and counts the recorded requests,
// so it must match the path as it is sent.
constexpr const char* kRanksPath = "/pub/enumerations/Skill%20Ranks";

// The service is declared before the manager because the manager's initializer takes its clients.
// Destruction runs in reverse, so the manager goes while the service still exists.
class SkillDataManagerTest : public ::testing::Test {
protected:
    test::SkillsService service;
    SkillDataManager manager{service.data_client, service.vardant_client};
};

TEST(SkillDataManagerAlone, ScanDeltaComparesWithoutChanging) {
    SkillDataManager manager(nullptr);
    // With no client there is nothing to upload, and storing the value locally already counts as
    // success.
    ASSERT_TRUE(manager.apply_correction("Aim", 100));
    ASSERT_TRUE(manager.apply_correction("Rifle", 50));
    // Six readings cover the cases: Aim 100 equals the held value, Rifle falls from 50 to 40 and
    // then 30, New is not held, Zero reads 0 for an unheld skill, and Aim comes again as 120.
    auto delta = manager.sync_scan_results({reading("Aim", 100), reading("Rifle", 40), reading("New", 5),
                                            reading("Zero", 0), reading("Rifle", 30), reading("Aim", 120)});
    EXPECT_EQ(delta.total_scanned, 6u);
    // The last reading of a skill wins, but its place is that of its first differing reading:
    // Rifle keeps the front with 30, while Aim comes last because its earlier 100 was no change.
    // Zero is absent, as an unheld skill counts as 0.
    EXPECT_EQ(delta.changes, (std::vector<SkillChange>{{"Rifle", 30}, {"New", 5}, {"Aim", 120}}));
    // The drop is measured from the held 50 to the final 30, not from the intermediate 40.
    EXPECT_EQ(delta.shrunk, (std::vector<ShrunkSkill>{{"Rifle", 50, 30}}));
    EXPECT_EQ(manager.skill_values(), (SkillValues{{"Aim", 100}, {"Rifle", 50}}));
}

TEST(SkillDataManagerAlone, WithoutAnAccountClientValuesStayLocal) {
    SkillDataManager manager(nullptr);
    EXPECT_FALSE(manager.sync_from_vardant());
    EXPECT_TRUE(manager.apply_scan_results({reading("Aim", 7)}));
    EXPECT_TRUE(manager.apply_imported_values({{"Rifle", 2}}));
    // NaN is refused before it reaches the map, so Aim still has 7 below.
    EXPECT_FALSE(manager.apply_correction("Aim", std::nan("")));
    EXPECT_EQ(manager.get_all_values(), (SkillValues{{"Aim", 7}, {"Rifle", 2}}));
    // An unknown skill reads as 0.0, so this getter cannot tell it from a held zero.
    EXPECT_EQ(manager.get_skill_value("Unknown"), 0.0);
    EXPECT_EQ(manager.get_skill_history(), std::nullopt);
    EXPECT_FALSE(manager.is_synced());
    EXPECT_TRUE(manager.skill_metadata()->empty());
    EXPECT_EQ(manager.skill_ranks(), Json::array());
}

TEST_F(SkillDataManagerTest, SyncTakesOnlyNumbersAndReplacesTheHeldMap) {
    // The status is 200 but "skills" is a list, not an object. Such a reply must fail the sync and
    // leave the flag unset.
    service.fake.add_fault(
        Fault::reply("GET", "/api/tools/skills", 200, Json::parse(R"({"skills": [1, 2]})")));
    EXPECT_FALSE(manager.sync_from_vardant());
    EXPECT_FALSE(manager.is_synced());

    ASSERT_TRUE(manager.sync_from_vardant());
    EXPECT_EQ(manager.skill_values(),
              (SkillValues{{"Agility", 30.5}, {"Aim", 1234.9}}));  // Rifle's text dropped
    EXPECT_TRUE(service.log.contains("[Vardant.SkillSync] Synced 2 skills from Vardant"));

    service.fake.add_fault(
        Fault::reply("GET", "/api/tools/skills", 200, Json::parse(R"({"skills": {"Aim": 1200}})")));
    ASSERT_TRUE(manager.sync_from_vardant());
    // Agility is gone because a sync replaces the map. Merging would have kept its 30.5.
    EXPECT_EQ(manager.skill_values(), (SkillValues{{"Aim", 1200.0}}));

    service.fake.add_fault(Fault::reply("GET", "/api/tools/skills", 500, Json::object()));
    EXPECT_FALSE(manager.sync_from_vardant());
    EXPECT_TRUE(manager.is_synced());  // a later failure keeps the flag
    EXPECT_EQ(service.count("PUT", "/api/tools/skills"), 0u);
}

TEST_F(SkillDataManagerTest, ScanAndCorrectionUploadTheWholeHeldMap) {
    ASSERT_TRUE(manager.sync_from_vardant());
    // Aim equals the held value and Agility is not scanned, yet both must be in the upload,
    // because the body is the whole map and not the delta.
    ASSERT_TRUE(manager.apply_scan_results({reading("Aim", 1234.9), reading("Rifle", 10)}));
    ASSERT_TRUE(manager.apply_correction("Agility", 31));
    auto uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0], Json::parse(R"({"skills": {"Agility": 30.5, "Aim": 1234.9, "Rifle": 10.0},
                                          "trackImport": true})"));
    // A scan is sent as a tracked import and a single correction is not. The flag is the only
    // difference in the form of the two bodies.
    EXPECT_EQ(uploads[1]["trackImport"], false);
    EXPECT_EQ(uploads[1]["skills"]["Agility"], 31.0);
    EXPECT_EQ(uploads[1]["skills"].size(), 3u);

    service.fake.add_fault(Fault::reply("PUT", "/api/tools/skills", 500, Json::object()));
    EXPECT_FALSE(manager.apply_correction("Aim", 1));
    EXPECT_EQ(manager.get_skill_value("Aim"), 1.0);  // the local value stays
}

TEST_F(SkillDataManagerTest, UploadsArriveInTheOrderTheirSnapshotsWereTaken) {
    ASSERT_TRUE(manager.sync_from_vardant());
    // Holds the first PUT for a second, which gives the second correction time to overtake it if
    // uploads were not kept in order.
    service.fake.add_fault(Fault::delayed("PUT", "/api/tools/skills", std::chrono::seconds(1)));
    auto first = start_thread("skills-correction", [&] { manager.apply_correction("Aim", 1); });
    // The second thread may start only once the first PUT has been recorded. Otherwise either
    // correction could take its snapshot first and the checks below would depend on scheduling.
    ASSERT_TRUE(test::wait_until([&] { return service.count("PUT", "/api/tools/skills") == 1; }));
    auto second = start_thread("skills-correction", [&] { manager.apply_correction("Rifle", 2); });
    first.join();
    second.join();
    auto uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The first snapshot predates the Rifle correction, while the second holds both changes.
    EXPECT_FALSE(uploads[0]["skills"].contains("Rifle"));
    EXPECT_EQ(uploads[1]["skills"]["Aim"], 1.0);
    auto account = service.vardant_client->get_skills();
    ASSERT_TRUE(account);
    // The account must end with the later map. Were the older one to land last, it would lack
    // Rifle 2.
    EXPECT_EQ((*account)["skills"], Json::parse(R"({"Agility": 30.5, "Aim": 1.0, "Rifle": 2.0})"));
}

TEST_F(SkillDataManagerTest, AnUnsyncedUploadFirstMergesTheAccountValues) {
    // No sync came before this, so the manager holds only Rifle when the upload begins.
    ASSERT_TRUE(manager.apply_correction("Rifle", 5));
    auto requests = service.fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "PUT");
    // Agility and Aim come from the account read and Rifle 5 from the correction. The merged
    // values also stay in the held map, as the Aim check below shows.
    EXPECT_EQ(service.uploads()[0]["skills"],
              Json::parse(R"({"Agility": 30.5, "Aim": 1234.9, "Rifle": 5.0})"));
    EXPECT_TRUE(manager.is_synced());
    EXPECT_EQ(manager.get_skill_value("Aim"), 1234.9);
}

TEST_F(SkillDataManagerTest, AnUnsyncedUploadWhoseAccountReadFailsSendsNothing) {
    service.fake.add_fault(Fault::reply("GET", "/api/tools/skills", 500, Json::object()));
    EXPECT_FALSE(manager.apply_correction("Rifle", 5));
    // Sending {"Rifle": 5} alone would be a partial map, so a failed read stops the upload. The
    // correction itself is still held locally.
    EXPECT_EQ(service.count("PUT", "/api/tools/skills"), 0u);
    EXPECT_EQ(manager.skill_values(), (SkillValues{{"Rifle", 5}}));
    EXPECT_FALSE(manager.is_synced());
    EXPECT_TRUE(service.log.contains(
        "[Vardant.SkillSync] Skill upload skipped: values not yet loaded from the account"));
}

TEST(SkillDataManagerSignedOut, UploadsAreTriedAndTheRejectionReported) {
    test::SkillsService service(false);
    SkillDataManager manager(service.data_client, service.vardant_client);
    EXPECT_FALSE(manager.apply_correction("Rifle", 5));
    // The correction fails without an account GET reaching the service, and the local value
    // survives.
    EXPECT_EQ(service.count("GET", "/api/tools/skills"), 0u);
    EXPECT_EQ(manager.get_skill_value("Rifle"), 5.0);
}

TEST_F(SkillDataManagerTest, ReferenceDataIsFetchedOnFirstReadAndKeptOnAFailedRefresh) {
    // Building the manager requests nothing. The first read below triggers the fetch.
    EXPECT_EQ(service.fake.requests().size(), 0u);
    auto skills = manager.skill_metadata();
    ASSERT_EQ(skills->size(), 13u);
    EXPECT_EQ(manager.professions()->size(), 9u);
    // One fetch fills both skills and professions, so reading the second list asks for nothing
    // more.
    EXPECT_EQ(service.count("GET", "/pub/skills"), 1u);
    EXPECT_TRUE(service.log.contains("[Vardant.SkillSync] Metadata refreshed: 13 skills, 9 professions"));

    // Without this the data client could answer the refresh from its cache and the fault would
    // never be met.
    service.data_client->invalidate_cache();
    service.fake.add_fault(
        Fault::reply("GET", "/pub/skills", 200, Json::parse(R"({"Name": "A", "Properties": 3})")));
    EXPECT_FALSE(manager.refresh_metadata());
    EXPECT_TRUE(service.log.find_containing("[Vardant.SkillSync] Failed to refresh metadata: "));
    // The malformed reply must not replace good data: both lists keep their earlier sizes.
    EXPECT_EQ(manager.skill_metadata()->size(), 13u);
    EXPECT_EQ(manager.professions()->size(), 9u);
}

TEST_F(SkillDataManagerTest, AFailedFirstFetchIsTriedAgainOnTheNextRead) {
    service.fake.add_fault(Fault::reply("GET", "/pub/skills", 200, Json::parse(R"({"Name": "A"})")));
    EXPECT_TRUE(manager.skill_metadata()->empty());
    // Drops whatever the client cached from the bad reply, so that the next read reaches the
    // service again.
    service.data_client->invalidate_cache();
    EXPECT_EQ(manager.skill_metadata()->size(), 13u);
}

TEST_F(SkillDataManagerTest, AnEmptyRankAnswerIsAskedOnce) {
    service.fake.add_fault(Fault::reply("GET", kRanksPath, 200, Json::object()));
    EXPECT_EQ(manager.skill_ranks(), Json::array());
    // Even with the client's cache emptied the count stays at 1, so the manager itself remembers
    // that an empty answer was received. A failed metadata fetch, in contrast, is retried.
    service.data_client->invalidate_cache();
    EXPECT_EQ(manager.skill_ranks(), Json::array());
    EXPECT_EQ(service.count("GET", kRanksPath), 1u);
}

TEST_F(SkillDataManagerTest, HistoryIsForwarded) {
    auto all = manager.get_skill_history();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
    // Both arguments must have an effect somewhere along the way: three entries without them, one
    // with the name and date given.
    auto aim = manager.get_skill_history(std::vector<std::string>{"Aim"}, "2026-03-02");
    ASSERT_TRUE(aim);
    EXPECT_EQ(aim->size(), 1u);
}

}  // namespace
}  // namespace vardant::skills
