// The skill list and rank table against the fake web service: caches and
// their age, the mended failures (unreadable cache, failed write), the request
// headers, and bodies of the wrong shape.
#include "client/api/http_client.h"
#include "client/core/logger.h"
#include "client/ocr/rank_verifier.h"
#include "client/ocr/reference_http_fetcher.h"
#include "client/ocr/skill_matcher.h"
#include "tests/fake_service/fake_service.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vardant::api;

namespace vardant::test {
namespace {

namespace fs = std::filesystem;
using fake::Fault;
using fake::Json;
using ::testing::HasSubstr;

// Each test gets its own fake service and an empty temporary folder, so requests and caches start
// from nothing. The matcher and the verifier load their data in their constructors; building one
// through skills() or ranks() is therefore the action under test, even where the result is thrown
// away.
class Refdata : public ::testing::Test {
protected:
    // The service must be running before skills() or ranks() is called, because both ask it for
    // its base address.
    void SetUp() override {
        log::init(true);
        fake::FakeServiceOptions options;
        options.fixtures_dir = ocr_fixture("service");
        service_ = std::make_unique<fake::FakeService>(options);
        service_->start();
        client_ = std::make_shared<api::HttpClient>();
        // The real request with a shorter time-out, so a slow answer is quick to test.
        fetcher_ = [inner = ocr::http_reference_fetcher(client_)](ocr::ReferenceRequest request) {
            // The request is a copy, so only the time-out of this call changes. The slow case
            // below answers after 3 seconds, far beyond the half second allowed here.
            request.timeout = std::chrono::milliseconds(500);
            return inner(request);
        };
    }
    // The service is stopped before the members are destroyed, while the client and the temporary
    // folder still exist.
    void TearDown() override { service_->stop(); }

    // Nothing here creates the "data" folder. In a test that places no cache, the class under test
    // has to make it before it can write.
    fs::path skills_cache() const { return dir_ / "data" / "skill_reference.json"; }
    fs::path ranks_cache() const { return dir_ / "data" / "skill_ranks.json"; }

    // Returns a newly built matcher each time, which looks at the cache file and the service
    // again. It throws when neither yields a skill list.
    ocr::SkillMatcher skills() {
        return ocr::SkillMatcher(fetcher_, skills_cache(), service_->public_base());
    }
    ocr::RankVerifier ranks() { return ocr::RankVerifier(fetcher_, ranks_cache(), service_->public_base()); }

    // A cache of the golden content, last written `hours` ago.
    void place_cache(const fs::path& path, const std::string& golden, int hours) {
        // Writing the file sets its time to now, so the age has to be set afterwards.
        write_file(path, read_file(ocr_fixture("refdata/" + golden)));
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }

    std::size_t requests_to(const std::string& path) const {
        std::size_t n = 0;
        // Each match adds one. The raw path is compared as it was sent, so percent signs count:
        // "Skill%20Ranks" and "Skill Ranks" are different paths.
        for (const auto& r : service_->requests()) n += r.raw_path() == path;
        return n;
    }

