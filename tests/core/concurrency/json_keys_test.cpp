// JSON read and copied on several threads at once: the keys they share are
// kept once for the whole process.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/json.h"

namespace vardant {
namespace {

TEST(JsonKeysThreads, ThreadsReadingTheSameKeysShareOneText) {
    constexpr int kThreads = 4;
    // Sized before the threads start and never resized; each thread writes only its own slot, so
    // no lock is needed.
    std::vector<std::optional<Json>> read(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&read, t] {
            std::string text = "[";
            for (int row = 0; row < 500; ++row) {
                // Row 51 of thread 2 is {"Id":51,"Shared Key Number 1":true,"Own 2":2}: the middle
                // key is common to all threads, the last one belongs to a single thread.
                text += (row ? "," : "") + std::string(R"({"Id":)") + std::to_string(row) +
                        R"(,"Shared Key Number )" + std::to_string(row % 50) + R"(":true,"Own )" +
                        std::to_string(t) + R"(":)" + std::to_string(t) + "}";
            }
            text += "]";
            std::optional<Json> list = read_json(text);
            if (list) {
                Json copy = *list;
                // Changes the copy and then drops the original, so shared keys must outlive the
                // value they were read with. 499 rows remain and row 0 is now the one with Id 1.
                copy.erase(0);
                list = std::move(copy);
            }
            read[t] = std::move(list);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(read[t].has_value());
        ASSERT_EQ(read[t]->size(), 499u);
        const Json& row = (*read[t])[0];
        EXPECT_EQ(row.at("Id"), 1);
        EXPECT_EQ(row.at("Own " + std::to_string(t)), t);
        const auto& members = row.get_ref<const Json::object_t&>();
        const auto& first_members = (*read[0])[0].get_ref<const Json::object_t&>();
        // Compares addresses, since equal contents would not prove a single stored text. This
        // relies on members keeping their order in the text, which makes the second one "Shared
        // Key Number 1".
        EXPECT_EQ(&std::next(members.begin())->first.str(), &std::next(first_members.begin())->first.str())
            << "thread " << t;
    }
}

}  // namespace
}  // namespace vardant
