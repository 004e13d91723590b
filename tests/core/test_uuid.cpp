/*
 * Draws 200 ids from random_uuid and holds each to the lowercase, hyphenated 36-character form,
 * while a set collects them so that a repeated id shows up as a smaller final count.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/core/uuid.h"

namespace vardant {
namespace {

TEST(RandomUuid, IsCanonicalVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = random_uuid();
        // The assertion stops the test on a wrong length, since the fixed indexes below need 36
        // characters.
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-') << id;
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vardant
