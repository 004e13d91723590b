/*
 * Checks that each event name in the list occurs once and consists of lower-case letters and
 * underscores, and that there are 58 of them.
 */
#include "client/core/constants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vardant {
namespace {

TEST(Constants, EventNamesAreUniqueLowerCaseWords) {
    std::set<std::string_view> seen;
    for (std::string_view name : ALL_EVENT_NAMES) {
        EXPECT_TRUE(seen.insert(name).second) << name;
        for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << name;
    }
    EXPECT_EQ(seen.size(), 58u);
}

}  // namespace
}  // namespace vardant
