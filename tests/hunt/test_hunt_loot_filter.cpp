// The loot filter against the real data client and the in-process fake
// service answering the hunt fixtures: blacklists, refining products, mob
// loot tables, and a failing service that never makes it exclude more.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/hunt/loot_filter.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant::hunt {
namespace {

using fake::Fault;

// Runs LootFilter::classify over items and mobs and compares the four flags of each answer with an
// Expect row. The fixture points the config at the fake service and builds the data client from
// it; a test then sets its blacklists and builds its own filter over both. The requests the
// service recorded show what was cached, so traffic is checked as well as answers. The last test
// builds a filter from a config alone.
struct Expect {
    bool blacklisted, refining, in_table, counts;
};

// The checks are EXPECTs, so one wrong flag still lets the other three be reported; `what` tells
// which row failed.
void expect_classified(const LootClassification& got, Expect want, const std::string& what) {
    EXPECT_EQ(got.is_blacklisted, want.blacklisted) << what;
    EXPECT_EQ(got.is_refining_output, want.refining) << what;
    EXPECT_EQ(got.is_in_loot_table, want.in_table) << what;
    EXPECT_EQ(got.should_count, want.counts) << what;
}

class LootFilterTest : public ::testing::Test {
protected:
    // Order matters: the service starts before its address is read, and the config holds that
    // address before the client is built from it.
    LootFilterTest() : fake_(fake::FakeServiceOptions{test::fixtures_dir() / "hunt" / "service"}) {
        log::init(true);
        fake_.start();
        config_.set_api_base_url(fake_.public_base());
        api::DataClientOptions options;
        options.cache_dir = dir_.path() / "cache";
        options.clock = &clock_;
        client_ = std::make_shared<api::DataClient>(config_, options);
    }
    ~LootFilterTest() override { fake_.stop(); }

