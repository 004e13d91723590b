/*
 * Exercises an event bus whose subscribers and publishers meet through typed descriptors. The
 * descriptor's name selects the subscribers; its payload type is checked by the compiler and once
 * more by the bus at delivery. A publish runs the callbacks before it returns, so the tests let
 * callbacks write to local variables and compare these afterwards. Subscribers are removed by
 * token, by object and method, or by the end of a Subscription, also while a publish is running.
 * One test uses two further threads to show that unsubscribing waits for a call in progress.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

struct SkillGain {
    std::string skill;
    double amount = 0;
};
struct LootGroup {
    double total = 0;
};

// The type argument decides what may be published and which callbacks fit, while the bus finds
// subscribers by the string. Two descriptors with the same string therefore reach the same
// subscribers, whatever their types.
constexpr Event<SkillGain> skill_gain{"skill_gain"};
constexpr Event<LootGroup> loot_group{"loot_group"};
constexpr Event<void> page_changed{"ocr_page_changed"};
constexpr Event<void> outer_event{"outer"};
constexpr Event<void> inner_event{"inner"};

// Both methods have the same signature, so nothing but the method itself distinguishes two
// subscriptions of one listener.
struct Listener {
    std::vector<std::string> seen;
    void on_gain(const SkillGain& gain) { seen.push_back(gain.skill); }
    void on_other(const SkillGain&) { seen.push_back("other"); }
};

// A payload or a callback of another type than the descriptor's does not compile.
template <class Descriptor, class Payload>
concept Publishable = requires(EventBus& bus, const Descriptor& event, const Payload& payload) {
    bus.publish(event, payload);
};
template <class Descriptor, class Callback>
concept Subscribable = requires(EventBus& bus, const Descriptor& event, Callback callback) {
    bus.subscribe(event, callback);
};
static_assert(Publishable<Event<SkillGain>, SkillGain>);
static_assert(!Publishable<Event<SkillGain>, LootGroup>);
// Types that would convert implicitly are refused as well: a const char* is no std::string payload
// and an int is no double. The payload must have the descriptor's own type.
static_assert(!Publishable<Event<std::string>, const char*>);
static_assert(!Publishable<Event<double>, int>);
static_assert(!Publishable<Event<void>, SkillGain>);
static_assert(Subscribable<Event<SkillGain>, std::function<void(const SkillGain&)>>);
static_assert(!Subscribable<Event<SkillGain>, std::function<void(const LootGroup&)>>);
static_assert(!Subscribable<Event<SkillGain>, std::function<void()>>);
static_assert(!Subscribable<Event<void>, std::function<void(const SkillGain&)>>);
// The constructor has to refuse the callback in its declaration. is_constructible_v does not look
// into the body, so a check placed there would leave this true and only fail later, on use.
static_assert(!std::is_constructible_v<Subscription, EventBus&, const Event<SkillGain>&,
                                       std::function<void(const LootGroup&)>>);

class EventBusTest : public ::testing::Test {
protected:
    // Logging is set up once per process; every test here runs it verbose.
    void SetUp() override { log::init(true); }
    // Members are built before SetUp runs, so HOME is already the test's own when logging starts.
    test::ScopedHome home_;
    EventBus bus_;
};

TEST_F(EventBusTest, DeliversPayloadInSubscriptionOrder) {
    std::vector<std::string> calls;
    bus_.subscribe(skill_gain, [&](const SkillGain& gain) { calls.push_back("a:" + gain.skill); });
    bus_.subscribe(skill_gain, [&](const SkillGain& gain) { calls.push_back("b:" + gain.skill); });
    bus_.subscribe(loot_group, [&](const LootGroup&) { calls.push_back("loot"); });
    bus_.publish(skill_gain, SkillGain{"Rifle", 0.5});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Rifle", "b:Rifle"}));
}

TEST_F(EventBusTest, AnEventWithoutPayloadCallsCallbacksWithoutArguments) {
    struct Page {
        int turns = 0;
        void on_turn() { ++turns; }
    } page;
    int calls = 0;
    bus_.subscribe(page_changed, [&] { ++calls; });
    bus_.subscribe(page_changed, &page, &Page::on_turn);
    // Subscribing the same method of the same object again adds nothing, so one publish turns the
    // page once. The lambda is a separate subscriber and goes on counting after the method is
    // removed.
    bus_.subscribe(page_changed, &page, &Page::on_turn);
    bus_.publish(page_changed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page.turns, 1);
    bus_.unsubscribe(page_changed, &page, &Page::on_turn);
    bus_.publish(page_changed);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(page.turns, 1);
}

TEST_F(EventBusTest, PublishingUnknownNameDoesNothing) {
    constexpr Event<int> nobody{"nobody_listens"};
    EXPECT_NO_THROW(bus_.publish(nobody, 1));
    EXPECT_EQ(bus_.subscriber_count(nobody), 0u);
}

// Two descriptors of one name with different record types: the compiler sees
// neither mistake, the bus keeps every subscriber of the other type out.
TEST_F(EventBusTest, APayloadOfAnotherTypeIsLoggedAndSkipsOnlyThoseSubscribers) {
    constexpr Event<LootGroup> wrong_record{"skill_gain"};
    constexpr Event<void> without_payload{"skill_gain"};
    test::LogCapture capture;
    std::vector<std::string> calls;
    // The mismatched subscribers stand before and after the matching one, which shows that a
    // mismatch skips one subscriber and does not end the delivery. Each of the two adds a log
    // line, hence two equal lines.
    bus_.subscribe(wrong_record, [&](const LootGroup&) { calls.push_back("loot"); });
    bus_.subscribe(skill_gain, [&](const SkillGain& gain) { calls.push_back(gain.skill); });
    bus_.subscribe(without_payload, [&] { calls.push_back("none"); });
    EXPECT_NO_THROW(bus_.publish(skill_gain, SkillGain{"Rifle", 1}));
    EXPECT_EQ(calls, std::vector<std::string>{"Rifle"});
    EXPECT_EQ(
        capture.lines(),
        std::vector<std::string>(2, "[Vardant.EventBus] Event skill_gain carries a payload of another type"));
}

TEST_F(EventBusTest, MethodOfOneObjectCountsOnce) {
    Listener first;
    Listener second;
    bus_.subscribe(skill_gain, &first, &Listener::on_gain);
    bus_.subscribe(skill_gain, &first, &Listener::on_gain);
    bus_.subscribe(skill_gain, &first, &Listener::on_other);
    bus_.subscribe(skill_gain, &second, &Listener::on_gain);
    // Four calls leave three subscribers: the repeated first.on_gain is dropped, while another
    // method or another object counts as new.
    EXPECT_EQ(bus_.subscriber_count(skill_gain), 3u);

    bus_.publish(skill_gain, SkillGain{"Rifle", 1});
    EXPECT_EQ(first.seen, (std::vector<std::string>{"Rifle", "other"}));
    EXPECT_EQ(second.seen, std::vector<std::string>{"Rifle"});

    // One unsubscribe is enough although the method was subscribed twice, since repeats are not
    // counted. "Laser" then reaches first only through on_other.
    bus_.unsubscribe(skill_gain, &first, &Listener::on_gain);
    bus_.publish(skill_gain, SkillGain{"Laser", 1});
    EXPECT_EQ(first.seen, (std::vector<std::string>{"Rifle", "other", "other"}));
    EXPECT_EQ(second.seen, (std::vector<std::string>{"Rifle", "Laser"}));
}

TEST_F(EventBusTest, EqualFunctionObjectsAreSeparateSubscriptions) {
    int calls = 0;
    const auto count = [&](const SkillGain&) { ++calls; };
    // Function objects have no identity the bus could compare, so each subscribe yields a token of
    // its own. Removing the first leaves the second: two calls, then one more, makes three.
    const auto first = bus_.subscribe(skill_gain, count);
    const auto second = bus_.subscribe(skill_gain, count);
    EXPECT_NE(first, second);
    bus_.publish(skill_gain, SkillGain{});
    EXPECT_EQ(calls, 2);
    bus_.unsubscribe(skill_gain, first);
    bus_.publish(skill_gain, SkillGain{});
    EXPECT_EQ(calls, 3);
}

TEST_F(EventBusTest, UnsubscribingWhatIsNotThereIsIgnored) {
    Listener listener;
    const auto token = bus_.subscribe(skill_gain, [](const SkillGain&) {});
    EXPECT_NO_THROW(bus_.unsubscribe(skill_gain, EventBus::Token{}));
    // A token is good only together with its own event. Used with another one it removes nothing,
    // and the count below is still 1.
    EXPECT_NO_THROW(bus_.unsubscribe(loot_group, token));
    EXPECT_NO_THROW(bus_.unsubscribe(skill_gain, &listener, &Listener::on_gain));
    EXPECT_EQ(bus_.subscriber_count(skill_gain), 1u);
    bus_.unsubscribe(skill_gain, token);
    EXPECT_NO_THROW(bus_.unsubscribe(skill_gain, token));
    EXPECT_EQ(bus_.subscriber_count(skill_gain), 0u);
}

TEST_F(EventBusTest, EmptyCallbackIsRejected) {
    // An empty std::function, a null function pointer and an empty callback given to Subscription
    // are all refused when subscribing, not at the first publish. The counts below show that
    // nothing stays in the list after the exception.
    EXPECT_THROW(bus_.subscribe(skill_gain, std::function<void(const SkillGain&)>{}), std::invalid_argument);
    void (*no_function)(const SkillGain&) = nullptr;
    EXPECT_THROW(bus_.subscribe(skill_gain, no_function), std::invalid_argument);
    EXPECT_THROW(Subscription(bus_, page_changed, std::function<void()>{}), std::invalid_argument);
    EXPECT_EQ(bus_.subscriber_count(skill_gain), 0u);
    EXPECT_EQ(bus_.subscriber_count(page_changed), 0u);
}

TEST_F(EventBusTest, ThrowingCallbackIsLoggedAndTheNextStillRuns) {
    struct Case {
        std::function<void()> fail;
        std::string line;
    };
    // The second case throws an int, which is no std::exception and has no what(), so the log can
    // only say "unknown error".
    const Case cases[] = {
        {[] { throw std::runtime_error("boom"); },
         "[Vardant.EventBus] Error in callback for 'skill_gain': boom"},
        {[] { throw 42; }, "[Vardant.EventBus] Error in callback for 'skill_gain': unknown error"},
    };
    for (const auto& c : cases) {
        // Each case needs a new bus. On a shared one the failing callback of the first case would
        // still be subscribed, add its own line and refer to variables that no longer exist.
        EventBus bus;
        test::LogCapture capture;
        std::string received;
        bus.subscribe(skill_gain, [&](const SkillGain&) { c.fail(); });
        bus.subscribe(skill_gain, [&](const SkillGain& gain) { received = gain.skill; });
        EXPECT_NO_THROW(bus.publish(skill_gain, SkillGain{"Rifle", 1}));
        EXPECT_EQ(received, "Rifle");
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(EventBusTest, CallbackUnsubscribingItselfIsCalledOnceAndNeverAgain) {
    int self_calls = 0;
    int other_calls = 0;
    // The callback needs its own token, which exists only once subscribe has returned. It is
    // therefore declared first and captured by reference; a capture by value would hold the
    // default token and remove nothing.
    EventBus::Token self;
    self = bus_.subscribe(skill_gain, [&](const SkillGain&) {
        ++self_calls;
        bus_.unsubscribe(skill_gain, self);
    });
    bus_.subscribe(skill_gain, [&](const SkillGain&) { ++other_calls; });
    bus_.publish(skill_gain, SkillGain{});
    bus_.publish(skill_gain, SkillGain{});
    EXPECT_EQ(self_calls, 1);
    EXPECT_EQ(other_calls, 2);
}

// A subscriber removed during a publish is not called by it any more: its
// owner may already be gone.
TEST_F(EventBusTest, CallbackRemovedDuringPublishIsSkipped) {
    std::vector<std::string> calls;
    EventBus::Token later;
    bus_.subscribe(skill_gain, [&](const SkillGain&) {
        calls.push_back("first");
        bus_.unsubscribe(skill_gain, later);
        // A callback added during a publish is not called by that publish either, so "added" is
        // missing from the result just as "later" is.
        bus_.subscribe(skill_gain, [&](const SkillGain&) { calls.push_back("added"); });
    });
    later = bus_.subscribe(skill_gain, [&](const SkillGain&) { calls.push_back("later"); });
    bus_.publish(skill_gain, SkillGain{});
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(EventBusTest, CallbacksMayPublishAndUnsubscribeInNestedPublishes) {
    std::vector<std::string> calls;
    EventBus::Token outer;
    outer = bus_.subscribe(outer_event, [&] {
        calls.push_back("outer");
        bus_.publish(inner_event);
    });
    bus_.subscribe(inner_event, [&] {
        calls.push_back("inner");
        // The outer callback is running on this very thread: no waiting for it.
        bus_.unsubscribe(outer_event, outer);
    });
    // The first publish runs the outer callback, which publishes the inner event, whose callback
    // removes the outer one while it is still running. The second publish finds no outer
    // subscriber, so the inner event is not published again and the list stays at two entries.
    bus_.publish(outer_event);
    bus_.publish(outer_event);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(EventBusTest, UnsubscribeWaitsForCallsOnOtherThreads) {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    const auto token = bus_.subscribe(skill_gain, [&](const SkillGain&) {
        entered = true;
        // Blocks for as long as the flag is false and so holds the publishing thread inside the
        // callback. The finished flag can be set only after the test lets go.
        release.wait(false);
        finished = true;
    });
    auto publisher = start_thread("bus-publisher", [&] { bus_.publish(skill_gain, SkillGain{}); });
    ASSERT_TRUE(test::wait_until([&] { return entered.load(); }));

    // Keeps what the unsubscribing thread saw at the moment unsubscribe returned. Reading finished
    // after both joins would prove nothing, because it is true by then even if unsubscribe had not
    // waited.
    std::atomic<bool> finished_when_returned{false};
    auto unsubscriber = start_thread("bus-unsubscriber", [&] {
        bus_.unsubscribe(skill_gain, token);
        finished_when_returned = finished.load();
    });
    // Once the list no longer holds it, unsubscribe is at its barrier.
    ASSERT_TRUE(test::wait_until([&] { return bus_.subscriber_count(skill_gain) == 0; }));
    // The value has to change before the notification: a waiter that wakes up compares it again
    // and would go back to sleep if it were still false.
    release = true;
    release.notify_all();
    publisher.join();
    unsubscriber.join();
    EXPECT_TRUE(finished_when_returned);
}

TEST_F(EventBusTest, SubscriptionUnsubscribesWhenDestroyed) {
    int calls = 0;
    {
        Subscription outer;
        {
            Subscription inner(bus_, skill_gain, [&](const SkillGain&) { ++calls; });
            // The move hands the subscription to the longer-lived object. The emptied one is
            // destroyed at the end of the inner block and must not unsubscribe, which the count of
            // 1 below confirms.
            outer = std::move(inner);
        }
        bus_.publish(skill_gain, SkillGain{});
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(bus_.subscriber_count(skill_gain), 1u);
    }
    bus_.publish(skill_gain, SkillGain{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus_.subscriber_count(skill_gain), 0u);

    Subscription reset_early(bus_, skill_gain, [&](const SkillGain&) { ++calls; });
    // Ends the subscription before the object itself goes, so the publish after it leaves the
    // count of calls at 1.
    reset_early.reset();
    bus_.publish(skill_gain, SkillGain{});
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vardant
