// The hunt's default loadout evaluations: the real calculator over the
// contract scripts, fed with the thirteen lists of a data client on the fake.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/hunt/hunt_calculator.h"
#include "tests/fake_service/fake_service.h"
#include "tests/loadout/loadout_test_support.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::hunt {
namespace {

// Exercises the factory that builds a hunt's loadout evaluator, from its inputs to the figures it
// returns. The fixture runs a fake service, points the config at it and opens a data client with
// its own cache folder. A test then sets the script folder in the config, asks for the factory and
// calls it, which either yields an evaluator or throws. The tests cover correct figures, refusal
// at creation and a failure during an evaluation.
class HuntCalculatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    // The fake starts first, so its base URL is in the config by the time the data client is built
    // from that config.
    HuntCalculatorTest() : fake_(fake::FakeServiceOptions{test::fixtures_dir() / "loadout" / "service"}) {
        fake_.start();
        config_.set_api_base_url(fake_.public_base());
        api::DataClientOptions options;
        options.cache_dir = cache_.path();
        data_client_ = std::make_shared<api::DataClient>(config_, options);
    }
    // The client closes before the service stops, so it has finished with the fake while the fake
    // is still up.
    ~HuntCalculatorTest() override {
        data_client_->close();
        fake_.stop();
    }

    // Declared first and so destroyed last: the folder outlives the data client that was given its
    // path.
    test::TempDir cache_{"hunt-calculator-cache"};
    fake::FakeService fake_;
    AppConfig config_;
    std::shared_ptr<api::DataClient> data_client_;
};

TEST_F(HuntCalculatorTest, EvaluatesWithTheScriptsAndEveryListOfTheDataClient) {
    config_.set_js_utils_path(test::loadout_scripts("contract").string());
    auto factory = loadout_calculator_factory(config_, data_client_, test::engine_options());
    const auto evaluation = factory();
    const auto figures = evaluation->evaluate(test::fixture_loadout("ranged"));
    const Json expected = test::expected_stats("ranged");
    EXPECT_DOUBLE_EQ(figures.total_damage, expected["total_damage"].get<double>());
    EXPECT_DOUBLE_EQ(figures.damage_interval_min, expected["damage_interval_min"].get<double>());
    EXPECT_DOUBLE_EQ(figures.damage_interval_max, expected["damage_interval_max"].get<double>());
    EXPECT_DOUBLE_EQ(figures.crit_damage, expected["crit_damage"].get<double>());
    EXPECT_DOUBLE_EQ(figures.cost, expected["cost"].get<double>());

    // A set, because it matters that a list was asked for, not how often or in which order.
    std::set<std::string> asked;
    for (const auto& request : fake_.requests()) asked.insert(request.raw_path());
    for (const char* endpoint : {"/weapons", "/weaponamplifiers", "/weaponvisionattachments", "/absorbers",
                                 "/mindforceimplants", "/armors", "/armorplatings", "/armorsets",
                                 "/clothings", "/pets", "/stimulants", "/medicaltools", "/effects"}) {
        // The recorded paths carry the "/pub" of the public base, so it is put before each
        // endpoint here.
        EXPECT_TRUE(asked.count(std::string("/pub") + endpoint)) << endpoint;
    }
}

// A folder without the scripts gives a calculator that answers zero figures,
// which would read as a weapon that costs nothing: that is no calculator.
TEST_F(HuntCalculatorTest, NoScriptOrNoDataClientIsNoCalculator) {
    test::TempDir empty("hunt-calculator-no-scripts");
    config_.set_js_utils_path(empty.path().string());
    // The trailing call matters: the expectation covers both making the factory and calling it,
    // whichever of them throws.
    EXPECT_THROW(loadout_calculator_factory(config_, data_client_, test::engine_options())(),
                 std::runtime_error);
    // The scripts are back in place, so the null data client is the one reason left to throw.
    config_.set_js_utils_path(test::loadout_scripts("contract").string());
    EXPECT_THROW(loadout_calculator_factory(config_, nullptr, test::engine_options())(), std::runtime_error);
}

// So is an evaluation the scripts fail: it fails with the engine's words, and
// the next one answers.
TEST_F(HuntCalculatorTest, AnEvaluationTheScriptsFailGivesNoFigures) {
    test::TempDir scripts("hunt-calculator-failing-scripts");
    // These two files come unchanged from the contract folder and just the evaluator is swapped,
    // so the folder is complete and creation succeeds; the failure then comes from the evaluation
    // itself.
    for (const char* file : {"loadoutCalculations.js", "loadoutEffects.js"})
        std::filesystem::copy_file(test::loadout_scripts("contract") / file, scripts.path() / file);
    // Answers by the record's name; "throws" throws.
    std::filesystem::copy_file(test::loadout_scripts("edge") / "loadoutEvaluator.js",
                               scripts.path() / "loadoutEvaluator.js");
    config_.set_js_utils_path(scripts.path().string());
    const auto evaluation = loadout_calculator_factory(config_, data_client_, test::engine_options())();
    try {
        (void)evaluation->evaluate(test::named_loadout("throws"));
        FAIL() << "a failed evaluation gave figures";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("boom"), std::string::npos) << failure.what();
    }
    // Uses the same evaluator object as the failed call, which shows that a script error does not
    // leave it unusable.
    EXPECT_GT(evaluation->evaluate(test::named_loadout("fine")).total_damage, 0.0);
}

}  // namespace
}  // namespace vardant::hunt
