// The detail card's Construction Cost: the worked sums, the blueprint store
// it shares by material name with every blueprint and with the wiki, what a
// save writes to the file and the account, and a pending save at close.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>

#include "client/overlay/item_card/overlay_construction.h"
#include "client/platform/file_system.h"
#include "tests/overlay/markup_calc_rig.h"

namespace vardant::test {
namespace {

using overlay::item_card::OverlayConstructionWidget;

class OverlayConstruction : public MarkupCalcTest {
protected:
    // Without a client the file is the only store. The default timing is shortened so that delayed
    // saves come quickly.
    std::unique_ptr<OverlayConstructionWidget> calculator(
        const std::string& name, std::shared_ptr<api::VardantClient> client = nullptr,
        overlay::item_card::CostCalcTiming timing = fast()) {
        auto widget = std::make_unique<OverlayConstructionWidget>(record("blueprints", name),
                                                                  std::move(client), timing);
        widget->resize(312, 200);
        widget->show();
        return widget;
    }
    // Call this before calculator(): with no client, the rows show the stored markups as soon as
    // the widget is built.
    static void write_store(const char* text) {
        std::filesystem::create_directories(data::LOCAL_BP_MARKUPS_PATH().parent_path());
        platform::write_file_atomically(data::LOCAL_BP_MARKUPS_PATH(), text);
    }
    // Gives null while there is no file, so contains() is simply false until the first save.
    static Json stored() { return file(data::LOCAL_BP_MARKUPS_PATH()); }
    static std::vector<std::string> rows(const OverlayConstructionWidget& widget) {
        return joined_rows(widget.row_texts());
    }
};

TEST_F(OverlayConstruction, WorkedSumsAndWhatASaveWrites) {
    // A text member is not a markup.
    write_store(R"({"Oil": 200, "Lye": "cheap"})");
    const auto widget = calculator("Harbor Scout Rifle Blueprint");
    // Each row is name, amount, markup and cost: 5 x 0.10 x 200% = 1.00 and 2 x 1.00 = 2.00. The
    // footer holds the cost without markup, the part markup adds, and the total: 2.50 + 0.50 =
    // 3.00.
    EXPECT_EQ(rows(*widget), (std::vector<std::string>{"Oil|5|200%|1.00", "Iron Ingot|2|100%|2.00"}));
    EXPECT_EQ(joined(widget->footer_texts()), "2.50|0.50|3.00");

    widget->markup_box(1)->setValue(150.0);
    // Iron Ingot at 150% adds 1.00 to the 0.50 from Oil, so the total becomes 2.50 + 1.50 = 4.00.
    EXPECT_EQ(joined(widget->footer_texts()), "2.50|1.50|4.00");
    ASSERT_TRUE(wait_for([&] { return stored().contains("Iron Ingot"); }));
    // The text member Lye is gone: the save writes back only the markups that were read as
    // numbers.
    EXPECT_EQ(stored().dump(), R"({"Iron Ingot":150.0,"Oil":200.0})");

    // Back to 100 removes the name at the next save.
    widget->markup_box(0)->setValue(100.0);
    // 100% is what a material without an entry gets, so nothing is lost by dropping the name.
    ASSERT_TRUE(wait_for([&] { return !stored().contains("Oil"); }));
    EXPECT_EQ(stored().dump(), R"({"Iron Ingot":150.0})");
}

TEST_F(OverlayConstruction, MarkupsAreSharedByMaterialName) {
    write_store(R"({"Oil": 180})");
    const auto twin = calculator("Twin Oil Blueprint");
    // Oil is listed twice and both rows start from the one stored value: 3 x 0.10 x 1.8 = 0.54 and
    // 2 x 0.10 x 1.8 = 0.36.
    EXPECT_EQ(rows(*twin),
              (std::vector<std::string>{"Oil|3|180%|0.54", "Iron Ingot|1|100%|1.00", "Oil|2|180%|0.36"}));
    // One row changes the name's markup, and only that row's box.
    twin->markup_box(2)->setValue(250.0);
    EXPECT_EQ(rows(*twin)[0], "Oil|3|180%|0.54");
    EXPECT_EQ(rows(*twin)[2], "Oil|2|250%|0.50");
    // The file has one entry per name, so the edited row's 250 replaces 180 although the first row
    // still shows the old value.
    ASSERT_TRUE(wait_for([&] { return stored() == Json::parse(R"({"Oil": 250.0})"); }));

    // Another blueprint's tab and the wiki's reader see it.
    const auto other = calculator("Harbor Scout Rifle Blueprint");
    EXPECT_EQ(other->markup_box(0)->text(), "250%");
    EXPECT_EQ(data::load_bp_store(nullptr), (data::BlueprintMarkups{{"Oil", 250.0}}));
}

TEST_F(OverlayConstruction, MaterialNamesShowAsPlainText) {
    const Json blueprint =
        Json::parse(R"({"Materials": [{"Item": {"Name": "<b>x</b>"}, "Amount": 1}, {"Amount": 2}]})");
    OverlayConstructionWidget widget(blueprint, nullptr, fast());
    // A material without an item is listed as Unknown, and one without a value costs 0.00.
    EXPECT_EQ(rows(widget), (std::vector<std::string>{"<b>x</b>|1|100%|0.00", "Unknown|2|100%|0.00"}));
    int shown = 0;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() != "<b>x</b>") continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // Without this count the loop would also pass if no label carried the name.
    EXPECT_EQ(shown, 1);
}

TEST_F(OverlayConstruction, NoMaterialsStoresNothing) {
    // A client is passed on purpose: with no materials there must be no request to the account and
    // no file.
    const auto widget = calculator("Empty Blueprint", site_);
    EXPECT_EQ(widget->notice_text(), "No material data");
    EXPECT_EQ(widget->row_count(), 0);
    EXPECT_TRUE(widget->footer_texts().empty());
    EXPECT_EQ(requests("GET", "/api/users/preferences"), 0u);
    EXPECT_TRUE(stored().is_null());
}

TEST_F(OverlayConstruction, SavesKeepEveryOtherNameInTheFileAndTheAccount) {
    // The account holds "Iron Ingot" (the fixture); the file holds "Putty".
    write_store(R"({"Putty": 120})");
    const auto widget = calculator("Harbor Scout Rifle Blueprint", site_);
    // Before the load ends the rows do not yet hold the account's markups.
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    EXPECT_EQ(rows(*widget)[1], "Iron Ingot|2|125%|2.50");  // the account's copy wins
    widget->markup_box(0)->setValue(300.0);
    ASSERT_TRUE(wait_for([&] { return account(data::BP_PREF_KEY).contains("Oil"); }));
    // The change is merged into each place separately: Putty stays out of the account, and Iron
    // Ingot, known only to the account, stays out of the file.
    EXPECT_EQ(account(data::BP_PREF_KEY), Json::parse(R"({"Iron Ingot": 125.0, "Oil": 300.0})"));
    EXPECT_EQ(stored(), Json::parse(R"({"Oil": 300.0, "Putty": 120.0})"));
}

TEST_F(OverlayConstruction, SlowAccountDoesNotHoldTheGuiThread) {
    fake::Fault slow;
    slow.method = "GET";
    slow.path = "/api/users/preferences";
    slow.delay = std::chrono::seconds(2);
    // The delay must be in place before the widget is built, because building it starts the
    // request.
    fake_.add_fault(slow);
    bool fired = false;
    // This fires only when the event loop runs. If loading blocked the thread, it would come after
    // the 2 s, and the check that the store is not yet loaded would fail.
    QTimer::singleShot(0, [&] { fired = true; });
    const auto widget = calculator("Harbor Scout Rifle Blueprint", site_);
    ASSERT_TRUE(wait_for([&] { return fired; }));
    EXPECT_FALSE(widget->store_loaded());
    // The boxes stay locked while loading, so no edit can be made on a markup that is about to be
    // replaced.
    EXPECT_FALSE(widget->markup_box(1)->isEnabled());
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    EXPECT_EQ(widget->markup_box(1)->text(), "125%");
    EXPECT_TRUE(widget->markup_box(1)->isEnabled());
}

TEST_F(OverlayConstruction, PendingChangeIsSavedWhenTheWidgetGoes) {
    // Uses the normal timing instead of fast(), so that the change is still unsaved when the
    // widget is destroyed.
    auto widget = calculator("Harbor Scout Rifle Blueprint", site_, overlay::item_card::CostCalcTiming{});
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    widget->markup_box(0)->setValue(160.0);
    widget.reset();
    // The file is read with no wait, so destruction must finish that write itself. The account's
    // save may end later and has to outlive the widget.
    EXPECT_EQ(stored(), Json::parse(R"({"Oil": 160.0})"));
    ASSERT_TRUE(wait_for([&] { return account(data::BP_PREF_KEY).contains("Oil"); }));
    EXPECT_EQ(account(data::BP_PREF_KEY), Json::parse(R"({"Iron Ingot": 125.0, "Oil": 160.0})"));
}

}  // namespace
}  // namespace vardant::test
