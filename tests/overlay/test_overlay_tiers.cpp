// The detail card's Tier Calculator: its tier buttons, the worked sums, what
// a save writes to the file and the account, how stored documents load, the
// three markup sources, and an account that must not hold up the GUI thread.
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include "client/overlay/item_card/overlay_tiers.h"
#include "client/platform/file_system.h"
#include "tests/overlay/markup_calc_rig.h"

namespace vardant::test {
namespace {

using data::MarkupSource;
using overlay::item_card::OverlayTiersWidget;

// The tests use these paths to hold or delay requests and to count them. A path that differs from
// the one the client asks for would leave its hold without effect and its count at 0.
const char kMarketPath[] = "/api/market/exchange";
const char kInventoryPath[] = "/api/users/inventory/markups";
const char kPreferencesPath[] = "/api/users/preferences";

// The tests edit a shown widget and then compare what reached the local file, through stored(),
// with what reached the account, through tier_puts() and account(). The rig underneath supplies
// the clients, the fake service and the records.
class OverlayTiers : public MarkupCalcTest {
protected:
    // The default timing comes from fast(), so a save follows soon after a change. Tests about
    // bursts or pending changes pass a default-built CostCalcTiming instead. The caller owns the
    // widget, and destroying it is itself a tested step.
    std::unique_ptr<OverlayTiersWidget> calculator(const Json& record,
                                                   std::shared_ptr<api::VardantClient> client,
                                                   overlay::item_card::CostCalcTiming timing = fast()) {
        auto widget = std::make_unique<OverlayTiersWidget>(record, std::move(client), timing);
        widget->resize(312, 330);
        widget->show();
        return widget;
    }
    // Without a client there is no account to wait for: the markups from the file are in place
    // when the constructor returns, and callers read the boxes at once. With a signed-in client
    // they must wait for store_loaded() first.
    std::unique_ptr<OverlayTiersWidget> rifle(std::shared_ptr<api::VardantClient> client = nullptr) {
        return calculator(record("weapons", "Harbor Scout Rifle"), std::move(client));
    }
    // Call this before building a widget, which reads the file when it is made. The return type is
    // void because ASSERT_TRUE needs it; a failure leaves this helper but not the calling test.
    static void write_store(const Json& document) {
        ASSERT_TRUE(data::write_store_file(data::LOCAL_MARKUPS_PATH(), document));
    }
    // Null until a first save has written the file, which is what the save tests wait on.
    static Json stored() { return file(data::LOCAL_MARKUPS_PATH()); }
    // A row joins name, amount, markup and cost with bars. "Lysterium Ingot|100|95%|2.85" is 100
    // pieces worth 3.00 at 100%, costed at 95%.
    static std::vector<std::string> rows(const OverlayTiersWidget& widget) {
        return joined_rows(widget.row_texts());
    }
    // Index 0 is the selected tier alone, index 1 the sum of the tiers up to it.
    static std::string summary(const OverlayTiersWidget& widget, int index) {
        return joined(widget.summary_texts(index));
    }
    static std::vector<QString> boxes(const OverlayTiersWidget& widget) {
        std::vector<QString> texts;
        for (int row = 0; row < widget.row_count(); ++row) texts.push_back(widget.markup_box(row)->text());
        return texts;
    }
    // The PUT bodies of the tier store, in order.
    std::vector<Json> tier_puts() const {
        // A PUT body names its preference under "key" and carries the document under "data".
        // Bodies for another key are left out, and the bare document is kept so that it compares
        // directly with the file's content.
        std::vector<Json> bodies;
        for (const auto& request : fake_.requests_to("PUT", kPreferencesPath)) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (body.value("key", "") == data::PREF_KEY) bodies.push_back(body["data"]);
        }
        return bodies;
    }
};

double number(const QString& text) { return text.toDouble(); }

TEST_F(OverlayTiers, TierButtonsFollowTheRecord) {
    const auto widget = rifle();
    EXPECT_EQ(widget->family(), "Weapon");
    EXPECT_EQ(widget->selected_tier(), 1);
    for (int tier = 1; tier <= 10; ++tier) {
        QPushButton* button = widget->tier_button(tier);
        EXPECT_TRUE(button->isEnabled()) << tier;
        // Buttons 3 to 10 are dashed yet enabled, so the border style must not be read as the
        // enabled state.
        EXPECT_EQ(button->styleSheet().contains("dashed"), tier >= 3) << tier;
    }
    // The accent background marks the selected tier, which is tier 1 on opening.
    EXPECT_TRUE(widget->tier_button(1)->styleSheet().contains("background: #00ccff"));
    EXPECT_FALSE(widget->tier_button(2)->styleSheet().contains("background: #00ccff"));
    // Rows in class order, whatever the record's order.
    EXPECT_EQ(rows(*widget),
              (std::vector<std::string>{"Lysterium Ingot|100|100%|3.00", "Melchi Crystal|30|100%|1.20",
                                        "Pile of Garnets|4|100%|0.60", "Blazar Fragment|150|100%|0.00",
                                        "Tier 1 Component|12|100%|1.20"}));
    EXPECT_TRUE(widget->footer_visible());

    struct Case {
        const char* what;
        Json record;
        const char* notice;
    };
    // Two kinds of emptiness with their own notices: a record without tiers, and a tier whose
    // material list is empty. Both leave no rows and hide the footer.
    const Case cases[] = {
        {"no tiers", record("weapons", "Long Blade"), "No tier data available"},
        {"a tier without materials",
         Json::parse(
             R"({"Name": "Bare", "Type": "Finder", "Tiers": [{"Properties": {"Tier": 1}, "Materials": []}]})"),
         "No material data"},
    };
    for (const Case& c : cases) {
        const auto empty = calculator(c.record, nullptr);
        EXPECT_EQ(empty->notice_text().toStdString(), c.notice) << c.what;
        EXPECT_EQ(empty->row_count(), 0) << c.what;
        EXPECT_FALSE(empty->footer_visible()) << c.what;
    }
    // Without tiers there is nothing to select, so the ten buttons are disabled, unlike the
    // rifle's above.
    const auto none = calculator(record("weapons", "Long Blade"), nullptr);
    for (int tier = 1; tier <= 10; ++tier) EXPECT_FALSE(none->tier_button(tier)->isEnabled()) << tier;
}

TEST_F(OverlayTiers, SumsOfATierAndOfTheTiersUpToIt) {
    // The lists go by row position within a family and tier. Tier 3 stores one value, so its
    // remaining rows stand at 100.
    write_store(Json::parse(R"({"Weapon": {"1": [150, 150], "2": [200, 120, 100, 100, 300], "3": [110]}})"));
    const auto pistol = calculator(record("weapons", "Tideline Pistol"), nullptr);
    EXPECT_EQ(rows(*pistol),
              (std::vector<std::string>{"Copper Ingot|10|150%|7.50", "Zinc Ingot|4|150%|6.00"}));
    // Columns are the base value, the markup's share and the total. Copper is 5.00 at 150% = 7.50
    // and zinc 4.00 at 150% = 6.00, so 9.00 + 4.50 = 13.50. The pistol uses the same "Weapon"
    // markups as the rifle.
    EXPECT_EQ(summary(*pistol, 0), "Tier 1|9.00|4.50|13.50");

    // Each tier with its own stored markups.
    const auto widget = rifle();
    // Adds up the tiers' own cells as they are selected one after the other, to compare with the
    // "Up to 3" line.
    double tiers_total = 0.0;
    double tiers_tt = 0.0;
    for (int tier = 1; tier <= 3; ++tier) {
        widget->select_tier(tier);
        const std::vector<QString> own = widget->summary_texts(0);
        EXPECT_EQ(own[0].toStdString(), "Tier " + std::to_string(tier));
        tiers_tt += number(own[1]);
        tiers_total += number(own[3]);
    }
    const std::vector<QString> up_to = widget->summary_texts(1);
    EXPECT_EQ(up_to[0], "Up to 3");
    // The cells are rounded to two decimals, so a sum of rounded cells can differ from the rounded
    // sum. The tolerance of 0.015 lets a difference of one cent through and stops two.
    EXPECT_NEAR(number(up_to[1]), tiers_tt, 0.015);
    EXPECT_NEAR(number(up_to[3]), tiers_total, 0.015);
    EXPECT_NEAR(number(up_to[2]), tiers_total - tiers_tt, 0.015);
    // Going back to a tier shows its own list again; the visits to the others must not have mixed
    // their markups.
    widget->select_tier(2);
    EXPECT_EQ(boxes(*widget), (std::vector<QString>{"200%", "120%", "100%", "100%", "300%"}));
}

TEST_F(OverlayTiers, ASaveStoresOnlyTheChangedCells) {
    const auto widget = rifle();
    widget->select_tier(4);
    // Row 2 is the third cell. The saved list reaches up to the changed row, with 100 for the two
    // rows before it and nothing for the rows after it.
    widget->markup_box(2)->setValue(137.0);
    ASSERT_TRUE(wait_for([&] { return !stored().is_null(); }));
    // The gaps stay integers and the markup a real.
    EXPECT_EQ(stored(), Json::parse(R"({"Weapon": {"4": [100, 100, 137.0]}})"));
    // Json equality compares an integer and a real by value, so 137 would equal 137.0 above. The
    // dumped text shows which type was written.
    EXPECT_EQ(stored().dump(), R"({"Weapon":{"4":[100,100,137.0]}})");
}

TEST_F(OverlayTiers, SavesKeepEveryOtherFamilyInTheFileAndTheAccount) {
    // The account holds "ArmorSet" (the fixture); the file holds "Finder".
    write_store(Json::parse(R"({"Finder": {"2": [130]}})"));
    const auto widget = rifle(site_);
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    // Choosing a source whose button is disabled changes nothing, so the market data must be in
    // before the choice below.
    ASSERT_TRUE(wait_for([&] { return widget->source_button(MarkupSource::market)->isEnabled(); }));
    widget->markup_box(0)->setValue(150.0);
    widget->choose_source(MarkupSource::market);
    // The edit and the source change go out together in one PUT. Waiting for it also covers the
    // file, which is read right afterwards without a wait of its own.
    ASSERT_TRUE(wait_for([&] { return tier_puts().size() == 1; }));
    // Each place is merged with its own former content: "Finder" stays in the file and "ArmorSet"
    // in the account, and neither is copied across.
    EXPECT_EQ(stored(),
              Json::parse(R"({"Finder": {"2": [130]}, "Weapon": {"1": [150.0]}, "_source": "market"})"));
    EXPECT_EQ(
        tier_puts()[0],
        Json::parse(R"({"ArmorSet": {"1": [110, 120.5]}, "Weapon": {"1": [150.0]}, "_source": "market"})"));
    EXPECT_EQ(account(data::PREF_KEY), tier_puts()[0]);

    widget->choose_source(MarkupSource::custom);
    ASSERT_TRUE(wait_for([&] { return tier_puts().size() == 2; }));
    // Custom is the default and is stored as the absence of "_source", so switching back has to
    // remove the key from both places.
    EXPECT_FALSE(stored().contains("_source"));
    EXPECT_FALSE(tier_puts()[1].contains("_source"));
    EXPECT_EQ(tier_puts()[1]["ArmorSet"], Json::parse(R"({"1": [110, 120.5]})"));
}

TEST_F(OverlayTiers, StoredDocumentsLoadByTheStoreRules) {
    struct Case {
        const char* what;
        const char* document;
        std::vector<QString> tier1;
    };
    const std::vector<QString> plain{"100%", "100%", "100%", "100%", "100%"};
    // One bad entry discards the whole list of its tier: [120, "x"] gives 100 for the first row
    // too, not 120. A bad tier key costs just that key, so "1" still loads beside "abc".
    const Case cases[] = {
        {"underscore and non-numeric keys are skipped",
         R"({"Weapon": {"_1": [300], "abc": [300], "1x": [300], "1": [120, 130]}})",
         {"120%", "130%", "100%", "100%", "100%"}},
        {"numeric text converts", R"({"Weapon": {"1": ["150"]}})", {"150%", "100%", "100%", "100%", "100%"}},
        {"a text drops the tier's list", R"({"Weapon": {"1": [120, "x"]}})", plain},
        {"a null drops the tier's list", R"({"Weapon": {"1": [null, 120]}})", plain},
        {"another family is not this one's", R"({"ArmorSet": {"1": [150]}})", plain},
        {"not an object", R"([1, 2])", plain},
    };
    // A new widget per case, because the file is read when the widget is made.
    for (const Case& c : cases) {
        write_store(Json::parse(c.document));
        const auto widget = rifle();
        EXPECT_EQ(boxes(*widget), c.tier1) << c.what;
    }
    // An unreadable file opens with every row at 100.
    platform::write_file_atomically(data::LOCAL_MARKUPS_PATH(), "{not json");
    EXPECT_EQ(boxes(*rifle()), plain);
}

TEST_F(OverlayTiers, MarketAndInventoryWaitForTheirData) {
    // The holds must be in place before the widget is made, since it sends its requests on its
    // own.
    hold("GET", kMarketPath);
    hold("GET", kInventoryPath);
    const auto widget = rifle(site_);
    // Seeing the requests arrive shows that the buttons below are disabled for lack of an answer,
    // not because nothing was asked.
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded() && requests("GET", kInventoryPath) == 1; }));
    ASSERT_TRUE(wait_for([&] { return requests("GET", kMarketPath) == 1; }));
    EXPECT_FALSE(widget->source_button(MarkupSource::market)->isEnabled());
    EXPECT_FALSE(widget->source_button(MarkupSource::inventory)->isEnabled());
    widget->choose_source(MarkupSource::market);  // disabled: no change
    EXPECT_EQ(widget->source(), MarkupSource::custom);
    fake_.release_delayed();
    ASSERT_TRUE(wait_for([&] {
        return widget->source_button(MarkupSource::market)->isEnabled() &&
               widget->source_button(MarkupSource::inventory)->isEnabled();
    }));

    // Inventory matches by the material's exchange id; others keep the custom markup.
    widget->choose_source(MarkupSource::inventory);
    // Row 1 alone finds a match in the inventory, 140%. The other rows show their custom markup,
    // which is 100 here.
    EXPECT_EQ(boxes(*widget), (std::vector<QString>{"100%", "140%", "100%", "100%", "100%"}));
    EXPECT_FALSE(widget->markup_box(0)->isEnabled());
    // A market markup below 100 shows as itself, and the cost uses it.
    widget->choose_source(MarkupSource::market);
    // 3.00 at 95% is 2.85, and 1.20 at 120% in the next row is 1.44.
    EXPECT_EQ(rows(*widget)[0], "Lysterium Ingot|100|95%|2.85");
    EXPECT_EQ(rows(*widget)[1], "Melchi Crystal|30|120%|1.44");
    // A spin box clamps its value to its range, so the minimum has to drop to 95 for this row or
    // the box would show 100. Rows at 100 or above keep the usual minimum.
    EXPECT_EQ(widget->markup_box(0)->minimum(), 95.0);
    EXPECT_EQ(widget->markup_box(1)->minimum(), 100.0);
}

