#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

constexpr Event<int> skill_gain{"skill_gain"};

// Runs `body(i)` on `count` threads at once and joins them.
template <class Body>
void run_threads(const char* name, int count, Body body) {
    std::vector<ThreadHandle> threads;
    for (int i = 0; i < count; ++i) threads.push_back(start_thread(name, [&body, i] { body(i); }));
    for (auto& thread : threads) thread.join();
}

// A component that subscribes in its constructor and unsubscribes in its
// destructor, as the program's components do. Its callback reads plain
// members, so a call after destruction is a use after free that the
// sanitizer reports, and a wrong marker is counted.
class Component {
public:
    Component(EventBus& bus, std::atomic<int>& bad_calls)
        : bad_calls_(bad_calls), subscription_(bus, skill_gain, [this](int) { on_gain(); }) {}
    ~Component() {
        subscription_.reset();
        marker_ = 0;
    }

private:
    void on_gain() {
        // The yield widens the window in which a destructor could run.
        if (marker_ != 42) bad_calls_.fetch_add(1);
        std::this_thread::yield();
        if (marker_ != 42) bad_calls_.fetch_add(1);
    }

    std::atomic<int>& bad_calls_;
    int marker_ = 42;
    Subscription subscription_;
};

TEST(EventBusStress, SubscriberDestroyedWhileOthersPublish) {
    test::ScopedHome home;
    EventBus bus;
    std::atomic<int> bad_calls{0};
    std::atomic<int> steady_calls{0};
    std::atomic<bool> stop{false};
    bus.subscribe(skill_gain, [&](int) { steady_calls.fetch_add(1); });

    auto churn = start_thread("bus-churn", [&] {
        for (int i = 0; i < 400; ++i) {
            auto component = std::make_unique<Component>(bus, bad_calls);
            bus.publish(skill_gain, i);
        }
        stop = true;
    });
    run_threads("bus-publisher", 3, [&](int) {
        while (!stop) bus.publish(skill_gain, 1);
    });
    churn.join();

    EXPECT_EQ(bad_calls.load(), 0);
    EXPECT_GE(steady_calls.load(), 400);
    EXPECT_EQ(bus.subscriber_count(skill_gain), 1u);
}

TEST(EventBusStress, ConcurrentSubscribeUnsubscribeAndPublish) {
    test::ScopedHome home;
    EventBus bus;
    const std::vector<Event<int>> events = {Event<int>("skill_gain"), Event<int>("loot_group"),
                                            Event<int>("global"), Event<int>("enhancer_broken")};
    std::atomic<long> calls_after_unsubscribe{0};

    run_threads("bus-user", 4, [&](int index) {
        const Event<int>& own = events[static_cast<size_t>(index)];
        for (int round = 0; round < 200; ++round) {
            auto unsubscribed = std::make_shared<std::atomic<bool>>(false);
            const auto token = bus.subscribe(own, [&, unsubscribed](int) {
                std::this_thread::yield();
                // Still running once unsubscribe has returned: the barrier failed.
                if (*unsubscribed) calls_after_unsubscribe.fetch_add(1);
            });
            for (const auto& event : events) bus.publish(event, round);
            bus.unsubscribe(own, token);
            unsubscribed->store(true);
        }
    });

    EXPECT_EQ(calls_after_unsubscribe.load(), 0);
    for (const auto& event : events) EXPECT_EQ(bus.subscriber_count(event), 0u) << event.name;
}

}  // namespace
}  // namespace vardant
