// Manifests: the comparison, the accepted-path rule, loading, and the fixture
// manifests against the files they describe.
#include <gtest/gtest.h>

#include "client/core/logger.h"
#include "client/updater/manifest.h"
#include "tests/fake_service/release_manifest.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using CompareManifests = test::HomeTest;
using AcceptedManifestPath = test::HomeTest;
using ManifestRefusal = test::HomeTest;
using LoadManifest = test::HomeTest;
using FixtureManifests = test::HomeTest;

using updater::compare_manifests;
using updater::is_accepted_manifest_path;

// 64 lower-case hex digits, the form manifest_refusal() accepts. Two different values let a test
// make a file look changed.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

// Wraps a file table into a manifest. The comparison tests expect results in the order the files
// are written here, so Json has to keep the insertion order of keys.
Json manifest(Json files) { return Json{{"version", "1.0.0"}, {"files", std::move(files)}}; }

// Only the digest decides whether a file changed. z-kept has the same digest on both sides, so its
// new size of 999999 is ignored; no-digest has none on either side and counts as equal although
// its size goes from 5 to 7.
TEST_F(CompareManifests, KeepsOrdersAndSumsOnlyFetchedSizes) {
    const Json local = manifest({{"z-kept", {{"sha256", kDigestA}, {"size", 1000}}},
                                 {"gone-2", {{"sha256", kDigestA}}},
                                 {"m-changed", {{"sha256", kDigestA}, {"size", 1}}},
                                 {"gone-1", {{"sha256", kDigestA}}},
                                 {"no-digest", {{"size", 5}}}});
    const Json remote = manifest({{"new-b", {{"sha256", kDigestB}, {"size", 10}}},
                                  {"m-changed", {{"sha256", kDigestB}, {"size", 20}}},
                                  {"z-kept", {{"sha256", kDigestA}, {"size", 999999}}},
                                  {"new-a", {{"sha256", kDigestA}}},
                                  {"no-digest", {{"size", 7}}}});
    const auto diff = compare_manifests(local, remote);
    // Added files follow the remote manifest's order, not the alphabet, and removed ones follow
    // the local manifest's.
    EXPECT_EQ(diff.added, (std::vector<std::string>{"new-b", "new-a"}));
    EXPECT_EQ(diff.changed, (std::vector<std::string>{"m-changed"}));
    EXPECT_EQ(diff.removed, (std::vector<std::string>{"gone-2", "gone-1"}));
    // new-b 10 + m-changed 20 + new-a without size 0; kept files cost nothing.
    EXPECT_EQ(diff.download_size, 30u);
}

// A missing digest is not a wildcard: it equals another missing one, as no-digest shows above, but
// never a real one. The file is therefore fetched again.
TEST_F(CompareManifests, DigestPresentOnOneSideOnlyIsAChange) {
    const auto diff =
        compare_manifests(manifest({{"f", {{"size", 1}}}}), manifest({{"f", {{"sha256", kDigestA}}}}));
    EXPECT_EQ(diff.changed, (std::vector<std::string>{"f"}));
}

