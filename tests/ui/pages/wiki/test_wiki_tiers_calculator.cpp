// The tier calculator over the rifle's recorded tier: the worked costs, the
// three markup sources, the store it writes, and a slow account that must
// not hold up the GUI thread.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "client/data/markup_stores.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/tiers_widget.h"
#include "tests/ui/pages/wiki/item_view_test_support.h"

namespace vardant::test {
namespace {

using data::MarkupSource;
using ui::TiersWidget;

// Fixture for calculators built directly on the Sample Rifle's tiers, without the surrounding
// detail view. A test edits markups through the widget, reads the result back as joined text rows,
// and then looks into the local store or the fake account for what was saved. Saving and loading
// run after the edit, so stored values are polled with wait_for, while rows and summaries can be
// read at once.
class WikiTiersCalculator : public ItemViewTest {
protected:
    // A null client gives a calculator with no account, working from the local store alone. The
    // family is the key under which the markups are stored, so two calculators with the same
    // family share their values.
    std::unique_ptr<TiersWidget> calculator(std::shared_ptr<api::VardantClient> client,
                                            const std::string& family = "Weapon") {
        auto widget = std::make_unique<TiersWidget>(record("weapons", "Sample Rifle")["Tiers"], family,
                                                    std::move(client), fast_timing());
        widget->resize(900, 500);
        widget->show();
        return widget;
    }
    static std::vector<std::string> rows(const TiersWidget& widget) {
        return joined_rows(widget.row_texts());
    }
    static std::string summary(const TiersWidget& widget, int index) {
        return joined_cells(widget.summary_texts(index));
    }
    static void type_markup(TiersWidget& widget, int row, double value) {
        widget.markup_box(row)->setValue(value);  // as the user's edit, with its change signal
    }
    // Row 1 is skipped on purpose: the stored array then has to fill the gap, giving
    // [120.0,100,200.0].
    void set_tier2_markups(TiersWidget& widget) {
        widget.select_tier(2);
        type_markup(widget, 0, 120.0);
        type_markup(widget, 2, 200.0);
    }
    static Json member(const Json& object, const char* key) {
        // Indexing a const nlohmann object with a missing key is undefined, so absence is turned
        // into null first. Polls rely on this while nothing has been saved yet: null dumps as
        // "null" and simply does not match.
        return object.is_object() && object.contains(key) ? object[key] : Json();
    }
    Json weapon_member() { return member(stored(data::LOCAL_MARKUPS_PATH()), "Weapon"); }
    // A delayed answer that reaches its wait after a release waits again: the
    // waits release until the condition holds.
    bool release() {
        fake_.release_delayed();
        // The constant true lets the call stand in front of && in a wait condition, so that
        // answers are released on each poll.
        return true;
    }
    // Holds a GET for 30 seconds unless released sooner, long enough for a test to look at the
    // state before the answer. A PUT to the same path is not held.
    fake::Fault delayed(const std::string& path) {
        fake::Fault fault;
        fault.method = "GET";
        fault.path = path;
        fault.delay = std::chrono::seconds(30);
        return fault;
    }
};

// Each row is unit value, amount, markup and cost: 0.36 x 20 = 7.20, and at 120% 8.64. The current
// tier sums to 12.35 PED without markup; the markups add 1.44 + 0.75 = 2.19, which makes 14.54.
TEST_F(WikiTiersCalculator, WorkedCostsOfCustomMarkups) {
    auto widget = calculator(nullptr);
    EXPECT_EQ(widget->selected_tier(), 1);
    EXPECT_TRUE(widget->notice()->isVisibleTo(widget.get()));
    set_tier2_markups(*widget);
    EXPECT_EQ(rows(*widget),
              (std::vector<std::string>{
                  "Ganganite Ingot|0.3600|20|120.00%|8.64", "Garcen Lubricant|0.2000|15|100.00%|3.00",
                  "Pile of Garnets|0.1500|5|200.00%|1.50", "Blazar Fragment|0.0000|200|100.00%|0.00",
                  "Tier 2 Component|0.1400|10|100.00%|1.40"}));
    EXPECT_EQ(summary(*widget, 0), "Current Tier|12.35 PED|2.19 PED|14.54 PED");
    // Adds tier 1, 6.12 PED without any markup, to tier 2: 6.12 + 12.35 = 18.47.
    EXPECT_EQ(summary(*widget, 1), "Up To Tier 2|18.47 PED|2.19 PED|20.66 PED");
    EXPECT_FALSE(widget->notice()->isVisibleTo(widget.get()));

    widget->select_tier(1);
    EXPECT_EQ(rows(*widget)[0], "Lysterium Ingot|0.0300|120|100.00%|3.60");
    EXPECT_EQ(summary(*widget, 0), "Current Tier|6.12 PED|0.00 PED|6.12 PED");

    // The save follows the last change, in the store's format.
    ASSERT_TRUE(wait_for([&] { return !weapon_member().is_null(); }));
    // The text is compared as well as the values: edited cells are stored as 120.0, the untouched
    // one between them as 100, untouched rows after the last edit are left out, and the custom
    // source is not written.
    EXPECT_EQ(stored(data::LOCAL_MARKUPS_PATH()).dump(), R"({"Weapon":{"2":[120.0,100,200.0]}})");

    // A new calculator of the family shows the stored markups.
    auto again = calculator(nullptr);
    again->select_tier(2);
    EXPECT_EQ(summary(*again, 0), "Current Tier|12.35 PED|2.19 PED|14.54 PED");
}

TEST_F(WikiTiersCalculator, StoredMarkupBelowTheMinimumShowsAsUsed) {
    // Written before the calculator exists, as it has to find the value when it loads. The key {1,
    // 0} is tier 1, row 0.
    data::save_tier_store_file(data::TierStoreChanges{"Weapon", {{{1, 0}, 90.0}}, MarkupSource::custom});
    auto widget = calculator(nullptr);
    // 0.03 x 120 = 3.60, and at 90% 3.24: the stored value is neither raised to 100 nor dropped,
    // although a box's minimum is 100.
    EXPECT_EQ(rows(*widget)[0], "Lysterium Ingot|0.0300|120|90.00%|3.24");
    EXPECT_EQ(rows(*widget)[1], "Melchi Crystal|0.0400|38|100.00%|1.52");
    EXPECT_EQ(widget->markup_box(1)->minimum(), 100.0);
}

TEST_F(WikiTiersCalculator, NoTiersShowsDisabledButtons) {
    TiersWidget widget(Json::array(), "Weapon", nullptr, fast_timing());
    // All ten buttons exist even without data; they are disabled, not left out.
    for (int tier = 1; tier <= 10; ++tier) EXPECT_FALSE(widget.tier_button(tier)->isEnabled()) << tier;
    EXPECT_EQ(widget.no_data_text(), "No material information available for this tier.");
    EXPECT_EQ(widget.table(), nullptr);
    EXPECT_FALSE(widget.summary_card()->isVisibleTo(&widget));
}

TEST_F(WikiTiersCalculator, MarketSourceWaitsForTheExchange) {
    // The fault must be in place before the calculator is built, since the calculator asks for the
    // exchange on its own.
    fake_.add_fault(delayed("/api/market/exchange"));
    auto widget = calculator(signed_out_);
    set_tier2_markups(*widget);
    // Waiting until the request has arrived makes the next check meaningful: the button is
    // disabled while the answer is outstanding.
    ASSERT_TRUE(wait_for([&] { return requests_to("GET", "/api/market/exchange") == 1; }));
    EXPECT_FALSE(widget->source_button(MarkupSource::market)->isEnabled());
    ASSERT_TRUE(
        wait_for([&] { return release() && widget->source_button(MarkupSource::market)->isEnabled(); }));
    // Signed out: no inventory markups, ever.
    EXPECT_FALSE(widget->source_button(MarkupSource::inventory)->isEnabled());

    widget->choose_source(MarkupSource::market);
    // The boxes can be edited only under the custom source.
    EXPECT_FALSE(widget->markup_box(0)->isEnabled());
    EXPECT_EQ(rows(*widget)[0], "Ganganite Ingot|0.3600|20|150.00%|10.80");
    EXPECT_EQ(rows(*widget)[2], "Pile of Garnets|0.1500|5|200.00%|1.50");
    // 7.20 at 150% is 10.80, a markup of 3.60; with 0.75 for the garnets that makes 4.35, and
    // 12.35 + 4.35 = 16.70.
    EXPECT_EQ(summary(*widget, 0), "Current Tier|12.35 PED|4.35 PED|16.70 PED");
    ASSERT_TRUE(wait_for([&] { return stored(data::LOCAL_MARKUPS_PATH()).contains("_source"); }));
    EXPECT_EQ(stored(data::LOCAL_MARKUPS_PATH())["_source"], "market");

    widget->choose_source(MarkupSource::custom);
    EXPECT_TRUE(widget->markup_box(0)->isEnabled());
    // Custom is the default and is stored as the absence of _source, so switching back removes the
    // key and leaves the typed markups as they were.
    ASSERT_TRUE(wait_for([&] { return !stored(data::LOCAL_MARKUPS_PATH()).contains("_source"); }));
    EXPECT_EQ(weapon_member().dump(), R"({"2":[120.0,100,200.0]})");
    EXPECT_TRUE(fake_.requests_to("PUT", "/api/users/preferences").empty());
}

TEST_F(WikiTiersCalculator, InventorySourceMatchesByExchangeId) {
    // Holding the exchange separates the two inputs: the inventory can arrive and enable its
    // button while the ids needed for matching are still missing.
    fake_.add_fault(delayed("/api/market/exchange"));
    auto widget = calculator(site_);
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    set_tier2_markups(*widget);
    ASSERT_TRUE(wait_for([&] { return widget->source_button(MarkupSource::inventory)->isEnabled(); }));
    // No exchange ids yet: the custom markups stand.
    widget->choose_source(MarkupSource::inventory);
    EXPECT_EQ(summary(*widget, 0), "Current Tier|12.35 PED|2.19 PED|14.54 PED");
    ASSERT_TRUE(
        wait_for([&] { return release() && rows(*widget)[0] == "Ganganite Ingot|0.3600|20|130.00%|9.36"; }));
    // 7.20 at 130% is 9.36, a markup of 2.16; with the garnets' 0.75 that gives 2.91.
    EXPECT_EQ(summary(*widget, 0), "Current Tier|12.35 PED|2.91 PED|15.26 PED");
    // The account copy carries the source as well.
    ASSERT_TRUE(wait_for([&] { return account_value(std::string(data::PREF_KEY)).contains("_source"); }));
    EXPECT_EQ(account_value(std::string(data::PREF_KEY))["_source"], "inventory");
}

TEST_F(WikiTiersCalculator, SlowAccountDoesNotHoldTheGuiThread) {
    ASSERT_TRUE(site_->save_preference(std::string(data::PREF_KEY),
                                       Json::parse(R"({"Weapon": {"1": [110.0]}, "Finder": {"1": [105]}})")));
    fake::Fault slow = delayed("/api/users/preferences");
    slow.delay = std::chrono::seconds(2);
    fake_.add_fault(slow);
    // Both flags start as true, the failing value, so the test also fails if the timer never runs.
    bool loaded_at_timer = true;
    bool editable_at_timer = true;
    TiersWidget* built = nullptr;
    // Runs on a pass of the event loop while the account's answer is held. A constructor that
    // waited for the account would delay it until the store was already loaded.
    QTimer::singleShot(0, [&] {
        loaded_at_timer = built->store_loaded();
        editable_at_timer =
            built->markup_box(0)->isEnabled() || built->source_button(MarkupSource::custom)->isEnabled();
        fake_.release_delayed();
    });
    std::unique_ptr<ui::WikiDetailView> view(
        ui::make_detail_view("weapons", view_args(record("weapons", "Sample Rifle"), site_)));
    TiersWidget* widget = view->findChild<TiersWidget*>();
    ASSERT_NE(widget, nullptr);
    // Must be set before the event loop runs, because the timer's callback uses it without a null
    // check.
    built = widget;
    ASSERT_TRUE(wait_for([&] { return release() && widget->store_loaded(); }));
    EXPECT_FALSE(loaded_at_timer);
    EXPECT_FALSE(editable_at_timer);
    EXPECT_TRUE(widget->markup_box(0)->isEnabled());
    // The account's 110% has arrived: 3.60 x 1.1 = 3.96.
    EXPECT_EQ(rows(*widget)[0], "Lysterium Ingot|0.0300|120|110.00%|3.96");
}

// Both calculators load the same state and then edit different cells of one tier. Each save has to
// merge its own cell into what is stored; writing the whole tier back would lose the other's
// value. The Finder entry stands for a family that neither of them touches.
TEST_F(WikiTiersCalculator, TwoCalculatorsKeepEachOthersChanges) {
    ASSERT_TRUE(
        site_->save_preference(std::string(data::PREF_KEY), Json::parse(R"({"Finder": {"1": [105]}})")));
    auto first = calculator(site_);
    auto second = calculator(site_);
    ASSERT_TRUE(wait_for([&] { return first->store_loaded() && second->store_loaded(); }));
    first->select_tier(2);
    type_markup(*first, 0, 120.0);
    second->select_tier(2);
    type_markup(*second, 1, 130.0);
    const std::string both = R"({"2":[120.0,130.0]})";
    ASSERT_TRUE(wait_for([&] { return weapon_member().dump() == both; })) << weapon_member().dump();
    ASSERT_TRUE(wait_for([&] {
        const Json account = account_value(std::string(data::PREF_KEY));
        return member(account, "Weapon").dump() == both;
    })) << account_value(std::string(data::PREF_KEY)).dump();
    EXPECT_EQ(account_value(std::string(data::PREF_KEY))["Finder"].dump(), "{\"1\":[105]}");
}

TEST_F(WikiTiersCalculator, PendingSaveIsDoneWhenTheCalculatorGoes) {
    {
        ui::WikiTiming slow = fast_timing();
        // An hour means the debounce cannot fire during the test, so the value in the store can
        // only come from the calculator's end at the closing brace.
        slow.save_debounce = std::chrono::hours(1);
        TiersWidget widget(record("weapons", "Sample Rifle")["Tiers"], "ArmorSet", nullptr, slow);
        widget.select_tier(2);
        type_markup(widget, 1, 111.0);
    }
    EXPECT_EQ(stored(data::LOCAL_MARKUPS_PATH()).dump(), R"({"ArmorSet":{"2":[100,111.0]}})");
}

}  // namespace
}  // namespace vardant::test
