// The markup resolver on a real database, a real web-service client on the
// fake service (hunt fixtures) and a real script engine over the fixture
// item-type script: its chain of sources, the clamps, the refresh failures
// and the item-type script's answers for hostile names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/hunt/item_type_checker.h"
#include "client/hunt/markup_resolver.h"
#include "tests/api/api_test_support.h"
#include "tests/core/database/database_fixture.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/loadout/loadout_test_support.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"

namespace vardant::hunt {
namespace {

using fake::Fault;

// Follows item names through MarkupResolver and checks the value, type, source and computed result
// at each stage. A custom markup outranks the user's inventory, which outranks the market, which
// outranks a default. Each layer is filled by its own call: set_custom_markup,
// refresh_inventory_markups and refresh_exchange_cache. The item-type script decides whether a
// markup is a percentage or an absolute amount. make() builds a resolver over the fixture's
// database, client and clock, while two tests build their own resolver or checker to vary the
// script or skip the service.
std::filesystem::path fixture_script() { return test::fixture_path("hunt/common/itemTypes.js"); }

class MarkupResolverTest : public test::DatabaseTest {
protected:
    static void SetUpTestSuite() { log::init(true); }

    // The token is registered and both addresses are set before the client is built, so its first
    // request already finds a service that knows the user.
    MarkupResolverTest() : fake_(fake::FakeServiceOptions{test::fixtures_dir() / "hunt" / "service"}) {
        fake_.start();
        fake_.add_token(test::kTestToken);
        config_.set_api_base_url(fake_.public_base());
        config_.set_vardant_base_url(fake_.site_base());
        client_ = std::make_shared<api::VardantClient>(config_, tokens_);
        // 2024-05-01T12:00:00Z
        clock_.set_utc(std::chrono::system_clock::time_point(std::chrono::seconds(1714564800)));
    }
    // This body runs before any member or the base class is torn down, so the service stops while
    // the client and database still exist.
    ~MarkupResolverTest() override { fake_.stop(); }

    // Passing nullopt gives a resolver with no script path. The result keeps a pointer to the
    // fixture's clock, so it must not outlive the test.
    std::unique_ptr<MarkupResolver> make(std::optional<std::filesystem::path> script = fixture_script(),
                                         loadout::ScriptEngineOptions engine = test::engine_options()) {
        MarkupResolverOptions options;
        options.script_path = std::move(script);
        options.engine_options = std::move(engine);
        options.clock = &clock_;
        return std::make_unique<MarkupResolver>(db(), client_, nullptr, std::move(options));
    }

