// The download into "_update": events, what is staged and how it is asked
// for, and every way a file can fail.
#include <gtest/gtest.h>

#include "client/core/constants.h"
#include "client/core/sha256.h"
#include "client/updater/update_files.h"
#include "tests/fake_service/release_manifest.h"
#include "tests/support/wait.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using fake::Fault;
using test::UpdaterTest;

using UpdateDownloadTest = UpdaterTest;

// The order the files are fetched in: added, then changed, each in manifest order.
const std::vector<std::string> kFetched = {"lib/new file.bin", "VERSION", "lib/a.txt", "vardant"};

// A full run publishes update_available, one update_progress per file and update_ready: 1 + 4 + 1
// = 6 events for the four files.
TEST_F(UpdateDownloadTest, StagesEveryNewOrChangedFile) {
    auto checker = staged_checker(make_env());
    EXPECT_TRUE(checker->download_complete());

    std::vector<Json> progress;
    // Progress is published before a file is fetched, so "downloaded" counts the files already
    // finished. It runs from 0 to 3, and the fourth completion shows only as update_ready.
    for (size_t i = 0; i < kFetched.size(); ++i) {
        progress.push_back({{"event", "update_progress"},
                            {"downloaded", static_cast<int>(i)},
                            {"total", 4},
                            {"current_file", kFetched[i]}});
    }
    auto events = events_.all();
    ASSERT_EQ(events.size(), 6u) << testing::PrintToString(events);
    EXPECT_EQ(events.front()["event"], "update_available");
    EXPECT_EQ(std::vector<Json>(events.begin() + 1, events.end() - 1), progress);
    EXPECT_EQ(events.back(), (Json{{"event", "update_ready"}, {"version", "1.1.0"}}));

    // Each path segment percent-encoded on its own.
    EXPECT_EQ(file_requests(),
              (std::vector<std::string>{"/client/linux/lib/new%20file.bin", "/client/linux/VERSION",
                                        "/client/linux/lib/a.txt", "/client/linux/vardant"}));

    const auto staging = app_dir_ / "_update";
    const Json remote = release_manifest();
    for (const auto& path : kFetched) {
        EXPECT_EQ(fake::file_sha256(staging / path), remote["files"][path]["sha256"]) << path;
        // A finished file has its final name; no temporary one may stay behind in the staging.
        EXPECT_FALSE(std::filesystem::exists(staging / (path + ".tmp"))) << path;
    }
    // data/old.txt is in the installed manifest but not in the remote one, which is what makes it
    // a removal. The bytes are compared, so the two-space indentation matters too.
    EXPECT_EQ(updater::read_file_bytes(staging / "_removals.json"), "[\n  \"data/old.txt\"\n]");
    // The staged manifest is the parsed one written out again with an indent of two, not the bytes
    // as received.
    EXPECT_EQ(updater::read_file_bytes(staging / "manifest.json"),
              write_json(remote, JsonStyle::indented(2)));
    EXPECT_TRUE(log_.contains("[Vardant.Updater] Update v1.1.0 downloaded and ready to apply"));
}

TEST_F(UpdateDownloadTest, NoRemovalsMeansNoRemovalList) {
    Json remote = release_manifest();
    // Copying the installed entry leaves this file neither missing from the release nor different,
    // so it is not removed and not fetched.
    remote["files"]["data/old.txt"] =
        updater::load_manifest(app_dir_ / "manifest.json")["files"]["data/old.txt"];
    releases_->set_manifest("linux", remote);
    staged_checker(make_env());
    EXPECT_FALSE(std::filesystem::exists(app_dir_ / "_update" / "_removals.json"));
    // Shows that the staging was completed, so the missing list is not just a sign of a download
    // that broke off.
    EXPECT_TRUE(std::filesystem::exists(app_dir_ / "_update" / "manifest.json"));
}

// A missing version still differs from the installed 1.0.0, so the update is offered and "?" takes
// the version's place in the event.
TEST_F(UpdateDownloadTest, ManifestWithoutVersionIsReadyAsQuestionMark) {
    Json remote = release_manifest();
    remote.erase("version");
    releases_->set_manifest("linux", remote);
    staged_checker(make_env());
    EXPECT_EQ(events_.named(EVENT_UPDATE_READY).at(0)["version"], "?");
}