// The starting point of an install without a known manifest version: each remote file is added,
// and the download is 3 + 4 = 7.
TEST_F(CompareManifests, EmptyLocalManifestMakesEverythingAdded) {
    const Json local = Json{{"version", "0.0.0"}, {"files", Json::object()}};
    const auto diff = compare_manifests(local, manifest({{"a", {{"sha256", kDigestA}, {"size", 3}}},
                                                         {"b", {{"sha256", kDigestB}, {"size", 4}}}}));
    EXPECT_EQ(diff.added, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(diff.download_size, 7u);
}

// A path must be relative, with forward slashes and no empty, "." or ".." part; "..." is an
// ordinary name. Quotes, percent, bang, dollar and backtick are refused since paths are written
// into the apply script. Control characters are refused too, including U+0085, encoded as c2 85,
// whereas other UTF-8 letters pass.
TEST_F(AcceptedManifestPath, Table) {
    const struct {
        // A std::string, not a char pointer, so the last case keeps its zero byte: the explicit
        // length 8 covers "nul", the zero and "byte". A pointer would end at "nul", a path that
        // would be accepted.
        std::string path;
        bool accepted;
    } cases[] = {
        {"vardant", true},
        {"lib/new file.bin", true},
        {"-starts-with-dash", true},
        {"data/\xc3\xa9t\xc3\xa9.txt", true},
        {"a/b/c.d", true},
        {"...", true},
        {"", false},
        {"../evil", false},
        {"a/../b", false},
        {"..", false},
        {"/abs", false},
        {"\\abs", false},
        {"C:/x", false},
        {"a\\b", false},
        {"a//b", false},
        {"a/./b", false},
        {"./a", false},
        {"a/", false},
        {"say\"hi\"", false},
        {"100%", false},
        {"bang!", false},
        {"$(touch x)", false},
        {"`touch x`", false},
        {"line\nfeed", false},
        {"tab\there", false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},
        {std::string("nul\0byte", 8), false},
    };
    for (const auto& c : cases) {
        // PrintToString escapes control characters, which keeps a failing path readable.
        EXPECT_EQ(is_accepted_manifest_path(c.path), c.accepted) << testing::PrintToString(c.path);
    }
}

// Entries are checked in order, so "ok" passes before "../evil" is named. A digest needs exactly
// 64 lower-case hex digits: 64 capitals fail, as do 63 small letters, a missing digest and an
// entry that is no object.
TEST_F(ManifestRefusal, NamesTheFirstBadEntry) {
    const struct {
        Json manifest;
        std::string reason;
    } cases[] = {
        {Json::array(), "it is not a JSON object"},
        {Json{{"version", "1"}}, "it has no \"files\" object"},
        {manifest({{"ok", {{"sha256", kDigestA}}}, {"../evil", {{"sha256", kDigestA}}}}),
         "path \"../evil\" is not accepted"},
        {manifest({{"f", {{"sha256", std::string(64, 'A')}}}}), "\"f\" has no valid sha256"},
        {manifest({{"f", {{"sha256", std::string(63, 'a')}}}}), "\"f\" has no valid sha256"},
        {manifest({{"f", {{"size", 1}}}}), "\"f\" has no valid sha256"},
        {manifest({{"f", "not an object"}}), "\"f\" has no valid sha256"},
    };
    for (const auto& c : cases) {
        // An empty optional means the manifest was accepted; value_or() turns that into a text, so
        // a wrongly accepted case fails with a clear message.
        EXPECT_EQ(updater::manifest_refusal(c.manifest).value_or("accepted"), c.reason) << c.manifest.dump();
    }
    // The accepted counterpart, with a space in the path.
    EXPECT_FALSE(updater::manifest_refusal(manifest({{"lib/a b", {{"sha256", kDigestA}}}})));
}

TEST_F(LoadManifest, MissingOrBrokenFileGivesNullAndAWarning) {
    log::init(true);
    test::TempDir dir;
    test::write_file(dir / "broken.json", "{\"version\": ");
    // Valid JSON, but not an object, so it must be refused like a broken file.
    test::write_file(dir / "list.json", "[1, 2]");
    for (const std::string name : {"missing.json", "broken.json", "list.json"}) {
        // Created before the load so it catches the warning, and anew in each round so the printed
        // lines belong to one file.
        test::LogCapture log;
        const auto path = dir / name;
        EXPECT_TRUE(updater::load_manifest(path).is_null()) << name;
        const auto line =
            log.find_containing("[Vardant.Updater] Failed to load manifest at " + path.string() + ": ");
        EXPECT_TRUE(line.has_value()) << name << ": " << testing::PrintToString(log.lines());
    }
    test::write_file(dir / "good.json", "{\"version\": \"2.0\", \"files\": {}}");
    EXPECT_EQ(updater::load_manifest(dir / "good.json"),
              (Json{{"version", "2.0"}, {"files", Json::object()}}));
}

// A manifest without a version reads as "0.0.0", so callers get a usable version string in either
// case.
TEST_F(LoadManifest, VersionDefaultsToZero) {
    EXPECT_EQ(updater::manifest_version(Json{{"files", Json::object()}}), "0.0.0");
    EXPECT_EQ(updater::manifest_version(Json{{"version", "1.2.3"}}), "1.2.3");
}

// The installed release carries a stored manifest; it must describe its files.
TEST_F(FixtureManifests, StoredInstallManifestMatchesItsFiles) {
    const auto install = test::updater_fixtures() / "install-1.0.0";
    const Json stored = updater::load_manifest(install / "manifest.json");
    // Compares the complete manifest, so editing, adding or dropping a fixture file without
    // updating manifest.json fails here.
    EXPECT_EQ(stored, fake::make_release_manifest(install));
    // Pins the release itself, which the comparison above leaves open: both sides could agree on
    // another version.
    EXPECT_EQ(stored["version"], "1.0.0");
}

}  // namespace
}  // namespace vardant
