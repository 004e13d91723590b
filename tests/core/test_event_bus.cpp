#include <gtest/gtest.h>

#include <any>
#include <atomic>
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

struct Listener {
    std::vector<std::string> seen;
    void on_gain(const std::any& payload) { seen.push_back(std::any_cast<const SkillGain&>(payload).skill); }
    void on_other(const std::any&) { seen.push_back("other"); }
};

class EventBusTest : public ::testing::Test {
protected:
    // Logging is set up once per process; every test here runs it verbose.
    void SetUp() override { log::init(true); }
    test::ScopedHome home_;
    EventBus bus_;
};

TEST_F(EventBusTest, DeliversPayloadInSubscriptionOrder) {
    std::vector<std::string> calls;
    bus_.subscribe("skill_gain",
                   [&](const std::any& p) { calls.push_back("a:" + std::any_cast<SkillGain>(p).skill); });
    bus_.subscribe("skill_gain",
                   [&](const std::any& p) { calls.push_back("b:" + std::any_cast<SkillGain>(p).skill); });
    bus_.subscribe("loot_group", [&](const std::any&) { calls.push_back("loot"); });
    bus_.publish("skill_gain", SkillGain{"Rifle", 0.5});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Rifle", "b:Rifle"}));
}

TEST_F(EventBusTest, PublishWithoutPayloadDeliversEmptyAny) {
    bool had_value = true;
    bus_.subscribe("ocr_page_changed", [&](const std::any& p) { had_value = p.has_value(); });
    bus_.publish("ocr_page_changed");
    EXPECT_FALSE(had_value);
}

TEST_F(EventBusTest, PublishingUnknownNameDoesNothing) {
    EXPECT_NO_THROW(bus_.publish("nobody_listens", 1));
    EXPECT_EQ(bus_.subscriber_count("nobody_listens"), 0u);
}

TEST_F(EventBusTest, MethodOfOneObjectCountsOnce) {
    Listener first;
    Listener second;
    bus_.subscribe("skill_gain", &first, &Listener::on_gain);
    bus_.subscribe("skill_gain", &first, &Listener::on_gain);
    bus_.subscribe("skill_gain", &first, &Listener::on_other);
    bus_.subscribe("skill_gain", &second, &Listener::on_gain);
    EXPECT_EQ(bus_.subscriber_count("skill_gain"), 3u);

    bus_.publish("skill_gain", SkillGain{"Rifle", 1});
    EXPECT_EQ(first.seen, (std::vector<std::string>{"Rifle", "other"}));
    EXPECT_EQ(second.seen, std::vector<std::string>{"Rifle"});

    bus_.unsubscribe("skill_gain", &first, &Listener::on_gain);
    bus_.publish("skill_gain", SkillGain{"Laser", 1});
    EXPECT_EQ(first.seen, (std::vector<std::string>{"Rifle", "other", "other"}));
    EXPECT_EQ(second.seen, (std::vector<std::string>{"Rifle", "Laser"}));
}

TEST_F(EventBusTest, EqualFunctionObjectsAreSeparateSubscriptions) {
    int calls = 0;
    const auto count = [&](const std::any&) { ++calls; };
    const auto first = bus_.subscribe("skill_gain", count);
    const auto second = bus_.subscribe("skill_gain", count);
    EXPECT_NE(first, second);
    bus_.publish("skill_gain");
    EXPECT_EQ(calls, 2);
    bus_.unsubscribe("skill_gain", first);
    bus_.publish("skill_gain");
    EXPECT_EQ(calls, 3);
}

TEST_F(EventBusTest, UnsubscribingWhatIsNotThereIsIgnored) {
    Listener listener;
    const auto token = bus_.subscribe("skill_gain", [](const std::any&) {});
    EXPECT_NO_THROW(bus_.unsubscribe("skill_gain", EventBus::Token{}));
    EXPECT_NO_THROW(bus_.unsubscribe("other_name", token));
    EXPECT_NO_THROW(bus_.unsubscribe("skill_gain", &listener, &Listener::on_gain));
    EXPECT_EQ(bus_.subscriber_count("skill_gain"), 1u);
    bus_.unsubscribe("skill_gain", token);
    EXPECT_NO_THROW(bus_.unsubscribe("skill_gain", token));
    EXPECT_EQ(bus_.subscriber_count("skill_gain"), 0u);
}