TEST_F(OverlayTiers, SignedOutAsksForNoInventory) {
    const auto widget = rifle(signed_out_);
    // Once the market data has arrived the client has demonstrably been at work, which gives the
    // zero counts below their meaning.
    ASSERT_TRUE(wait_for([&] { return widget->source_button(MarkupSource::market)->isEnabled(); }));
    EXPECT_EQ(requests("GET", kInventoryPath), 0u);
    EXPECT_EQ(requests("GET", kPreferencesPath), 0u);
    EXPECT_FALSE(widget->source_button(MarkupSource::inventory)->isEnabled());
}

TEST_F(OverlayTiers, StoredMarketSourceWithoutDataUsesTheCustomMarkups) {
    write_store(Json::parse(R"({"_source": "market", "Weapon": {"1": [130]}})"));
    hold("GET", kMarketPath);
    const auto widget = calculator(record("weapons", "Harbor Scout Rifle"), signed_out_);
    // The stored choice stays "market" while its data is missing; just the numbers fall back to
    // the custom markups, 3.00 at 130% = 3.90. The boxes stay locked because the source is not
    // custom.
    EXPECT_EQ(widget->source(), MarkupSource::market);
    EXPECT_EQ(rows(*widget)[0], "Lysterium Ingot|100|130%|3.90");
    EXPECT_FALSE(widget->markup_box(0)->isEnabled());
    widget->choose_source(MarkupSource::custom);
    EXPECT_TRUE(widget->markup_box(0)->isEnabled());
    ASSERT_TRUE(wait_for([&] { return !stored().contains("_source"); }));
    EXPECT_EQ(stored(), Json::parse(R"({"Weapon": {"1": [130]}})"));
    fake_.release_delayed();
}

