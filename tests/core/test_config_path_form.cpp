// The normal form of the settings file's paths.
#include <gtest/gtest.h>

#include <string>

#include "client/core/path_form.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

// Pure functions, but every test runs with its own HOME.
class PathForm : public ::testing::Test {
    test::ScopedHome home_;
};

// The tilde counts only as the whole first part of the path, so "~other/x" and "a/~/x" come back
// as given. A separator at the end of the home is not doubled: "~/x" gives "/home/me/x" with home
// "/home/me/" and "/x" with home "/". Without a home the path keeps its tilde.
TEST_F(PathForm, ExpandsHomeOnlyAsAWholeFirstPart) {
    const struct {
        const char* path;
        const char* home;
        const char* expected;
    } cases[] = {
        {"~", "/home/me", "/home/me"},
        {"~/x/y", "/home/me", "/home/me/x/y"},
        {"~/x", "/home/me/", "/home/me/x"},
        {"~/x", "/", "/x"},
        {"~", "/", "/"},
        {"~other/x", "/home/me", "~other/x"},
        {"a/~/x", "/home/me", "a/~/x"},
        {"~/x", "", "~/x"},
        {"", "/home/me", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand_home(c.path, c.home), c.expected) << c.path << " with home " << c.home;
    }
}

// A ".." cancels the part before it but stays where a relative path has none left: "../a/../../b"
// becomes "../../b". At the root it is dropped. Exactly two leading slashes are kept, three become
// one.
TEST_F(PathForm, NormalisesLikeThePlatform) {
    const std::pair<const char*, const char*> cases[] = {
        {"./data/vardant_client.db", "data/vardant_client.db"},
        {"a/b/", "a/b"},
        {"a//b///c", "a/b/c"},
        {"a/./b/.", "a/b"},
        {"a/x/../b", "a/b"},
        {"a/..", "."},
        {".", "."},
        {"./", "."},
        {"../a/../../b", "../../b"},
        {"/../a", "/a"},
        {"/a/b/../../..", "/"},
        {"///a//", "/a"},
        {"//a/b", "//a/b"},
        {"/", "/"},
        {"C:\\Users\\me", "C:\\Users\\me"},
        {"/tmp/Caf\u00e9/chat.log", "/tmp/Caf\u00e9/chat.log"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(normalise_path(path), expected) << path;
}

}  // namespace
}  // namespace vardant