    test::LogCapture log_;
    fake::FakeService fake_;
    AppConfig config_;
    test::FixedTokenSource tokens_;
    std::shared_ptr<api::VardantClient> client_;
};

// A percentage scales and an absolute markup adds: 112 on 2.00 gives 2.00 * 112 / 100 = 2.24, and
// 5.5 on 2.00 gives 7.5.
struct Expected {
    std::string item;
    double value;
    std::string type;
    std::string source;
    double on_two;  // compute(2.00)
};

// Each row is checked along two paths, resolve() followed by compute(), and compute_mu_value() in
// one step, so the two cannot drift apart.
void expect_resolves(MarkupResolver& resolver, const std::vector<Expected>& table) {
    for (const auto& row : table) {
        SCOPED_TRACE(row.item);
        const auto result = resolver.resolve(row.item);
        EXPECT_DOUBLE_EQ(result.markup_value, row.value);
        EXPECT_EQ(result.markup_type, row.type);
        EXPECT_EQ(result.source, row.source);
        EXPECT_DOUBLE_EQ(result.compute(2.0), row.on_two);
        const auto mu = resolver.compute_mu_value(row.item, 2.0);
        EXPECT_DOUBLE_EQ(mu.value, row.on_two);
        EXPECT_EQ(mu.source, row.source);
    }
}

TEST_F(MarkupResolverTest, ChainOfSourcesFromDefaultToCustom) {
    auto resolver = make();
    // Before any refresh no type is known, so everything is a percentage.
    expect_resolves(*resolver, {{"Vesper Deed", 100, "percentage", "default", 2.0}});

    ASSERT_TRUE(resolver->refresh_exchange_cache());
    EXPECT_TRUE(log_.contains("[Vardant.MarkupResolver] Exchange cache refreshed: 4 items"));
    // The default depends on the type. Opalo Rifle is in the catalogue without a market value, so
    // it gets absolute 0 and 2.00 stays 2.00; an uncatalogued name gets 100 percent, which also
    // leaves 2.00. The lower-case carbine shows that market lookups ignore case.
    expect_resolves(*resolver, {
                                   {"Vesper Deed", 5.5, "absolute", "market", 7.5},
                                   {"Calder BLP Carbine (L)", 112, "percentage", "market", 2.24},
                                   {"calder blp carbine (l)", 112, "percentage", "market", 2.24},
                                   {"Opalo Rifle", 0, "absolute", "default", 2.0},
                                   {"Animal Oil Residue", 104.5, "percentage", "market", 2.09},
                                   {"Not In The Catalogue", 100, "percentage", "default", 2.0},
                               });

    ASSERT_TRUE(resolver->refresh_inventory_markups());
    EXPECT_TRUE(log_.contains("[Vardant.MarkupResolver] Inventory markups refreshed: 1 items"));
    // 1.2 * 110 / 100 is not exact in binary, hence the tolerance instead of an equality check.
    EXPECT_NEAR(resolver->resolve("Animal Oil Residue").compute(1.2), 1.32, 1e-12);
    // Only one item has an inventory markup, so Vesper Deed still falls through to the market.
    expect_resolves(*resolver, {{"ANIMAL OIL RESIDUE", 110, "percentage", "inventory", 2.2},
                                {"Vesper Deed", 5.5, "absolute", "market", 7.5}});

    // A custom markup wins at once and only for its exact spelling.
    resolver->set_custom_markup("Animal Oil Residue", 150);
    // The call above leaves the type out and gets a percentage; an absolute markup has to be asked
    // for.
    resolver->set_custom_markup("Vesper Deed", 5, "absolute");
    // The lower-case name misses the custom entry and falls to the inventory, whose lookup ignores
    // case. The results are 2 * 150 / 100 = 3.0, 2 * 110 / 100 = 2.2 and 2 + 5 = 7.0.
    expect_resolves(*resolver, {{"Animal Oil Residue", 150, "percentage", "custom", 3.0},
                                {"animal oil residue", 110, "percentage", "inventory", 2.2},
                                {"Vesper Deed", 5, "absolute", "custom", 7.0}});
    // Removing the custom value uncovers the inventory markup beneath it without another refresh.
    resolver->remove_custom_markup("Animal Oil Residue");
    expect_resolves(*resolver, {{"Animal Oil Residue", 110, "percentage", "inventory", 2.2}});
}

TEST_F(MarkupResolverTest, CustomMarkupsAreClampedAndStamped) {
    auto resolver = make();
    // A percentage has a floor of 100 and an absolute markup a floor of 0, so 95 is stored as 100
    // and -2 as 0.
    resolver->set_custom_markup("Shrapnel", 95);
    resolver->set_custom_markup("Vesper Deed", -2, "absolute");
    const auto rows = resolver->get_all_custom_markups();
    // An ASSERT, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["item_name"], "Shrapnel");
    EXPECT_DOUBLE_EQ(rows[0]["markup_value"].get<double>(), 100.0);
    EXPECT_EQ(rows[0]["markup_type"], "percentage");
    // The stamp comes from the fixture's fixed clock and is written with a +00:00 offset rather
    // than a Z.
    EXPECT_EQ(rows[0]["updated_at"], "2024-05-01T12:00:00+00:00");
    EXPECT_EQ(rows[1]["item_name"], "Vesper Deed");
    EXPECT_DOUBLE_EQ(rows[1]["markup_value"].get<double>(), 0.0);
    EXPECT_EQ(rows[1]["markup_type"], "absolute");
}

TEST_F(MarkupResolverTest, SignedOutUserHasNoInventoryMarkups) {
    tokens_.set_token(std::nullopt);
    auto resolver = make();
    // Without a token the refresh fails before any request is sent, as the empty request list
    // below shows.
    EXPECT_FALSE(resolver->refresh_inventory_markups());
    EXPECT_FALSE(resolver->has_inventory_markups());
    EXPECT_TRUE(fake_.requests_to("GET", "/api/users/inventory/markups").empty());
    // An item id the catalogue lacks never becomes a name.
    tokens_.set_token(test::kTestToken);
    // The same resolver succeeds once a token is set, so the token is looked up at each refresh
    // and not kept from construction.
    ASSERT_TRUE(resolver->refresh_inventory_markups());
    // Nothing here refreshed the exchange cache, so the inventory refresh fetched the catalogue
    // itself; it needs it to turn item ids into names.
    EXPECT_EQ(fake_.requests_to("GET", "/api/market/exchange").size(), 1u);  // the catalogue came first
    EXPECT_TRUE(resolver->has_inventory_markups());
    for (const auto& item : {"Vesper Deed", "Calder BLP Carbine (L)", "Opalo Rifle"}) {
        EXPECT_NE(resolver->resolve(item).source, "inventory") << item;
    }
    EXPECT_EQ(resolver->resolve("Animal Oil Residue").source, "inventory");
}

TEST_F(MarkupResolverTest, FailedRefreshesKeepTheEarlierSets) {
    auto resolver = make();
    ASSERT_TRUE(resolver->refresh_exchange_cache());
    ASSERT_TRUE(resolver->refresh_inventory_markups());

    fake_.add_fault(Fault::reply("GET", "/api/market/exchange", 500, Json{{"error", "down"}}, 0));
    EXPECT_FALSE(resolver->refresh_exchange_cache());
    // A 200 reply whose body is null must count as a failure too. Taken as an empty list, it would
    // wipe the markups loaded above.
    fake_.add_fault(Fault::reply("GET", "/api/users/inventory/markups", 200, Json(nullptr), 0));
    EXPECT_FALSE(resolver->refresh_inventory_markups());

    // Had a failed refresh cleared its set, Animal Oil Residue would fall back to the market and
    // the carbine to the default.
    expect_resolves(*resolver, {{"Calder BLP Carbine (L)", 112, "percentage", "market", 2.24},
                                {"Vesper Deed", 5.5, "absolute", "market", 7.5},
                                {"Animal Oil Residue", 110, "percentage", "inventory", 2.2}});
}

TEST_F(MarkupResolverTest, WithoutAWorkingScriptEveryMarkupIsAPercentage) {
    // The folder stays empty, so both the script path and the host program built from it point at
    // nothing.
    test::TempDir nowhere("hunt-no-script");
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> script;
        loadout::ScriptEngineOptions engine;
        std::string line;
    };
    loadout::ScriptEngineOptions missing_host = test::engine_options();
    missing_host.host_program = nowhere.path() / "vardant-js-host";
    const std::vector<Case> cases{
        {"no script", nowhere.path() / "common" / "itemTypes.js", test::engine_options(),
         "[Vardant.MarkupResolver] Item-type script not found: " +
             (nowhere.path() / "common" / "itemTypes.js").string()},
        {"broken script", test::fixture_path("hunt/common/broken/itemTypes.js"), test::engine_options(),
         "[Vardant.MarkupResolver] Failed to load itemTypes.js: "},
        {"no engine", fixture_script(), missing_host,
         "[Vardant.MarkupResolver] Script engine not available; every markup counts as a percentage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log ties the line looked for below to this case and not to an earlier one.
        log_.clear();
        MarkupResolverOptions options;
        options.script_path = c.script;
        options.engine_options = c.engine;
        MarkupResolver resolver(db(), client_, nullptr, options);
        ASSERT_TRUE(resolver.refresh_exchange_cache());
        // With no type answer the market's 5.5 is read as a percentage, 2 * 5.5 / 100 = 0.11, and
        // it is not raised to 100 as a custom value would be. Opalo Rifle's default turns from
        // absolute 0 into 100 percent.
        expect_resolves(resolver, {{"Vesper Deed", 5.5, "percentage", "market", 0.11},
                                   {"Opalo Rifle", 100, "percentage", "default", 2.0}});
        // The broken-script case gives only the start of its line, so this searches for a part and
        // not the whole.
        EXPECT_TRUE(log_.find_containing(c.line).has_value()) << c.line;
    }
}

// A refresh on another thread swaps whole sets under resolutions: each answer
// is one set's, never a torn or emptied map.
TEST_F(MarkupResolverTest, RefreshesUnderResolutionsSwapWholeSets) {
    // The route's handler shares ownership of the counter, so it stays valid for as long as the
    // handler exists.
    auto round = std::make_shared<std::atomic<int>>(0);
    fake_.add_route(
        fake::route("GET", "/api/market/exchange", fake::Access::open, [round](const fake::RouteCall&) {
            // fetch_add returns the count before adding, so the replies alternate 112, 130, 112
            // and so on, with both items alike within one reply.
            const double wap = (round->fetch_add(1) % 2) ? 130.0 : 112.0;
            return fake::Reply::json(
                Json::array({Json{{"i", 2001}, {"n", "Calder BLP Carbine (L)"}, {"t", "Weapon"}, {"w", wap}},
                             Json{{"i", 1001}, {"n", "Animal Oil Residue"}, {"t", "Material"}, {"w", wap}}}));
        }));
    auto resolver = make(std::nullopt);
    // The first load finishes before the thread starts; otherwise early resolutions would rightly
    // answer "default" and be counted as torn.
    ASSERT_TRUE(resolver->refresh_exchange_cache());
    std::atomic<bool> done{false};
    auto refresher = start_thread("test-markup-refresh", [&] {
        for (int i = 0; i < 100; ++i) resolver->refresh_exchange_cache();
        done = true;
    });
    int seen = 0;
    int torn = 0;
    while (!done) {
        const auto result = resolver->resolve("Calder BLP Carbine (L)");
        // Bad answers are counted and checked after the join, so a failure cannot leave the test
        // while the thread still uses its locals.
        if (result.source != "market" || (result.markup_value != 112.0 && result.markup_value != 130.0))
            ++torn;
        ++seen;
    }
    refresher.join();
    // Guards against an empty pass in which the refresher finished before a single resolution ran.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(torn, 0);
}

// Names go to the script as values: quotes, backslashes, line separators and
// code-like text are just text to it.
TEST_F(MarkupResolverTest, HostileNamesAreValuesToTheScript) {
    ItemTypeChecker checker(fixture_script(), test::engine_options());
    struct Case {
        std::string type, name, sub_type;
        bool percent;
    };
    // The same awkward name appears with and without "(L)" and the answer flips, so the script
    // read the text to its end. A code-like sub-type is simply not "Deed", which leaves the
    // material a percentage.
    const std::vector<Case> cases{
        {"Weapon", "O'Brien's Rifle", "", false},
        {"Weapon", "O'Brien's Rifle (L)", "", true},
        {"Weapon", "back\\slash (L)", "", true},
        {"Weapon", "back\\slash", "", false},
        {"Weapon", "a\u2028b (L)", "", true},
        {"Weapon", "'); throw 1; ('", "", false},
        {"Material", "'); throw 1; ('", "", true},
        {"Material", "Vesper Deed", "Deed", false},
        {"Material", "Vesper Deed", "'); throw 1; ('", true},
    };
    for (const auto& c : cases) {
        // Comparing with a filled optional makes a missing answer fail as well as a wrong one.
        EXPECT_EQ(checker.is_percent(c.type, c.name, c.sub_type), std::optional<bool>(c.percent)) << c.name;
    }
    EXPECT_FALSE(log_.find_containing("Failed").has_value());
}

}  // namespace
}  // namespace vardant::hunt