    // Declared first and so destroyed last, after the members that work with files inside it.
    TempDir dir_;
    std::unique_ptr<fake::FakeService> service_;
    std::shared_ptr<api::HttpClient> client_;
    ocr::ReferenceFetcher fetcher_;
    LogCapture log_;
};

// Runs the real tool as a process of its own, so nothing but the files in the data folder can
// carry over from the first run to the second.
TEST_F(Refdata, ToolFetchesOnceAndWritesTheGoldenCaches) {
    const auto data = (dir_ / "data").string();
    const std::vector<std::string> args{"refdata", "--base", service_->public_base(), "--data-dir", data};
    const auto first = run_process({ocr_tool(), args, {}, {}}, std::chrono::seconds(30));
    EXPECT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(first.out, "skills=40 ranks=10\n");
    // The caches are compared byte for byte, so a change in key order, indentation or escaping
    // fails here as well.
    EXPECT_EQ(read_file(skills_cache()), read_file(ocr_fixture("refdata/skill_reference.json")));
    EXPECT_EQ(read_file(ranks_cache()), read_file(ocr_fixture("refdata/skill_ranks.json")));
    // One request for the skills and one for the ranks.
    EXPECT_EQ(service_->requests().size(), 2u);

    // Within a day: the same answer from the caches, and no request.
    const auto second = run_process({ocr_tool(), args, {}, {}}, std::chrono::seconds(30));
    EXPECT_EQ(second.out, "skills=40 ranks=10\n");
    // The count covers both runs; still 2 means that the second run asked for nothing.
    EXPECT_EQ(service_->requests().size(), 2u);
}

TEST_F(Refdata, RequestHeadersAndAddresses) {
    // The two constructors run one after the other, which fixes the order of the requests checked
    // below.
    skills();
    ranks();
    const auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/pub/skills");
    // The address is passed on with its %20 as it stands; encoding it once more would turn it into
    // %2520.
    EXPECT_EQ(requests[1].target, "/pub/enumerations/Skill%20Ranks");  // never re-encoded
    for (const auto& r : requests) {
        EXPECT_EQ(r.header("Accept"), "application/json");
        EXPECT_EQ(r.header("User-Agent"), "VardantClient/1.0");
    }
    EXPECT_TRUE(
        log_.contains("[Vardant.SkillMatcher] Fetching skills from " + service_->public_base() + "/skills"));
    EXPECT_TRUE(log_.contains("[Vardant.SkillMatcher] Fetched 40 skills from API"));
    EXPECT_TRUE(log_.contains("[Vardant.SkillMatcher] Cached 40 skills to " + skills_cache().string()));
    EXPECT_TRUE(log_.contains("[Vardant.RankVerifier] Fetched 10 rank thresholds from API"));
    EXPECT_TRUE(log_.contains("[Vardant.RankVerifier] Cached 10 ranks to " + ranks_cache().string()));
}

TEST_F(Refdata, BodyAboveTheCapIsAFailedFetch) {
    const auto default_request = ocr::reference_request("https://example.invalid/skills");
    // 16 shifted left by 20 bits is 16,777,216 bytes, or 16 MiB.
    EXPECT_EQ(default_request.max_body_bytes, 16u << 20);
    EXPECT_EQ(default_request.timeout, std::chrono::seconds(10));
    // Wraps the real fetcher and lowers only the cap, so the size check that runs is the one in
    // use.
    const ocr::ReferenceFetcher small_cap =
        [inner = ocr::http_reference_fetcher(client_)](ocr::ReferenceRequest request) {
            request.max_body_bytes = 1000;  // the 40 skills take about 5 kB
            return inner(request);
        };
    // The folder holds no cache to fall back on, so the failed fetch ends in an exception.
    EXPECT_THROW(ocr::SkillMatcher(small_cap, skills_cache(), service_->public_base()), std::runtime_error);
    EXPECT_TRUE(
        log_.contains("[Vardant.SkillMatcher] API fetch failed: The answer is larger than 1000 bytes"));
}

TEST_F(Refdata, RecordsFollowTheService) {
    const auto list = skills();
    const auto all = list.get_all_skills();
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[0], (ocr::SkillRecord{101, "First Aid", "Medical", false}));
    EXPECT_EQ(list.get_skills_by_category("Unknown").front().name, "Echo Sounding");
    // One of the 40 skills is hidden. It stays in the full list and is missing only here.
    EXPECT_EQ(list.get_visible_skills().size(), 39u);
    // The accented letter is matched whatever its case in the list, and the answer has the
    // spelling of the list.
    EXPECT_EQ(list.match("zoölogy")->name, "Zoölogy");
    const auto table = ranks();
    // The size is asserted first, since the lines below index into the table.
    ASSERT_EQ(table.ranks().size(), 10u);
    // Sorted by threshold, "Skill" cut to whole points, ties in service order.
    EXPECT_EQ(table.ranks()[1], (ocr::RankRecord{"Apprentice", 40}));
    EXPECT_EQ(table.ranks()[5].name, "Journeyman");
    EXPECT_EQ(table.ranks()[6].name, "Adept");
}

// The age limit lies between 23 and 25 hours. A younger cache is used without asking the service;
// an older one is fetched again, but it remains the fallback when the service fails, is too slow,
// hangs up or sends an empty list.
TEST_F(Refdata, CacheAge) {
    struct Case {
        const char* name;
        int hours;
        // Empty when the service should answer normally.
        std::optional<Fault> fault;
        bool requested;
        const char* log_line;
    };
    const std::vector<Case> cases = {
        {"23 hours: no request", 23, std::nullopt, false, "Using cached skills from "},
        {"25 hours: fetched again", 25, std::nullopt, true, "Cached 40 skills to "},
        {"25 hours, the service fails", 25, Fault::reply("GET", "/pub/skills", 500, Json{{"error", "boom"}}),
         true, "Using cached skills from "},
        {"25 hours, the answer is too slow", 25,
         Fault::delayed("GET", "/pub/skills", std::chrono::seconds(3)), true, "Using cached skills from "},
        {"25 hours, the connection drops", 25,
         Fault::dropped("GET", "/pub/skills", Fault::Drop::before_headers), true,
         "Using cached skills from "},
        {"25 hours, an empty list", 25, Fault::reply("GET", "/pub/skills", 200, Json::array()), true,
         "Using cached skills from "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so requests, faults and log lines of the previous case have
        // to go before the next one starts.
        service_->clear_requests();
        service_->clear_faults();
        log_.clear();
        if (c.fault) service_->add_fault(*c.fault);
        // Placed anew for each case, because a successful fetch rewrites the file and so makes it
        // young again.
        place_cache(skills_cache(), "skill_reference.json", c.hours);
        EXPECT_EQ(skills().get_all_skills().size(), 40u);
        // The request is expected even where the cache is used in the end, which shows that the
        // fallback came after an attempt and not in place of it.
        EXPECT_EQ(requests_to("/pub/skills"), c.requested ? 1u : 0u);
        EXPECT_TRUE(log_.find_containing(std::string("[Vardant.SkillMatcher] ") + c.log_line).has_value())
            << ::testing::PrintToString(log_.lines());
        // An empty list with status 200 is an answer and not a failed fetch, so the failure line
        // is not demanded for it.
        if (c.fault && c.fault->status != 200) {
            EXPECT_TRUE(log_.find_containing("[Vardant.SkillMatcher] API fetch failed: ").has_value());
        }
    }
}

// The two kinds of data differ in weight. Without skills the constructor throws, as there is
// nothing to match against; without ranks the verifier is built with an empty table and only the
// cross-check is off.
TEST_F(Refdata, NoDataAnywhere) {
    service_->add_fault(Fault::reply("GET", "/pub/skills", 200, Json::array()));
    try {
        skills();
        // Reached only when the constructor did not throw.
        ADD_FAILURE() << "no skill data should fail the constructor";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "No skill data available. API unreachable and no cache at " + skills_cache().string());
    }
    // The fault is registered for the decoded and the encoded spelling of the path, so it takes
    // effect whichever of the two the service compares.
    service_->add_fault(Fault::reply("GET", "/pub/enumerations/Skill Ranks", 503, Json::object()));
    service_->add_fault(Fault::reply("GET", "/pub/enumerations/Skill%20Ranks", 503, Json::object()));
    EXPECT_TRUE(ranks().ranks().empty());
    EXPECT_TRUE(log_.contains("[Vardant.RankVerifier] No rank data available — cross-verification disabled"));
}

// Three ways to be unusable: text that is no JSON, a record whose id is a string instead of a
// number, and an object where a list belongs. Each is logged and then treated as if there were no
// cache.
TEST_F(Refdata, UnreadableCacheIsFetchedAgain) {
    for (const char* content :
         {"{ not json", R"([{"id": "7", "name": "X", "category": "Y", "hidden": false}])",
          R"({"name": "not a list"})"}) {
        SCOPED_TRACE(content);
        service_->clear_requests();
        log_.clear();
        write_file(skills_cache(), content);  // fresh, yet unusable
        EXPECT_EQ(skills().get_all_skills().size(), 40u);
        // The file was written just now, so its age alone would have prevented this request.
        EXPECT_EQ(requests_to("/pub/skills"), 1u);
        EXPECT_TRUE(log_.find_containing("[Vardant.SkillMatcher] Ignoring unreadable cache ").has_value());
        // The fetched data replaces the broken file, so the next start can use the cache again.
        EXPECT_EQ(read_file(skills_cache()), read_file(ocr_fixture("refdata/skill_reference.json")));
    }
}

TEST_F(Refdata, FailedCacheWriteStillUsesTheData) {
    // A file where the data folder should be: the folder cannot be made,
    // whoever runs the test.
    write_file(dir_ / "blocker", "");
    // The fetch succeeds and only the write fails. The failure is logged with the path and the
    // loaded skills stay usable.
    const ocr::SkillMatcher list(fetcher_, dir_ / "blocker" / "skill_reference.json",
                                 service_->public_base());
    EXPECT_EQ(list.get_all_skills().size(), 40u);
    EXPECT_TRUE(log_.find_containing("[Vardant.SkillMatcher] Failed to write cache " +
                                     (dir_ / "blocker" / "skill_reference.json").string() + ": ")
                    .has_value());
    // A cache path that is a folder: the rename fails, nothing is left behind.
    fs::create_directories(ranks_cache());
    EXPECT_EQ(ranks().ranks().size(), 10u);
    EXPECT_TRUE(log_.find_containing("[Vardant.RankVerifier] Failed to write cache ").has_value());
    // The cache is written under this temporary name first and then renamed, so the failed rename
    // has to remove it.
    EXPECT_FALSE(fs::exists(ranks_cache().string() + ".tmp"));
}

// A body that is valid JSON but has the wrong structure is reported as ReferenceShapeError, with a
// text that names the offending part. Only that type is caught below, so another exception fails
// the test.
TEST_F(Refdata, BodiesOfAnotherShapeFailTheConstructor) {
    struct Case {
        const char* name;
        const char* path;
        Json body;
        const char* fragment;
    };
    // The id 9223372036854775808 is 2 to the power of 63, one more than the largest signed 64-bit
    // value.
    const std::vector<Case> cases = {
        {"a skill without Id", "/pub/skills", Json::parse(R"([{"Name": "Rifle"}])"), "has no \"Id\""},
        {"a skill without Name", "/pub/skills", Json::parse(R"([{"Id": 1}])"), "has no \"Name\""},
        {"a Category that is not an object", "/pub/skills",
         Json::parse(R"([{"Id": 1, "Name": "A", "Category": "B"}])"), "\"Category\" is not an object"},
        {"Properties that are not an object", "/pub/skills",
         Json::parse(R"([{"Id": 1, "Name": "A", "Properties": [true]}])"), "\"Properties\" is not an object"},
        {"an Id outside 64 bits", "/pub/skills", Json::parse(R"([{"Id": 9223372036854775808, "Name": "A"}])"),
         "outside the 64-bit integer range"},
        {"a skill list that is an object", "/pub/skills", Json::object(), "not an array"},
        {"Skill that is a text", "/pub/enumerations/Skill%20Ranks",
         Json::parse(R"({"Table": {"Rows": [{"Name": "A", "Skill": "abc"}]}})"), "\"Skill\" is not a number"},
        {"a row without Name", "/pub/enumerations/Skill%20Ranks",
         Json::parse(R"({"Table": {"Rows": [{"Skill": 1}]}})"), "has no \"Name\""},
        {"a rank body that is a list", "/pub/enumerations/Skill%20Ranks", Json::array(), "not an object"},
        {"Rows that are not a list", "/pub/enumerations/Skill%20Ranks",
         Json::parse(R"({"Table": {"Rows": 5}})"), "not an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault of the previous case is removed first, so that each body is answered for its
        // own case only.
        service_->clear_faults();
        service_->add_fault(Fault::reply("GET", c.path, 200, c.body));
        // The path decides which constructor is run, since each class asks for one address.
        const bool is_skills = std::string(c.path) == "/pub/skills";
        try {
            if (is_skills) {
                skills();
            } else {
                ranks();
            }
            ADD_FAILURE() << "the constructor should fail";
        } catch (const ocr::ReferenceShapeError& e) {
            // Only a fragment is compared, so the rest of the message may change without touching
            // this table.
            EXPECT_THAT(e.what(), HasSubstr(c.fragment));
        }
    }
}

// A missing "Table" or "Rows" means that there are no ranks. This differs from "Rows" with a value
// of the wrong type, which is a shape error in the test above.
TEST_F(Refdata, MissingTableOrRowsIsAnEmptyTable) {
    for (const char* body : {R"({"Name": "Skill Ranks"})", R"({"Table": {"Columns": []}})"}) {
        SCOPED_TRACE(body);
        service_->clear_faults();
        service_->add_fault(Fault::reply("GET", "/pub/enumerations/Skill%20Ranks", 200, Json::parse(body)));
        EXPECT_TRUE(ranks().ranks().empty());
    }
}

TEST_F(Refdata, BodyThatIsNotJsonIsAFailedFetch) {
    service_->add_fault(Fault::reply_text("GET", "/pub/skills", 200, "<html>maintenance</html>"));
    // There is no cache yet, so a page of HTML leaves the constructor without data.
    EXPECT_THROW(skills(), std::runtime_error);
    EXPECT_TRUE(log_.find_containing("[Vardant.SkillMatcher] API fetch failed: ").has_value());
    // At 30 hours the cache is too old to be used without a request, yet it is still good as a
    // fallback.
    place_cache(skills_cache(), "skill_reference.json", 30);
    // Registered again so that the second request also gets the HTML page.
    service_->add_fault(Fault::reply_text("GET", "/pub/skills", 200, "<html>maintenance</html>"));
    EXPECT_EQ(skills().get_all_skills().size(), 40u);
}

}  // namespace
}  // namespace vardant::test
