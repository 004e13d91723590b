// Leaf data, the warm-up and its refreshes, two-view leaves, entity lookup,
// column preferences, and the page's end while its workers still fetch.
#include <QSignalSpy>
#include <QToolButton>
#include <atomic>
#include <nlohmann/json.hpp>

#include "client/core/json_text.h"
#include "client/data/wiki_columns.h"
#include "client/ui/pages/wiki/detail_view.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "client/ui/widgets/fancy_table.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/pages/wiki/wiki_test_support.h"

namespace vardant::test {
namespace {

using fake::Fault;
using std::chrono::milliseconds;

class WikiData : public WikiTest {
protected:
    // The default interval of an hour keeps a second pass out of a test's lifetime, so the
    // requests recorded are those of one pass. Tests about refreshes pass 20 ms instead. A timeout
    // is recorded as a failure, but the page is still returned.
    std::unique_ptr<ui::WikiPage> page_after_first_pass(milliseconds interval = std::chrono::hours(1)) {
        auto args = page_args();
        args.timing.warmup_interval = interval;
        auto page = std::make_unique<ui::WikiPage>(std::move(args));
        page->resize(1052, 645);
        page->show();
        EXPECT_TRUE(wait_for([&] { return page->warmup_passes() >= 1; }, 20000));
        return page;
    }
    // Counts from the passes done at the time of the call. Callers ask for two because a pass
    // already under way may have fetched a list before the test changed the reply; the second one
    // starts afterwards. The last processEvents delivers signals still queued when the count was
    // reached.
    void wait_passes(ui::WikiPage& page, int more) {
        const int target = page.warmup_passes() + more;
        ASSERT_TRUE(wait_for([&] { return page.warmup_passes() >= target; }, 20000));
        QCoreApplication::processEvents();
    }
    // Tables are looked up by the last part of the path, so {"Tools", "Refiners"} waits for
    // "Refiners". Returns null if the table never appears.
    ui::WikiTableView* open_leaf(ui::WikiPage& page, const QStringList& path) {
        page.navigate_to(path);
        EXPECT_TRUE(wait_for([&] { return page.leaf_table(path.back()) != nullptr; }));
        return page.leaf_table(path.back());
    }
};

TEST_F(WikiData, WarmupFetchesEveryLeafInOrderAndALeafThenNeedsNoRequest) {
    auto page = page_after_first_pass();
    std::vector<std::string> leaves;
    for (const auto& request : fake_.requests()) {
        // The page may talk to other addresses too; leaf lists are told apart by the /pub/ prefix.
        if (request.method == "GET" && request.path.rfind("/pub/", 0) == 0) leaves.push_back(request.path);
    }
    // The exact count and both ends are pinned, so adding, dropping or moving a leaf in the
    // warm-up has to be matched here.
    ASSERT_EQ(leaves.size(), 36u);
    EXPECT_EQ(leaves.front(), "/pub/weapons");
    EXPECT_EQ(leaves.back(), "/pub/locations");
    // The chain list stays out of the warm-up and is fetched when a chain is looked up, as the
    // entity lookup test shows.
    EXPECT_EQ(requests_to("GET", "/pub/missionchains"), 0u);

    // Forgets the warm-up's own requests, so the zero below speaks for opening the leaf alone.
    fake_.clear_requests();
    auto* table = open_leaf(*page, {"Tools", "Refiners"});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(fake_.requests().size(), 0u);
    EXPECT_EQ(page->cache_thread("Refiners"), "wiki-refiners");
    EXPECT_EQ(table->table()->total_count(), 2);
    EXPECT_EQ(table->chosen_keys(), data::DEFAULT_COLUMNS("refiners"));
}

TEST_F(WikiData, RefreshesOnlyTheListsThatChanged) {
    auto page = page_after_first_pass(milliseconds(20));
    auto* weapons = open_leaf(*page, {"Weapons"});
    // A second open leaf whose list stays the same: if a refresh reported it as well, the count
    // below would go past one.
    ASSERT_NE(open_leaf(*page, {"Tools", "Refiners"}), nullptr);
    // Attached after both leaves are open, so signals from their first loading are not counted.
    QSignalSpy loaded(page.get(), &ui::WikiPage::data_loaded);
    wait_passes(*page, 2);
    EXPECT_EQ(loaded.count(), 0);

    Json changed = fake_.fixture("pub/weapons");
    // Drops one of the four weapons, which is why the table must end at three rows.
    changed.erase(changed.begin());
    fake_.add_fault(Fault::reply("GET", "/pub/weapons", 200, changed, 0));
    ASSERT_TRUE(wait_for([&] { return loaded.count() >= 1; }));
    // Further passes fetch the same shortened list again. The count has to stay at one, since a
    // reply equal to the rows held is no change.
    wait_passes(*page, 2);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "Weapons");
    EXPECT_EQ(weapons->table()->total_count(), 3);
}

TEST_F(WikiData, AnOfflineRefreshKeepsRowsAndFiles) {
    auto page = page_after_first_pass(milliseconds(20));
    auto* weapons = open_leaf(*page, {"Weapons"});
    ASSERT_EQ(weapons->table()->total_count(), 4);
    for (const auto& category : {"weapons", "armorsets", "mobs", "materials", "refiners"}) {
        // Failing replies stand in for being offline; the lists were already fetched and cached by
        // the first pass.
        fake_.add_fault(Fault::reply("GET", std::string("/pub/") + category, 503, {{"error", "down"}}, 0));
    }
    // Includes the successful requests so far. The growth checked below proves that refreshes went
    // out, without which the kept rows would prove nothing.
    const size_t failures_before = fake_.requests_to("GET", "/pub/weapons").size();
    wait_passes(*page, 2);
    EXPECT_GT(fake_.requests_to("GET", "/pub/weapons").size(), failures_before);  // it did ask again
    EXPECT_EQ(weapons->table()->total_count(), 4);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "cache" / "weapons.json"));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "cache" / "mobs.json"));
}