    std::size_t loot_requests_for(const std::string& mob) const {
        std::size_t count = 0;
        for (const auto& request : fake_.requests_to("GET", "/pub/mobloots")) {
            // The whole value list is compared, so a request without Mob, with two of them or with
            // another spelling is not counted.
            if (request.query_values("Mob") == std::vector<std::string>{mob}) ++count;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the client goes before the clock it points to and
    // the folder that holds its cache.
    test::ScopedHome home_;
    test::TempDir dir_;
    test::FakeClock clock_;
    fake::FakeService fake_;
    AppConfig config_;
    std::shared_ptr<api::DataClient> client_;
};

TEST_F(LootFilterTest, Classification) {
    // Neither the config nor the cases use one fixed spelling, which shows that items and mobs
    // match without regard to case.
    config_.set_loot_blacklist({"Shrapnel"});
    config_.set_loot_blacklist_per_mob(Json{{"atrox young", {"ATROX hide"}}});
    LootFilter filter(config_, client_);
    struct Case {
        const char* item;
        const char* mob;  // null: none given
        Expect want;
    };
    // Missing from a known table does not exclude by itself: Atrox Hide from a Feffoid has
    // in_table false and still counts. Metal Residue is a refining product and is excluded, except
    // for Atrox Young, whose table lists it. Without a mob or a known table, in_table is true.
    const Case cases[] = {
        {"Universal Ammo", nullptr, {true, false, true, false}},
        {"UNIVERSAL AMMO", "Feffoid", {true, false, true, false}},
        {"shrapnel", nullptr, {true, false, true, false}},
        {"Atrox Hide", "ATROX YOUNG", {true, false, true, false}},
        {"Atrox Hide", "Feffoid", {false, false, false, true}},
        {"Atrox Hide", "Unknown", {false, false, true, true}},
        {"Atrox Hide", nullptr, {false, false, true, true}},
        {"Metal Residue", "Atrox Young", {false, false, true, true}},
        {"Metal Residue", "Feffoid", {false, true, false, false}},
        {"metal residue", "Unknown", {false, true, true, false}},
        {"Lysterium Ingot", nullptr, {false, true, true, false}},
        {"Animal Oil Residue", "Feffoid", {false, false, false, true}},
        {"Animal Oil Residue", "Atrox Young", {false, false, true, true}},
        {"Feffoid Skin", "Daikiba", {false, false, true, true}},
    };
    for (const auto& c : cases) {
        // A null mob has to become nullopt here, because a string_view must not be built from a
        // null pointer.
        const auto mob = c.mob ? std::optional<std::string_view>(c.mob) : std::nullopt;
        expect_classified(filter.classify(c.item, mob), c.want,
                          std::string(c.item) + " / " + (c.mob ? c.mob : "(none)"));
    }
    // "universal ammo" is in the set although the config above names only Shrapnel.
    EXPECT_EQ(filter.global_blacklist(), (std::set<std::string>{"shrapnel", "universal ammo"}));
    EXPECT_TRUE(filter.mob_blacklist(std::nullopt).empty());
    EXPECT_TRUE(filter.mob_blacklist("").empty());

    // Asked once each: the recipes for good, a known table from the cache.
    EXPECT_EQ(fake_.requests_to("GET", "/pub/refiningrecipes").size(), 1u);
    // Four of the cases name Feffoid, yet one request served them.
    EXPECT_EQ(loot_requests_for("Feffoid"), 1u);
}

TEST_F(LootFilterTest, AnEmptyLootTableIsAskedAgainAndTheCacheCanBeEmptied) {
    LootFilter filter(config_, client_);
    filter.classify("Oil", "Daikiba");
    client_->invalidate_cache();  // the data client would answer its own cache otherwise
    // This reaches the service again only because the filter did not keep the empty table.
    filter.classify("Oil", "Daikiba");
    EXPECT_EQ(loot_requests_for("Daikiba"), 2u);

    filter.classify("Oil", "Feffoid");
    // The other spelling must drop the same entry; otherwise the next classify would send nothing
    // and the count would stay at 1.
    filter.invalidate_mob_cache("FEFFOID");
    client_->invalidate_cache();
    filter.classify("Oil", "Feffoid");
    filter.classify("Oil", "Feffoid");
    EXPECT_EQ(loot_requests_for("Feffoid"), 2u);
}

TEST_F(LootFilterTest, AFailedRecipeListIsNotAskedAgain) {
    test::LogCapture logs;
    fake_.add_fault(Fault::reply("GET", "/pub/refiningrecipes", 500, {{"error", "down"}}));
    LootFilter filter(config_, client_);
    filter.warmup();
    // Waiting for this line makes sure the failed load is over before anything is classified.
    ASSERT_TRUE(logs.wait_for("[Vardant.LootFilter] Loaded 0 refining products"));
    expect_classified(filter.classify("Metal Residue", "Unknown"), {false, false, true, true},
                      "after the fault");
    // With the recipes loaded this pair is a refining product and excluded; with an empty list it
    // counts.
    expect_classified(filter.classify("Metal Residue", "Feffoid"), {false, false, false, true},
                      "from a Feffoid");
    EXPECT_EQ(fake_.requests_to("GET", "/pub/refiningrecipes").size(), 1u);
}

TEST(LootFilterWithoutService, OnlyTheBlacklistsExclude) {
    AppConfig config;
    config.set_loot_blacklist_per_mob(Json{{"feffoid", {"Feffoid Skin"}}});
    LootFilter filter(config);
    filter.warmup();
    // Without a client there are no recipes and no tables, so residue counts and in_table stays
    // true.
    expect_classified(filter.classify("Metal Residue", "Atrox Young"), {false, false, true, true}, "residue");
    expect_classified(filter.classify("Feffoid Skin", "feffoid"), {true, false, true, false}, "per mob");
    expect_classified(filter.classify("Universal Ammo"), {true, false, true, false}, "ammo");
}

}  // namespace
}  // namespace vardant::hunt
