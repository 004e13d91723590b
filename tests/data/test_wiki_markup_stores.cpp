// The tier and blueprint markup stores: the load rules over files and the
// fake account, and saves that change only what a calculator changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/app_paths.h"
#include "client/data/markup_stores.h"
#include "client/platform/file_system.h"
#include "tests/api/api_test_support.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::data {
namespace {

// Gives each test its own package folder, a fake account service, and one client with a token and
// one without. The order of the members matters: paths_ is built from package_.path(), and the
// clients are built with the token sources, so those have to be declared first.
class MarkupStoresTest : public test::FakeServiceTest {
protected:
    MarkupStoresTest() : paths_(AppPaths{package_.path(), std::nullopt}) {
        fake_.add_token(test::kTestToken);
        // The clients are members and already exist when this body runs, so the address is set on
        // the configuration after they were built with it.
        config_.set_vardant_base_url(fake_.site_base());
    }

    // The package folder starts out without a data folder, so the parents are created before the
    // write.
    void write_file(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        platform::write_file_atomically(path, text);
    }
    void write_fixture(const std::filesystem::path& path, const char* name) {
        write_file(path, platform::read_file_bytes(test::fixture_path(std::string("wiki/tiers/") + name)));
    }
    // A file that gives no value is returned as null, so a comparison with dump() then fails with
    // "null" as the visible text.
    Json file(const std::filesystem::path& path) { return read_json_file(path).value_or(Json()); }
    // Reads the account back over the service, not from any local copy. A failed request and a
    // missing key both come back as null.
    Json account(std::string_view key) {
        const auto preferences = signed_in_.get_preferences();
        if (!preferences || !preferences->contains(std::string(key))) return Json();
        return (*preferences)[std::string(key)];
    }