TEST_F(WikiData, TwoViewLeavesAndEntityLookup) {
    auto page = page_after_first_pass(milliseconds(20));
    ASSERT_NE(open_leaf(*page, {"Mobs"}), nullptr);
    QSignalSpy alt_loaded(page.get(), &ui::WikiPage::alt_data_loaded);
    // Switches the leaf to its second table, whose rows are mob maturities derived from the mob
    // list rather than fetched.
    page->choose_toggle("Mobs", true);
    ASSERT_TRUE(wait_for([&] { return alt_loaded.count() == 1; }));
    auto* maturities = page->alt_table("Mobs");
    ASSERT_NE(maturities, nullptr);
    EXPECT_TRUE(maturities->isVisible());
    EXPECT_EQ(maturities->table()->total_count(), 10);
    wait_passes(*page, 2);
    EXPECT_EQ(alt_loaded.count(), 1);  // derived once

    Json mobs = fake_.fixture("pub/mobs");
    // Takes out the second mob, so the list differs and the maturities have to be derived a second
    // time.
    mobs.erase(mobs.begin() + 1);
    fake_.add_fault(Fault::reply("GET", "/pub/mobs", 200, mobs, 0));
    ASSERT_TRUE(wait_for([&] { return alt_loaded.count() == 2; }));

    // The row is built from the changed list, the same data the page now holds. It is a maturity,
    // yet activating it must open the mob it belongs to, here Atrox.
    const Json row = data::flatten_mobs_to_maturities(mobs).at(2);
    emit maturities->row_activated(row);
    ASSERT_TRUE(wait_for([&] { return page->path() == QStringList({"Mobs", "Atrox"}); }));
    ASSERT_NE(page->detail_view(), nullptr);
    EXPECT_EQ(page->detail_view()->item()["Name"], "Atrox");

    // No wait is needed: the missions are in memory after the warm-up, so the view exists when
    // navigate_to returns.
    page->navigate_to({"Missions", "Twin"});
    ASSERT_NE(page->detail_view(), nullptr);
    EXPECT_EQ(page->detail_view()->item()["Type"], "Mission");

    // This name is found among the chains, whose list is not held yet. The view therefore comes
    // after one request, and the test has to wait for it.
    fake_.clear_requests();
    page->navigate_to({"Missions", "Lone Chain"});
    ASSERT_TRUE(wait_for([&] { return page->detail_view() != nullptr; }));
    EXPECT_EQ(requests_to("GET", "/pub/missionchains"), 1u);
    EXPECT_EQ(page->detail_view()->item()["Type"], "MissionChain");
    ASSERT_NE(page->detail_view()->edit_button(), nullptr);

    // An unknown name leaves no detail view, and the one opened before must be gone too.
    page->navigate_to({"Weapons", "No Such Weapon"});
    EXPECT_EQ(page->detail_view(), nullptr);
}

