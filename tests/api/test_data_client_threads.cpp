// Many threads on one data client while the cache is cleared, the service
// fails now and then, and the client is closed under them.
#include <gtest/gtest.h>

#include <atomic>

#include "client/api/data_client.h"
#include "client/core/thread.h"
#include "tests/api/api_test_support.h"
#include "tests/support/temp_dir.h"

using namespace vardant::api;

namespace vardant {
namespace {

using fake::Fault;

class DataClientThreadsTest : public test::FakeServiceTest {};

// Eight getter threads compete with one that clears the cache and one that queues faults. The
// threads use the locals by reference, so all of them are joined before the test returns.
TEST_F(DataClientThreadsTest, ConcurrentGettersInvalidationFailuresAndClose) {
    test::TempDir dir;
    DataClientOptions options;
    options.cache_dir = dir.path() / "cache";
    options.fetch_timeout = std::chrono::seconds(2);
    options.search_timeout = std::chrono::seconds(2);
    auto client = std::make_shared<DataClient>(config_, options);

    std::atomic<bool> running{true};
    std::atomic<int> answers{0};
    std::atomic<int> invalid{0};
    std::vector<ThreadHandle> threads;
    for (int t = 0; t < 8; ++t) {
        threads.push_back(start_thread("getter-" + std::to_string(t), [&, t] {
            for (int i = 0; running.load(); ++i) {
                SharedJson value;
                // Adding t staggers the threads: on the first round threads 0 to 7 take cases 0,
                // 1, 2, 3, 0, 1, 2, 3, so two start on each getter.
                switch ((i + t) % 4) {
                    case 0:
                        value = client->get_weapons();
                        break;
                    case 1:
                        value = client->get_skills();
                        break;
                    case 2:
                        value = client->get_locations_for_planet("Calypso");
                        break;
                    default:
                        value = client->get_acquisition("Opalo Rifle");
                        break;
                }
                // Even after a failure or a close, a getter must answer with a list or an object,
                // never null.
                if (value == nullptr || !(value->is_array() || value->is_object())) ++invalid;
                ++answers;
            }
        }));
    }
    threads.push_back(start_thread("invalidator", [&] {
        while (running.load()) {
            // Constant clearing forces new requests. With a warm cache the four answers would stay
            // fresh and the count would stall far below 400.
            client->invalidate_cache();
            client->invalidate_cache("/skills");
        }
    }));
    threads.push_back(start_thread("faults", [&] {
        for (int i = 0; running.load(); ++i) {
            fake_.add_fault(i % 2 == 0
                                ? Fault::reply("GET", "/pub/*", 503, {{"error", "busy"}}, 3)
                                : Fault::dropped("GET", "/pub/*", Fault::Drop::after_body_bytes, 5, 2));
            // The pause lets good answers through between faults. Its 50 ms limit matters after
            // the close, when no more requests arrive and the loop must still see running change.
            fake_.wait_for_requests(fake_.requests().size() + 20, std::chrono::milliseconds(50));
        }
    }));

    ASSERT_TRUE(fake_.wait_for_requests(400, std::chrono::seconds(60)));
    // Closing comes before the stop flag, so the getters also run against a closed client.
    client->close();
    running = false;
    for (auto& thread : threads) ASSERT_TRUE(thread.join_for(std::chrono::seconds(30)));
    EXPECT_GT(answers.load(), 400);
    EXPECT_EQ(invalid.load(), 0);
}

}  // namespace
}  // namespace vardant