    test::TempDir package_;
    ScopedAppPaths paths_;
    test::FixedTokenSource tokens_;
    test::FixedTokenSource no_token_{std::nullopt};
    api::VardantClient signed_in_{config_, tokens_};
    api::VardantClient signed_out_{config_, no_token_};
};

TEST_F(MarkupStoresTest, PathsAndKeys) {
    EXPECT_EQ(LOCAL_MARKUPS_PATH(), package_.path() / "data" / "tier_markups.json");
    EXPECT_EQ(LOCAL_BP_MARKUPS_PATH(), package_.path() / "data" / "bp_markups.json");
    EXPECT_EQ(PREF_KEY, "wiki.tierMarkups");
    EXPECT_EQ(BP_PREF_KEY, "wiki.bpMarkups");
}

TEST_F(MarkupStoresTest, TierStoreLoadRule) {
    struct Case {
        const char* file;
        const char* family;
        MarkupSource source;
        CustomMarkups markups;
    };
    // The inner map goes from tier to slot to percentage, with slots counted from 0. A null family
    // or a list in place of the object yields no markups, and a null entry for Weapon does not
    // disturb ArmorSet in the same file.
    const std::vector<Case> cases{
        {"store_null_entry.json", "Weapon", MarkupSource::custom, {}},
        {"store_null_entry.json", "ArmorSet", MarkupSource::custom, {{1, {{0, 110.0}}}}},
        {"store_list.json", "Weapon", MarkupSource::custom, {}},
        {"store_text_values.json", "Weapon", MarkupSource::custom, {{3, {{0, 130.0}, {1, 140.0}}}}},
        {"store_two_families.json",
         "Weapon",
         MarkupSource::market,
         {{2, {{0, 120.5}, {1, 100.0}, {2, 135.0}}}, {4, {{0, 101.0}}}}},
        {"store_two_families.json", "Finder", MarkupSource::market, {}},
    };
    for (const Case& c : cases) {
        write_fixture(LOCAL_MARKUPS_PATH(), c.file);
        // The signed-out client has no account to read, so the store comes from the file just
        // written. The family is chosen at parsing, which lets two cases share one file.
        const TierStoreState state = parse_tier_store(read_tier_store(&signed_out_), c.family);
        EXPECT_EQ(state.source, c.source) << c.file << " " << c.family;
        EXPECT_EQ(state.markups, c.markups) << c.file << " " << c.family;
    }
    std::filesystem::remove(LOCAL_MARKUPS_PATH());
    EXPECT_TRUE(read_tier_store(&signed_out_).is_null());
    // Broken JSON ends in an empty store and no exception, and a null client is accepted as well
    // as a signed-out one.
    write_file(LOCAL_MARKUPS_PATH(), "{not json");
    EXPECT_TRUE(parse_tier_store(read_tier_store(nullptr), "Weapon").markups.empty());
}

TEST_F(MarkupStoresTest, TierStoreSaveKeepsOtherFamiliesAndMemberOrder) {
    write_fixture(LOCAL_MARKUPS_PATH(), "store_null_entry.json");
    // Cells are addressed as {tier, slot}. Slots 0 and 2 of tier 3 are set, so the untouched slot
    // 1 has to be filled with 100 to keep the list positions right: [120.0,100,135.5].
    TierStoreChanges changes{"Weapon", {{{3, 0}, 120.0}, {{3, 2}, 135.5}}, MarkupSource::custom};
    ASSERT_TRUE(save_tier_store_file(changes));
    const Json saved = file(LOCAL_MARKUPS_PATH());
    EXPECT_EQ(saved.dump(), R"({"ArmorSet":{"1":[110]},"Weapon":{"3":[120.0,100,135.5]}})");
    // The number kinds are checked because they show in the stored text: an edited value is a
    // float, while the filler is the integer 100.
    EXPECT_TRUE(saved["Weapon"]["3"][0].is_number_float());
    EXPECT_TRUE(saved["Weapon"]["3"][1].is_number_integer());

    // Market is added at the end, custom removes it again.
    changes.cells.clear();
    changes.source = MarkupSource::market;
    save_tier_store_file(changes);
    EXPECT_EQ(file(LOCAL_MARKUPS_PATH()).dump(),
              R"({"ArmorSet":{"1":[110]},"Weapon":{"3":[120.0,100,135.5]},"_source":"market"})");
    // Custom is stored as the absence of "_source", which matches the loading rule that a file
    // without the key reads as custom.
    changes.source = MarkupSource::custom;
    save_tier_store_file(changes);
    EXPECT_FALSE(file(LOCAL_MARKUPS_PATH()).contains("_source"));

    // Two spaces of indent, UTF-8 as it is, read back escaped or not.
    const TierStoreChanges unicode{"Wäffe", {{{1, 0}, 101.0}}, MarkupSource::custom};
    save_tier_store_file(unicode);
    const std::string text = platform::read_file_bytes(LOCAL_MARKUPS_PATH());
    EXPECT_NE(text.find("\n  \"Wäffe\": {"), std::string::npos) << text;
    write_file(LOCAL_MARKUPS_PATH(), R"({"W\u00e4ffe": {"1": [101.5]}})");
    EXPECT_EQ(parse_tier_store(read_tier_store(nullptr), "Wäffe").markups,
              (CustomMarkups{{1, {{0, 101.5}}}}));
}

TEST_F(MarkupStoresTest, TierStoreReplacesAListAndDropsInvalidTiers) {
    write_fixture(LOCAL_MARKUPS_PATH(), "store_list.json");
    // The stored list cannot hold families, so an object takes its place. Setting slot 1 of a new
    // tier puts the filler 100 into slot 0.
    save_tier_store_file(TierStoreChanges{"Weapon", {{{2, 1}, 110.0}}, MarkupSource::inventory});
    EXPECT_EQ(file(LOCAL_MARKUPS_PATH()).dump(), R"({"Weapon":{"2":[100,110.0]},"_source":"inventory"})");

    write_fixture(LOCAL_MARKUPS_PATH(), "store_two_families.json");
    // The edit replaces the 101 in slot 0 of tier 4. Tier 2 keeps its integers and floats as they
    // were, and ArmorSet keeps its place after Weapon.
    save_tier_store_file(TierStoreChanges{"Weapon", {{{4, 0}, 150.0}}, MarkupSource::market});
    EXPECT_EQ(file(LOCAL_MARKUPS_PATH()).dump(),
              R"({"Weapon":{"2":[120.5,100,135],"4":[150.0]},"ArmorSet":{"1":[110]},"_source":"market"})");
}

TEST_F(MarkupStoresTest, TierStoreAccountWinsAndKeepsItsOtherFamilies) {
    write_fixture(LOCAL_MARKUPS_PATH(), "store_two_families.json");
    // The key on the account wins over the file, even empty.
    ASSERT_TRUE(signed_in_.save_preference(PREF_KEY, Json::object()));
    // An empty object on the account is a valid store, so the file's two Weapon tiers do not show
    // through. The signed-out client still sees them.
    EXPECT_TRUE(parse_tier_store(read_tier_store(&signed_in_), "Weapon").markups.empty());
    EXPECT_EQ(parse_tier_store(read_tier_store(&signed_out_), "Weapon").markups.size(), 2u);

    ASSERT_TRUE(signed_in_.save_preference(PREF_KEY, Json::parse(R"({"Finder": {"1": [105]}})")));
    // Two calculators, each with its own change: both survive.
    const TierStoreChanges first{"Weapon", {{{1, 0}, 111.0}}, MarkupSource::custom};
    const TierStoreChanges second{"Weapon", {{{1, 1}, 122.0}}, MarkupSource::custom};
    // The changes hold single cells, not a whole table, and each save merges into what is stored
    // at that moment. The second save therefore finds 111.0 in slot 0 and adds 122.0 in slot 1.
    for (const auto* changes : {&first, &second}) {
        save_tier_store_file(*changes);
        ASSERT_TRUE(save_tier_store_account(signed_in_, *changes));
    }
    EXPECT_EQ(account(PREF_KEY).dump(), R"({"Finder":{"1":[105]},"Weapon":{"1":[111.0,122.0]}})");
    // File and account are merged separately: the file keeps its own tiers 2 and 4, which never
    // reach the account, and Finder stays on the account.
    EXPECT_EQ(file(LOCAL_MARKUPS_PATH())["Weapon"].dump(),
              R"({"1":[111.0,122.0],"2":[120.5,100,135],"4":[101]})");

    // An account that cannot be read is not overwritten.
    fake::Fault failure;
    failure.method = "GET";
    failure.path = "/api/users/preferences";
    failure.status = 500;
    fake_.add_fault(failure);
    // The save has to read the account before it can merge, so the failing GET makes it return
    // false before anything is sent.
    EXPECT_FALSE(save_tier_store_account(signed_in_, TierStoreChanges{"Weapon", {}, MarkupSource::custom}));
    // Four writes were made earlier, two by save_preference and two by the loop. The count staying
    // at 4 shows that the failed save sent no PUT.
    EXPECT_EQ(fake_.requests_to("PUT", "/api/users/preferences").size(), 4u);
    EXPECT_FALSE(save_tier_store_account(signed_out_, first));
}

TEST_F(MarkupStoresTest, BlueprintStoreLoadRule) {
    // Entries are judged one by one: a text or null value drops that material and leaves its
    // neighbours. A list or unreadable text gives an empty store.
    const std::vector<std::pair<const char*, BlueprintMarkups>> cases{
        {R"(["x"])", {}},
        {R"({"Iron Ingot":"150"})", {}},
        {R"({"Iron Ingot":150, "Oil": 120.5, "Bad": null})", {{"Iron Ingot", 150.0}, {"Oil", 120.5}}},
        {R"({})", {}},
        {"oops", {}},
    };
    for (const auto& [text, expected] : cases) {
        write_file(LOCAL_BP_MARKUPS_PATH(), text);
        EXPECT_EQ(load_bp_store(&signed_out_), expected) << text;
    }
}

TEST_F(MarkupStoresTest, BlueprintStoreSaveSignedOut) {
    write_file(LOCAL_BP_MARKUPS_PATH(), R"({"Iron Ingot": 150, "Oil": "x", "Wood": 130.0})");
    // A markup of 100 means no markup, so setting Wood to 100 removes its entry. The save returns
    // the merged store, without the invalid Oil value that was in the file.
    const BlueprintMarkups saved =
        save_bp_store(&signed_out_, BlueprintChanges{{"Wood", 100.0}, {"Animal Oil Residue", 120.0}});
    EXPECT_EQ(saved, (BlueprintMarkups{{"Animal Oil Residue", 120.0}, {"Iron Ingot", 150.0}}));
    const Json stored = file(LOCAL_BP_MARKUPS_PATH());
    // Names are written in sorted order, and the integer 150 comes back as 150.0 because the
    // values pass through the typed store.
    EXPECT_EQ(stored.dump(), R"({"Animal Oil Residue":120.0,"Iron Ingot":150.0})");
    EXPECT_TRUE(fake_.requests_to("PUT", "/api/users/preferences").empty());

    // Folders are made when missing.
    std::filesystem::remove_all(package_.path() / "data");
    // With the file gone the save starts from an empty store, so just the new change is written.
    save_bp_store(nullptr, BlueprintChanges{{"Iron Ingot", 101.0}});
    EXPECT_EQ(file(LOCAL_BP_MARKUPS_PATH()).dump(), R"({"Iron Ingot":101.0})");
}

TEST_F(MarkupStoresTest, BlueprintStoreSignedIn) {
    write_file(LOCAL_BP_MARKUPS_PATH(), R"({"Iron Ingot": 150.0})");
    // Without the key the file is used, and the save creates the key.
    EXPECT_EQ(load_bp_store(&signed_in_), (BlueprintMarkups{{"Iron Ingot", 150.0}}));
    // The change is merged into the loaded store, so the file's Iron Ingot moves to the account
    // together with the new Oil value.
    save_bp_store(&signed_in_, BlueprintChanges{{"Oil", 110.0}});
    EXPECT_EQ(account(BP_PREF_KEY).dump(), R"({"Iron Ingot":150.0,"Oil":110.0})");

    // The key wins, even empty, and the next save rewrites the file from it.
    ASSERT_TRUE(signed_in_.save_preference(BP_PREF_KEY, Json::object()));
    EXPECT_TRUE(load_bp_store(&signed_in_).empty());
    // The merge starts from the empty account store, not from the file. Iron Ingot and Oil, still
    // in the file from the save before, are therefore gone afterwards.
    save_bp_store(&signed_in_, BlueprintChanges{{"Wood", 120.0}});
    EXPECT_EQ(file(LOCAL_BP_MARKUPS_PATH()).dump(), R"({"Wood":120.0})");
    EXPECT_EQ(account(BP_PREF_KEY).dump(), R"({"Wood":120.0})");

    // A null value counts as no key.
    ASSERT_TRUE(signed_in_.save_preference(BP_PREF_KEY, Json()));
    // The file still holds Wood from the last save, which is what shows that the null made the
    // load fall back to it.
    EXPECT_EQ(load_bp_store(&signed_in_), (BlueprintMarkups{{"Wood", 120.0}}));

    // Two calculators changing different materials both keep their change.
    ASSERT_TRUE(signed_in_.save_preference(BP_PREF_KEY, Json::object()));
    save_bp_store(&signed_in_, BlueprintChanges{{"Iron Ingot", 140.0}});
    save_bp_store(&signed_in_, BlueprintChanges{{"Oil", 160.0}});
    EXPECT_EQ(account(BP_PREF_KEY).dump(), R"({"Iron Ingot":140.0,"Oil":160.0})");
    EXPECT_EQ(file(LOCAL_BP_MARKUPS_PATH()).dump(), R"({"Iron Ingot":140.0,"Oil":160.0})");
}

}  // namespace
}  // namespace vardant::data
