// A calculator shared by threads: evaluations wait for one another, results
// stay exact, calculators do not share anything, and a helper killed under
// load costs at most the evaluation that was running on it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "client/loadout/loadout_calculator.h"
#include "client/platform/helper_channel.h"
#include "tests/loadout/loadout_test_support.h"
#include "tests/support/wait.h"

namespace vardant::loadout {
namespace {

using test::engine_options;
using test::loadout_scripts;

constexpr int THREADS = 8;
constexpr int EVALUATIONS = 50;

// Evaluates the ranged loadout `count` times on each of `threads` threads;
// answers how many results differed from the expected figures.
int run_evaluations(const std::shared_ptr<LoadoutCalculator>& calculator, int threads, int count,
                    std::atomic<int>* done = nullptr) {
    const auto entities = test::fixture_entities();
    const Json loadout = test::fixture_loadout("ranged");
    const Json expected = test::expected_stats("ranged");
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, calculator] {
            for (int i = 0; i < count; ++i) {
                if (!test::stats_difference(calculator->evaluate(loadout, entities), expected).empty())
                    ++wrong;
                if (done) ++*done;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    return wrong;
}

TEST(LoadoutCalculatorThreads, OneCalculatorServesManyThreads) {
    std::shared_ptr<LoadoutCalculator> calculator;
    std::thread([&] {
        calculator = std::make_shared<LoadoutCalculator>(loadout_scripts("contract"), engine_options());
    }).join();
    EXPECT_EQ(run_evaluations(calculator, THREADS, EVALUATIONS), 0);
}

TEST(LoadoutCalculatorThreads, TwoCalculatorsRunSideBySide) {
    auto first = std::make_shared<LoadoutCalculator>(loadout_scripts("contract"), engine_options());
    auto second = std::make_shared<LoadoutCalculator>(loadout_scripts("contract"), engine_options());
    EXPECT_NE(first->helper_pid(), second->helper_pid());
    int wrong_first = -1;
    int wrong_second = -1;
    std::thread a([&] { wrong_first = run_evaluations(first, 2, 25); });
    std::thread b([&] { wrong_second = run_evaluations(second, 2, 25); });
    a.join();
    b.join();
    EXPECT_EQ(wrong_first, 0);
    EXPECT_EQ(wrong_second, 0);
}

TEST(LoadoutCalculatorThreads, HelperKilledHalfwayCostsTheCallInFlight) {
    auto calculator = std::make_shared<LoadoutCalculator>(loadout_scripts("contract"), engine_options());
    std::atomic<int> done{0};
    const long long pid = calculator->helper_pid();
    int wrong = -1;
    std::thread load([&] { wrong = run_evaluations(calculator, 4, 100, &done); });
    ASSERT_TRUE(test::wait_until([&] { return done >= 50; }, std::chrono::seconds(30)));
    platform::kill_process(pid);
    load.join();
    EXPECT_LE(wrong, 1);
    EXPECT_NE(calculator->helper_pid(), pid);
    EXPECT_FALSE(platform::process_alive(pid));
}

}  // namespace
}  // namespace vardant::loadout
