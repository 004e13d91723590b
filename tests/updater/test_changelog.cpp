// The installed changelog and its merge with the service's.
#include <gtest/gtest.h>

#include "client/updater/changelog.h"
#include "client/updater/update_files.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using MergeChangelogs = test::HomeTest;
using BundledChangelog = test::HomeTest;

// get<std::string>() throws on a version that is not a string, so an entry such as 1.5 that
// slipped through a merge fails the calling test.
std::vector<std::string> versions(const Json& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry["version"].get<std::string>());
    return out;
}

TEST_F(MergeChangelogs, RemoteWinsNewestFirstInvalidDropped) {
    const Json installed = updater::load_bundled_changelog(test::updater_fixtures() / "package");
    const Json remote =
        Json::parse(updater::read_file_bytes(test::updater_fixtures() / "releases" / "changelog.json"));
    // "1.2" and "1.2.0" both survive, so entries count as the same by their version text, while
    // the order goes by the numbers: 10 is above 9 although "1.10.0" sorts before "1.9.0" as text.
    const Json merged = updater::merge_changelogs(installed, remote);
    // 1.10.0 before 1.9.0; 1.2 after 1.2.0; the beta reads as 0 and sorts last.
    EXPECT_EQ(versions(merged),
              (std::vector<std::string>{"1.10.0", "1.9.0", "1.2.0", "1.2", "1.1.0", "1.0.0", "1.1.0-beta"}));
    const auto same =
        std::find_if(merged.begin(), merged.end(), [](const Json& e) { return e["version"] == "1.1.0"; });
    EXPECT_EQ((*same)["changes"][0]["text"], "Remote notes of 1.1.0");
}

// The field n records the input position, which makes visible whether the sort is stable: beta
// (1), 0 (2) and rc (4) tie and must come out as 1, 2, 4.
TEST_F(MergeChangelogs, EqualKeysKeepTheirOrder) {
    const Json remote = Json::array({{{"version", "beta"}, {"n", 1}},
                                     {{"version", "0"}, {"n", 2}},
                                     {{"version", "0.0"}, {"n", 3}},
                                     {{"version", "rc"}, {"n", 4}}});
    const Json merged = updater::merge_changelogs(Json::array(), remote);
    std::vector<int> order;
    for (const auto& entry : merged) order.push_back(entry["n"].get<int>());
    // "0.0" is newer than [0] by being longer; the rest all read as [0].
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 4}));
}

// An argument that is not a list counts as an empty one. Within a list, null, a bare number, an
// empty version and a numeric version are dropped.
TEST_F(MergeChangelogs, NonListsAndOddEntriesNeverFail) {
    EXPECT_EQ(updater::merge_changelogs(Json::object(), "text"), Json::array());
    // The long version has a first part too big for a 64-bit integer. It must neither throw nor
    // wrap, and still sorts above "2".
    const Json odd = Json::array({nullptr, 3, Json{{"version", ""}}, Json{{"version", 1.5}},
                                  Json{{"version", "99999999999999999999999.1"}}, Json{{"version", "2"}}});
    EXPECT_EQ(versions(updater::merge_changelogs(odd, Json::array())),
              (std::vector<std::string>{"99999999999999999999999.1", "2"}));
}

TEST_F(BundledChangelog, MissingOrBrokenGivesEmptyList) {
    test::TempDir dir;
    // Here even the data folder is absent; the next two calls cover truncated JSON and valid JSON
    // that is an object instead of a list.
    EXPECT_EQ(updater::load_bundled_changelog(dir.path()), Json::array());
    std::filesystem::create_directories(dir / "data");
    test::write_file(dir / "data" / "changelog.json", "[{\"version\": ");
    EXPECT_EQ(updater::load_bundled_changelog(dir.path()), Json::array());
    test::write_file(dir / "data" / "changelog.json", "{\"version\": \"1\"}");
    EXPECT_EQ(updater::load_bundled_changelog(dir.path()), Json::array());
    // The counterpart: a sound file does yield entries, so the empty results above come from the
    // bad input.
    EXPECT_EQ(updater::load_bundled_changelog(test::updater_fixtures() / "package").size(), 2u);
}

}  // namespace
}  // namespace vardant
