// The check against the fake service: the version rule, failures in a row,
// refused manifests and addresses, and a start without an installation.
#include <gtest/gtest.h>

#include "client/api/url_encoding.h"
#include "client/core/constants.h"
#include "client/updater/update_events.h"
#include "client/updater/update_files.h"
#include "tests/support/wait.h"
#include "tests/updater/updater_test_support.h"

using namespace vardant::api;

namespace vardant {
namespace {

using fake::Fault;
using test::UpdaterTest;

// Has to agree with the platform "linux" from installed_env(), or the faults below would match no
// request.
constexpr const char* kManifestPath = "/client/linux/manifest.json";

class UpdateCheckTest : public UpdaterTest {
protected:
    // Replaces the manifest that the checker takes as the installed state, so call it before
    // start().
    void set_local_manifest(const Json& manifest) {
        updater::write_file_atomically(app_dir_ / "manifest.json", manifest.dump());
    }
};

// An update is offered only if the versions differ and at least one file differs. The versions are
// not ordered: going from 1.3.0 to 1.2.0 is offered like any other change.
TEST_F(UpdateCheckTest, VersionRule) {
    const Json remote = release_manifest();

    struct Case {
        const char* name;
        std::string local_version;  // with the installed 1.0.0 files
        std::string remote_version;
        bool local_has_remote_files;
        const char* conclusion;
        bool offered;
    };
    const Case cases[] = {
        {"equal versions, differing files", "1.0.0", "1.0.0", false, "Already up to date (v1.0.0)", false},
        {"lower remote version, differing files", "1.3.0", "1.2.0", false,
         "Update available: v1.3.0 -> v1.2.0", true},
        {"differing versions, same files", "1.0.0", "1.1.0", true,
         "Version changed (1.0.0 -> 1.1.0) but no file differences", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the remote manifest leaves no file to differ, whatever the version says.
        // Otherwise the installed 1.0.0 entries are used, but from the second row on they are read
        // from the file the previous row wrote.
        Json local = c.local_has_remote_files ? remote : updater::load_manifest(app_dir_ / "manifest.json");
        local["version"] = c.local_version;
        set_local_manifest(local);
        Json served = remote;
        served["version"] = c.remote_version;
        releases_->set_manifest("linux", served);
        fake_.clear_requests();
        log_.clear();
        events_.clear();

        auto checker = make_checker();
        checker->start();
        ASSERT_TRUE(test::wait_until([&] { return log_.find_containing(c.conclusion).has_value(); }))
            << testing::PrintToString(log_.lines());
        // The conclusion is logged before the files are fetched. Waiting for update_ready lets the
        // download finish, so that stop() does not cut it off.
        if (c.offered) {
            ASSERT_TRUE(events_.wait_for(EVENT_UPDATE_READY));
        }
        checker->stop();
        if (c.offered) {
            const auto available = events_.named(EVENT_UPDATE_AVAILABLE);
            ASSERT_EQ(available.size(), 1u);
            // Only one row is offered, so its versions are written out here. Another offered row
            // would need the values from c.
            EXPECT_EQ(available[0]["version"], "1.2.0");
            EXPECT_EQ(available[0]["current_version"], "1.3.0");
        } else {
            EXPECT_TRUE(events_.all().empty()) << testing::PrintToString(events_.all());
        }
        // An up-to-date check waits an hour: one manifest request only.
        EXPECT_EQ(manifest_requests(), 1u);
        // All rows share one application folder, so the staging of an offered row must not be left
        // for the next.
        updater::remove_quietly(app_dir_ / "_update");
    }
}

TEST_F(UpdateCheckTest, AvailableEventCarriesCountsSizeAndChangelog) {
    // The returned pointer is dropped at once, but the fixture keeps its own in checkers_, so the
    // checker lives on and is stopped by the destructor.
    make_checker()->start();
    ASSERT_TRUE(events_.wait_for(EVENT_UPDATE_READY));
    const auto available = events_.named(EVENT_UPDATE_AVAILABLE);
    ASSERT_EQ(available.size(), 1u);
    const Json remote = release_manifest();
    // Added "lib/new file.bin"; changed VERSION, lib/a.txt and vardant.
    const std::uint64_t size = remote["files"]["lib/new file.bin"]["size"].get<std::uint64_t>() +
                               remote["files"]["VERSION"]["size"].get<std::uint64_t>() +
                               remote["files"]["lib/a.txt"]["size"].get<std::uint64_t>() +
                               remote["files"]["vardant"]["size"].get<std::uint64_t>();
    EXPECT_EQ(available[0]["version"], "1.1.0");
    EXPECT_EQ(available[0]["current_version"], "1.0.0");
    // One added file plus three changed ones. The file that is to be removed, data/old.txt, counts
    // neither here nor in the size.
    EXPECT_EQ(available[0]["file_count"], 4);
    EXPECT_EQ(available[0]["download_size"], size);
    EXPECT_EQ(
        available[0]["changelog"],
        Json::parse(updater::read_file_bytes(test::updater_fixtures() / "releases" / "changelog.json")));
    EXPECT_TRUE(
        log_.find_containing("[Vardant.Updater] Update available: v1.0.0 -> v1.1.0 (4 files, 1.4 KB)"))
        << testing::PrintToString(log_.lines());
}

// The changelog is optional: both a failed request and a body that is not a list end as an empty
// array in the event. Only the failed request is logged, and the expected string serves merely as
// the flag for that and as the trace label.
TEST_F(UpdateCheckTest, ChangelogFailureStillOffersTheUpdate) {
    for (const auto& [fault, expected] :
         {std::pair{Fault::reply("GET", "/client/changelog.json", 500, nullptr),
                    std::string("Failed to fetch")},
          std::pair{Fault::reply("GET", "/client/changelog.json", 200, Json{{"not", "a list"}}),
                    std::string()}}) {
        SCOPED_TRACE(expected);
        updater::remove_quietly(app_dir_ / "_update");
        fake_.add_fault(fault);
        log_.clear();
        events_.clear();
        auto checker = make_checker();
        checker->start();
        ASSERT_TRUE(events_.wait_for(EVENT_UPDATE_READY));
        checker->stop();
        // The array must be present though empty, so a reader of the event needs no case for a
        // missing changelog.
        EXPECT_EQ(events_.named(EVENT_UPDATE_AVAILABLE).back()["changelog"], Json::array());
        EXPECT_EQ(log_.find_containing("[Vardant.Updater] Failed to fetch remote changelog: ").has_value(),
                  !expected.empty());
    }
}

TEST_F(UpdateCheckTest, ThreeFailedFetchesInARowGiveUpOnce) {
    // The final 0 makes the fault answer without limit, where a positive number is how often it
    // answers. A fourth request would thus fail as well, and the count of three below shows that
    // none is made.
    fake_.add_fault(Fault::reply("GET", kManifestPath, 500, nullptr, 0));
    auto checker = make_checker();
    checker->start();
    // Arrives without delay because the fixture sets retry_interval to zero.
    ASSERT_TRUE(events_.wait_for(EVENT_UPDATE_ERROR));
    checker->stop();  // joins the thread, which has ended
    // Comparing the whole list proves that the first two failures publish nothing and that the
    // third publishes a single event, marked critical.
    EXPECT_EQ(
        events_.all(),
        (std::vector<Json>{{{"event", "update_error"},
                            {"error",
                             "Update checks are failing repeatedly. You may need to download the latest "
                             "version manually."},
                            {"critical", true}}}));
    EXPECT_EQ(manifest_requests(), 3u);
    EXPECT_EQ(log_.count("[Vardant.Updater] Failed to fetch remote manifest: 500 Internal Server Error"), 3u);
    EXPECT_TRUE(log_.contains("[Vardant.Updater] Update checks failed 3 times — giving up"));
}

TEST_F(UpdateCheckTest, ASuccessBetweenFailuresResetsTheCount) {
    // Serving the installed manifest back makes the versions equal, so a successful check ends as
    // up to date, with no event and no download.
    Json up_to_date = updater::load_manifest(app_dir_ / "manifest.json");
    // The answers run 500, 500, 200, 500, 500, and then 200 for good. Four failures occur but
    // never three in a row; without the reset the fourth request would be the third failure and
    // end the checks.
    fake_.add_fault(Fault::reply("GET", kManifestPath, 500, nullptr, 2));
    fake_.add_fault(Fault::reply("GET", kManifestPath, 200, up_to_date, 1));
    fake_.add_fault(Fault::reply("GET", kManifestPath, 500, nullptr, 2));
    fake_.add_fault(Fault::reply("GET", kManifestPath, 200, up_to_date, 0));
    auto env = make_env();
    // After a success the checker waits this interval, which is an hour in the fixture, so the
    // sequence would otherwise stall at the third request.
    env.timing.check_interval = std::chrono::milliseconds(0);
    auto checker = make_checker(env);
    checker->start();
    // Five requests use up the limited answers. Reaching eight shows that checking went on after
    // the second pair of failures.
    ASSERT_TRUE(test::wait_until([&] { return manifest_requests() >= 8; }));
    checker->stop();
    EXPECT_TRUE(events_.all().empty()) << testing::PrintToString(events_.all());
    EXPECT_FALSE(log_.find_containing("giving up"));
}

TEST_F(UpdateCheckTest, BadManifestsAreRefusedBeforeAnyFileIsFetched) {
    // The hex escape ends before the "n", which is no hex digit, so the string holds the single
    // control byte 0x01 between "ctl" and "name".
    const std::string control_char = "ctl\x01name";
    // In digest an empty string stands for a valid one, so that the path is the only thing wrong.
    // The last three rows turn this round: a good path with a digest in upper case, one character
    // short, or absent.
    const struct {
        std::string path;
        Json digest;  // null: left out
    } cases[] = {
        {"../evil", ""},
        {"/abs", ""},
        {"C:/x", ""},
        {"a\\b", ""},
        {"a//b", ""},
        {"a/./b", ""},
        {"", ""},
        {"q\"uote", ""},
        {"per%cent", ""},
        {"bang!", ""},
        {"dollar$", ""},
        {"back`tick", ""},
        {control_char, ""},
        {"lib/a.txt", std::string(64, 'A')},
        {"lib/a.txt", std::string(63, 'a')},
        {"lib/a.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path) + " " + c.digest.dump());
        Json bad = release_manifest();
        Json entry = {{"size", 1}};
        if (c.digest == "") {
            entry["sha256"] = std::string(64, 'e');
        } else if (!c.digest.is_null()) {
            entry["sha256"] = c.digest;
        }
        // Adds one entry, or replaces the real one for lib/a.txt. All other entries stay valid, so
        // a single bad one must be enough to refuse the whole manifest.
        bad["files"][c.path] = entry;
        releases_->set_manifest("linux", bad);
        fake_.clear_requests();
        log_.clear();
        auto checker = make_checker();
        checker->start();
        // Refused three times in a row: the checker gives up.
        ASSERT_TRUE(test::wait_until([&] { return log_.find_containing("giving up").has_value(); }));
        checker->stop();
        EXPECT_TRUE(file_requests().empty()) << testing::PrintToString(file_requests());
        const auto lines = log_.lines();
        // A refused manifest counts as a failed check just like a failed request, hence one line
        // for each of the three attempts.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.rfind("[Vardant.Updater] Refusing the remote manifest: ",
                                                      0) == 0;
                                }),
                  3);
        EXPECT_TRUE(events_.named(EVENT_UPDATE_AVAILABLE).empty());
    }
}