TEST_F(OverlayTiers, BurstOfChangesSavesOnce) {
    const auto widget =
        calculator(record("weapons", "Harbor Scout Rifle"), site_, overlay::item_card::CostCalcTiming{});
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    // The five changes run without returning to the event loop, so no save timer can fire between
    // them and the one save carries the last value, 105.
    for (double value : {101.0, 102.0, 103.0, 104.0, 105.0}) widget->markup_box(0)->setValue(value);
    ASSERT_TRUE(wait_for([&] { return tier_puts().size() == 1; }));
    EXPECT_EQ(tier_puts()[0]["Weapon"], Json::parse(R"({"1": [105.0]})"));
    EXPECT_EQ(stored(), Json::parse(R"({"Weapon": {"1": [105.0]}})"));
}

TEST_F(OverlayTiers, SlowAccountDoesNotHoldTheGuiThread) {
    // The document is stored before the delay is set up, so the slow request is the widget's own
    // load.
    ASSERT_TRUE(site_->save_preference(data::PREF_KEY, Json::parse(R"({"Weapon": {"1": [150]}})")));
    fake::Fault slow;
    slow.method = "GET";
    slow.path = kPreferencesPath;
    slow.delay = std::chrono::seconds(2);
    fake_.add_fault(slow);
    bool fired = false;
    // A zero timer fires as soon as the event loop runs. Had the constructor waited for the
    // account, the store would already be loaded when the timer fires, and the check below would
    // fail.
    QTimer::singleShot(0, [&] { fired = true; });
    const auto widget = rifle(site_);
    ASSERT_TRUE(wait_for([&] { return fired; }));
    EXPECT_FALSE(widget->store_loaded());
    // The boxes and source buttons stay locked until the account's document is in, so no edit can
    // be made on top of markups that are about to be replaced.
    EXPECT_FALSE(widget->markup_box(0)->isEnabled());
    EXPECT_FALSE(widget->source_button(MarkupSource::custom)->isEnabled());
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    EXPECT_EQ(widget->markup_box(0)->text(), "150%");
    EXPECT_TRUE(widget->markup_box(0)->isEnabled());
}

TEST_F(OverlayTiers, PendingChangeIsSavedWhenTheWidgetGoes) {
    auto widget =
        calculator(record("weapons", "Harbor Scout Rifle"), site_, overlay::item_card::CostCalcTiming{});
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    widget->markup_box(1)->setValue(175.0);
    // With the default timing the change is still waiting to be saved here. The destructor must
    // write it: the file is checked without a wait, while the account is given time because its
    // request finishes after the widget is gone.
    widget.reset();
    EXPECT_EQ(stored(), Json::parse(R"({"Weapon": {"1": [100, 175.0]}})"));
    ASSERT_TRUE(wait_for([&] { return !account(data::PREF_KEY)["Weapon"].is_null(); }));
    EXPECT_EQ(account(data::PREF_KEY)["Weapon"], Json::parse(R"({"1": [100, 175.0]})"));
    EXPECT_EQ(account(data::PREF_KEY)["ArmorSet"], Json::parse(R"({"1": [110, 120.5]})"));
}

}  // namespace
}  // namespace vardant::test