// lib/a.txt is third of the four files fetched. Two are therefore already staged when it fails,
// and one is left that must not be requested.
TEST_F(UpdateDownloadTest, AFailingFileEndsTheDownloadAndRemovesTheStaging) {
    const Json remote = release_manifest();
    const std::string good = remote["files"]["lib/a.txt"]["sha256"];
    const std::string wrong = sha256_hex("something else");
    const std::string a_txt = "/client/linux/lib/a.txt";

    struct Case {
        const char* name;
        // Run inside the loop after the reset there. The closures capture the locals above by
        // reference, which is fine as both live in this test body.
        std::function<void()> arrange;
        std::string error;  // after "Failed to download lib/a.txt: "; empty: any text
    };
    const Case cases[] = {
        {"digest mismatch",
         [&] {
             Json bad = remote;
             // The served file stays as it is, so the digest computed from it is the good one. The
             // message shows the first 12 characters of each.
             bad["files"]["lib/a.txt"]["sha256"] = wrong;
             releases_->set_manifest("linux", bad);
         },
         "Hash mismatch for lib/a.txt: expected " + wrong.substr(0, 12) + "..., got " + good.substr(0, 12) +
             "..."},
        {"more bytes than the size",
         [&] {
             Json bad = remote;
             // The real file is longer than this. The message names the limit and not a total, as
             // the manifest's size bounds what may be received.
             bad["files"]["lib/a.txt"]["size"] = 10;
             releases_->set_manifest("linux", bad);
         },
         "more than 10 bytes received"},
        {"connection dropped mid-body",
         [&] { fake_.add_fault(Fault::dropped("GET", a_txt, Fault::Drop::after_body_bytes, 5)); }, ""},
        {"answer later than the time-out",
         [&] { fake_.add_fault(Fault::delayed("GET", a_txt, std::chrono::seconds(30))); }, ""},
        {"server error", [&] { fake_.add_fault(Fault::reply("GET", a_txt, 500, nullptr)); },
         "500 Internal Server Error"},
        {"redirect to another origin",
         [&] {
             Fault redirect = Fault::reply("GET", a_txt, 302, nullptr);
             // The same service, port and file, but addressed by the name localhost. The host as
             // written is part of the origin, so this is refused.
             redirect.headers = {{"Location", "http://localhost:" + std::to_string(fake_.port()) + a_txt}};
             fake_.add_fault(redirect);
         },
         "Redirect to another origin refused"},
        {"redirect loop within the origin",
         [&] {
             // The limit of 0 lets the redirect answer every time and point to itself, so only the
             // cap on redirects ends the request.
             Fault redirect = Fault::reply("GET", a_txt, 302, nullptr, 0);
             redirect.headers = {{"Location", a_txt}};
             fake_.add_fault(redirect);
         },
         "Too many redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before arrange(), which replaces the manifest or adds a fault. The
        // events must go as well, or the previous row's error would satisfy wait_for() at once.
        releases_->set_manifest("linux", remote);
        fake_.clear_faults();
        fake_.clear_requests();
        events_.clear();
        log_.clear();
        c.arrange();
        auto env = make_env();
        // Far below the 30 seconds of the delayed answer, so that row fails quickly.
        env.timing.download_timeout = std::chrono::milliseconds(500);
        auto checker = make_checker(env);
        checker->start();
        ASSERT_TRUE(events_.wait_for(EVENT_UPDATE_ERROR));
        checker->stop();

        const auto errors = events_.named(EVENT_UPDATE_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        const std::string text = errors[0]["error"];
        const std::string prefix = "Failed to download lib/a.txt: ";
        if (c.error.empty()) {
            EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
            EXPECT_GT(text.size(), prefix.size()) << text;
        } else {
            EXPECT_EQ(text, prefix + c.error);
        }
        // One failed download is an ordinary error. The critical mark belongs to the checker
        // giving up after repeated failures.
        EXPECT_FALSE(errors[0].contains("critical"));
        EXPECT_TRUE(log_.contains("[Vardant.Updater] " + text)) << testing::PrintToString(log_.lines());
        // The whole folder goes, including the two files that had arrived intact.
        EXPECT_FALSE(std::filesystem::exists(app_dir_ / "_update"));
        EXPECT_TRUE(events_.named(EVENT_UPDATE_READY).empty());
        EXPECT_FALSE(checker->download_complete());
        // The thread ends: the file after lib/a.txt is never asked for.
        EXPECT_EQ(file_requests().back(), a_txt);
    }
}

TEST_F(UpdateDownloadTest, RedirectWithinTheSameOriginIsFollowed) {
    const std::string a_txt = "/client/linux/lib/a.txt";
    // The redirect has a body of its own. The digest check below would fail if that were staged in
    // place of the file.
    Fault redirect = Fault::reply("GET", a_txt, 302, Json{{"this body", "is not the file"}});
    // The same file by another spelling, so the fault does not answer again.
    redirect.headers = {{"Location", "/client/linux/lib/a%2Etxt"}};
    fake_.add_fault(redirect);
    staged_checker(make_env());
    EXPECT_EQ(fake::file_sha256(app_dir_ / "_update" / "lib" / "a.txt"),
              release_manifest()["files"]["lib/a.txt"]["sha256"]);
}

TEST_F(UpdateDownloadTest, StopDuringTheDownloadEndsIt) {
    // VERSION is the second file, so the download is under way when it hangs. The delay is long
    // enough that only stop() can end the request.
    fake_.add_fault(Fault::delayed("GET", "/client/linux/VERSION", std::chrono::seconds(60)));
    auto checker = make_checker();
    checker->start();
    // Stopping before this request is seen could end the checker before the download began and
    // prove nothing.
    ASSERT_TRUE(test::wait_until([&] {
        const auto files = file_requests();
        return std::find(files.begin(), files.end(), "/client/linux/VERSION") != files.end();
    }));
    checker->stop();
    // Stopping may be noticed between files or surface as a failure of the open request, so either
    // line is accepted. Waiting for it avoids relying on the line being there when stop() returns.
    EXPECT_TRUE(test::wait_until([&] {
        return log_.contains("[Vardant.Updater] Download cancelled") ||
               log_.find_containing("[Vardant.Updater] Failed to download VERSION: ").has_value();
    })) << testing::PrintToString(log_.lines());
    EXPECT_FALSE(checker->download_complete());
    EXPECT_TRUE(events_.named(EVENT_UPDATE_READY).empty());
}

}  // namespace
}  // namespace vardant