TEST_F(WikiData, EditAddressOfAMissionChain) {
    auto page = page_after_first_pass();
    page->navigate_to({"Missions", "Lone Chain"});
    ASSERT_TRUE(wait_for([&] { return page->detail_view() != nullptr; }));
    auto* button = page->detail_view()->edit_button();
    ASSERT_NE(button, nullptr);
    // The address goes to the test's opener, which records it.
    button->click();
    ASSERT_EQ(opener_.opened().size(), 1u);
    // The space in the name is written as "~", and view=chains tells the chain from a mission
    // under the same path.
    EXPECT_EQ(opener_.opened()[0],
              fake_.site_base() + "/information/missions/Lone~Chain?mode=edit&view=chains");
}

TEST_F(WikiData, ColumnPreferencesFromAndToTheAccount) {
    auto page = make_page();
    // Only lists of texts count: "oops" and ["upm", 3] are skipped.
    ASSERT_TRUE(wait_for([&] { return config_.wiki_column_prefs().contains("weapons"); }));
    const Json prefs = config_.wiki_column_prefs();
    EXPECT_EQ(prefs["weapons"], Json::parse(R"(["dps","dpp"])"));
    EXPECT_FALSE(prefs.contains("refiners"));
    EXPECT_FALSE(prefs.contains("scanners"));

    auto* weapons = open_leaf(*page, {"Weapons"});
    ASSERT_NE(weapons, nullptr);
    // The account's choice takes the place of the default columns.
    EXPECT_EQ(weapons->chosen_keys(), (std::vector<std::string>{"dps", "dpp"}));
    weapons->apply_column_choice({"dps", "upm"});
    // The config holds the choice as soon as the call returns; the account hears of it later,
    // hence the wait further down.
    EXPECT_EQ(config_.wiki_column_prefs()["weapons"], Json::parse(R"(["dps","upm"])"));
    EXPECT_TRUE(std::filesystem::exists(config_path_));
    ASSERT_TRUE(wait_for([&] { return requests_to("PUT", "/api/users/preferences") == 1; }));
    const auto put = fake_.requests_to("PUT", "/api/users/preferences").at(0);
    const Json body = Json::parse(put.body);
    // The account key is the fixed prefix followed by the list's name.
    EXPECT_EQ(body["key"], "wiki.nav-columns-weapons");
    EXPECT_EQ(body["data"], Json::parse(R"(["dps","upm"])"));

    // The same choice again changes nothing and sends nothing.
    weapons->apply_column_choice({"dps", "upm"});
    // Gives a wrongly queued request a turn before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(requests_to("PUT", "/api/users/preferences"), 1u);
}

TEST_F(WikiData, CleanupDoesNotWaitForAFetchUnderWay) {
    // Atomic, so that the count can be raised from a thread other than the one that reads it.
    std::atomic<int> answered{0};
    fake_.set_request_observer([&answered](const fake::RecordedRequest& request, int) {
        if (request.path == "/pub/weapons") ++answered;
    });
    // Set before the page is made, because weapons is the first leaf the warm-up asks for.
    fake_.add_fault(Fault::delayed("GET", "/pub/weapons", milliseconds(5000)));
    {
        auto page = make_page();
        // Cleanup must meet a request that is already waiting, not a warm-up that has yet to
        // start.
        ASSERT_TRUE(wait_for([&] { return requests_to("GET", "/pub/weapons") == 1; }));
        page->cleanup();
        EXPECT_EQ(answered.load(), 0);  // cleanup returned while the fetch still waited
    }                                   // the page goes while its warm-up still fetches
    // Lets the held reply go without sitting out the five seconds. It now reaches a worker whose
    // page is already destroyed, which must end without harm.
    fake_.release_delayed();
    ASSERT_TRUE(wait_for([&] { return answered.load() == 1; }));
    QCoreApplication::processEvents();
    // The warm-up saw the stop flag: no further leaf was asked for.
    EXPECT_EQ(requests_to("GET", "/pub/armorsets"), 0u);
}

}  // namespace
}  // namespace vardant::test