TEST_F(EventBusTest, EmptyCallbackIsRejected) {
    EXPECT_THROW(bus_.subscribe("skill_gain", EventBus::Callback{}), std::invalid_argument);
    EXPECT_EQ(bus_.subscriber_count("skill_gain"), 0u);
}

TEST_F(EventBusTest, ThrowingCallbackIsLoggedAndTheNextStillRuns) {
    struct Case {
        std::function<void()> fail;
        std::string line;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("boom"); },
         "[Vardant.EventBus] Error in callback for 'skill_gain': boom"},
        {[] { throw 42; }, "[Vardant.EventBus] Error in callback for 'skill_gain': unknown error"},
    };
    for (const auto& c : cases) {
        EventBus bus;
        test::LogCapture capture;
        std::string received;
        bus.subscribe("skill_gain", [&](const std::any&) { c.fail(); });
        bus.subscribe("skill_gain", [&](const std::any& p) { received = std::any_cast<SkillGain>(p).skill; });
        EXPECT_NO_THROW(bus.publish("skill_gain", SkillGain{"Rifle", 1}));
        EXPECT_EQ(received, "Rifle");
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(EventBusTest, CallbackUnsubscribingItselfIsCalledOnceAndNeverAgain) {
    int self_calls = 0;
    int other_calls = 0;
    EventBus::Token self;
    self = bus_.subscribe("skill_gain", [&](const std::any&) {
        ++self_calls;
        bus_.unsubscribe("skill_gain", self);
    });
    bus_.subscribe("skill_gain", [&](const std::any&) { ++other_calls; });
    bus_.publish("skill_gain");
    bus_.publish("skill_gain");
    EXPECT_EQ(self_calls, 1);
    EXPECT_EQ(other_calls, 2);
}

// A subscriber removed during a publish is not called by it any more: its
// owner may already be gone.
TEST_F(EventBusTest, CallbackRemovedDuringPublishIsSkipped) {
    std::vector<std::string> calls;
    EventBus::Token later;
    bus_.subscribe("skill_gain", [&](const std::any&) {
        calls.push_back("first");
        bus_.unsubscribe("skill_gain", later);
        bus_.subscribe("skill_gain", [&](const std::any&) { calls.push_back("added"); });
    });
    later = bus_.subscribe("skill_gain", [&](const std::any&) { calls.push_back("later"); });
    bus_.publish("skill_gain");
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(EventBusTest, CallbacksMayPublishAndUnsubscribeInNestedPublishes) {
    std::vector<std::string> calls;
    EventBus::Token outer;
    outer = bus_.subscribe("outer", [&](const std::any&) {
        calls.push_back("outer");
        bus_.publish("inner");
    });
    bus_.subscribe("inner", [&](const std::any&) {
        calls.push_back("inner");
        // The outer callback is running on this very thread: no waiting for it.
        bus_.unsubscribe("outer", outer);
    });
    bus_.publish("outer");
    bus_.publish("outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(EventBusTest, UnsubscribeWaitsForCallsOnOtherThreads) {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    const auto token = bus_.subscribe("skill_gain", [&](const std::any&) {
        entered = true;
        release.wait(false);
        finished = true;
    });
    auto publisher = start_thread("bus-publisher", [&] { bus_.publish("skill_gain"); });
    ASSERT_TRUE(test::wait_until([&] { return entered.load(); }));

    std::atomic<bool> finished_when_returned{false};
    auto unsubscriber = start_thread("bus-unsubscriber", [&] {
        bus_.unsubscribe("skill_gain", token);
        finished_when_returned = finished.load();
    });
    // Once the list no longer holds it, unsubscribe is at its barrier.
    ASSERT_TRUE(test::wait_until([&] { return bus_.subscriber_count("skill_gain") == 0; }));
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
            Subscription inner(bus_, "skill_gain", [&](const std::any&) { ++calls; });
            outer = std::move(inner);
        }
        bus_.publish("skill_gain");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(bus_.subscriber_count("skill_gain"), 1u);
    }
    bus_.publish("skill_gain");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus_.subscriber_count("skill_gain"), 0u);

    Subscription reset_early(bus_, "skill_gain", [&](const std::any&) { ++calls; });
    reset_early.reset();
    bus_.publish("skill_gain");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vardant