// Without a local manifest the installed version is taken as 0.0.0 and every remote file as new,
// even those already on disk with the same content.
TEST_F(UpdateCheckTest, NoLocalManifestFetchesEveryFile) {
    std::filesystem::remove(app_dir_ / "manifest.json");
    make_checker()->start();
    ASSERT_TRUE(events_.wait_for(EVENT_UPDATE_READY));
    EXPECT_EQ(events_.named(EVENT_UPDATE_AVAILABLE)[0]["current_version"], "0.0.0");
    EXPECT_EQ(file_requests().size(), release_manifest()["files"].size());
    EXPECT_TRUE(log_.contains("[Vardant.Updater] No local manifest — full update required"));
}

// Records whether anything was sent; answers nothing.
class RecordingTransport final : public updater::UpdateTransport {
public:
    api::HttpResult send(const api::HttpRequest& request) override {
        sent.push_back(request.url);
        // An error rather than an empty reply, so that a request sent by mistake would still count
        // as a failure and the test would reach "giving up" and then fail on the sent list.
        return api::TransportError{api::TransportErrorKind::other, "stub"};
    }
    void close() override {}
    // Filled on the checker's thread without a lock. The test reads it only after the checker has
    // given up and been stopped.
    std::vector<std::string> sent;
};

TEST_F(UpdateCheckTest, PlainHttpToARemoteHostIsNeverRequested) {
    // The loopback address in the last row shows that a local host does not excuse a scheme other
    // than http or https.
    for (const std::string base :
         {"http://updates.vardant.invalid", "http://192.0.2.1:8080/", "ftp://127.0.0.1"}) {
        SCOPED_TRACE(base);
        config_.set_vardant_base_url(base);
        log_.clear();
        auto transport = std::make_shared<RecordingTransport>();
        // Built directly because make_checker() takes no transport. It is therefore not in
        // checkers_, and the test has to stop it itself.
        auto checker = std::make_shared<updater::UpdateChecker>(config_, bus_, make_env(), transport);
        checker->start();
        ASSERT_TRUE(test::wait_until([&] { return log_.find_containing("giving up").has_value(); }));
        checker->stop();
        EXPECT_TRUE(transport->sent.empty()) << testing::PrintToString(transport->sent);
        // One base ends in a slash, which must not lead to a double slash in the address.
        EXPECT_EQ(log_.count("[Vardant.Updater] Failed to fetch remote manifest: refusing " +
                             api::strip_trailing_slash(base) +
                             "/client/linux/manifest.json: update files are fetched only over https"),
                  3u);
    }
}

TEST_F(UpdateCheckTest, WithoutAnInstallationNothingIsCheckedOrApplied) {
    auto env = make_env();
    // An empty app_dir is what marks a program that does not run from an installation.
    env.app_dir.reset();
    // Still there at the end, which shows that start() did no work in the folder.
    test::write_file(app_dir_ / "_update.log", "old log");
    auto checker = make_checker(env);
    checker->start();
    // Published before stop(), so the apply is refused for want of an installation and not because
    // the checker was stopped. It adds no log line either.
    bus_.publish(updater::update_apply_event);
    checker->stop();
    EXPECT_EQ(
        log_.lines(),
        (std::vector<std::string>{"[Vardant.Updater] Not running from frozen app — skipping update checks"}));
    EXPECT_TRUE(fake_.requests().empty());
    EXPECT_TRUE(spawner_.calls().empty());
    EXPECT_TRUE(std::filesystem::exists(app_dir_ / "_update.log"));
}

}  // namespace
}  // namespace vardant
