// The card's hand-offs to its calculator widgets, with doubles in the
// calculator slots: lazy builds, rebuilds on every load, the stats panel's
// place, visibility and end, and the relayed loadout.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

#include "client/core/logger.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/item_card/detail_calculators.h"
#include "client/overlay/item_card/detail_tabs.h"
#include "client/overlay/item_card/overlay_tiers.h"
#include "tests/overlay/detail_card_rig.h"
#include "tests/overlay/overlay_test_rig.h"

namespace vardant::test {
namespace {

using overlay::item_card::CalcStatsPanelBase;
using overlay::item_card::CalcTabBase;
using overlay::item_card::DetailOverlayWidget;

// Lives in the fixture and is written through a reference by each panel, so the counts can still
// be read after a panel is gone.
struct PanelLog {
    std::vector<int> max_heights;
    int destroyed = 0;
};

// Notes each height and then hands it to the real base, so the card still drives a working panel
// while the log shows what it asked for.
class RecordingPanel : public CalcStatsPanelBase {
public:
    explicit RecordingPanel(PanelLog& log)
        : CalcStatsPanelBase(nullptr, Qt::Tool | Qt::FramelessWindowHint), log_(log) {
        resize(200, 100);
    }
    ~RecordingPanel() override { ++log_.destroyed; }
    void set_max_height(int height) override {
        log_.max_heights.push_back(height);
        CalcStatsPanelBase::set_max_height(height);
    }

private:
    PanelLog& log_;
};

// The slots from doubles() capture this fixture and write to its members. Cards are locals of the
// test bodies, so they are destroyed before the fixture, and a slot or panel never writes to a
// dead member.
class ItemOverlayCalculatorTest : public ::testing::Test {
protected:
    ItemOverlayCalculatorTest() { log::init(true); }

    // The tier and calculator slots store the Json they are given, which lets a test tell whether
    // the card passed the full record or just the reference. The construction slot returns a bare
    // label because no test in this fixture opens a Blueprint.
    overlay::item_card::DetailCalculators doubles() {
        overlay::item_card::DetailCalculators c;
        c.tiers = [this](const Json& record, std::shared_ptr<api::VardantClient>) -> QWidget* {
            tier_records_.push_back(record);
            auto* label = new QLabel("tiers");
            label->setObjectName("fakeTiers");
            return label;
        };
        c.construction = [](const Json&, std::shared_ptr<api::VardantClient>) -> QWidget* {
            return new QLabel();
        };
        // Returns a tab and a panel that has no parent, so the panel is a window of its own. It
        // would outlive the card unless the card ends it, which is what the destroyed count
        // checks.
        c.calculator = [this](std::shared_ptr<api::DataClient>, const Json& weapon, AppConfig&) {
            weapons_.push_back(weapon);
            auto* tab = new CalcTabBase();
            tab->setObjectName("fakeCalculator");
            return overlay::item_card::CalculatorWidgets{tab, new RecordingPanel(panel_log_)};
        };
        return c;
    }
    // Tab positions depend on the type and name of the entity, so they are looked up by id. An id
    // the card lacks gives the number of tabs, one past the last index, not -1.
    static int index_of(const DetailOverlayWidget& card, const char* id) {
        const auto& ids = card.tab_ids();
        return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    }

    ItemOverlayService service_;
    std::vector<Json> tier_records_;
    std::vector<Json> weapons_;
    PanelLog panel_log_;
};

TEST_F(ItemOverlayCalculatorTest, TheTierTabOpenedEarlyIsBuiltWhenTheRecordArrives) {
    // Holding the list back for 300 ms makes sure the tab is opened before the record is there;
    // without it the placeholder check below would race the reply.
    service_.fake.add_fault(fake::Fault::delayed("GET", "/pub/weapons", std::chrono::milliseconds(300)));
    auto card = service_.open(entity("Long Blade", "Weapon"), doubles());
    card->switch_tab(index_of(*card, overlay::item_card::TAB_TIERS));
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_TIERS)), "Loading tier data...");
    ASSERT_TRUE(wait_loaded(*card));
    EXPECT_EQ(page_content(*card, overlay::item_card::TAB_TIERS)->objectName(), "fakeTiers");
    // Exactly one build: opening the tab early must not build once from the reference and again
    // from the record.
    ASSERT_EQ(tier_records_.size(), 1u);
    EXPECT_EQ(tier_records_[0]["Id"], 101);  // the full record, not the reference
}

TEST_F(ItemOverlayCalculatorTest, EmptySlotsKeepThePlaceholders) {
    auto card = service_.open(entity("Long Blade", "Weapon"));
    ASSERT_TRUE(wait_loaded(*card));
    card->switch_tab(index_of(*card, overlay::item_card::TAB_TIERS));
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_TIERS)), "Loading tier data...");
    card->switch_tab(index_of(*card, overlay::item_card::TAB_CALCULATOR));
    EXPECT_EQ(placeholder_of(page_content(*card, overlay::item_card::TAB_CALCULATOR)), "Loading...");
    EXPECT_EQ(card->stats_panel(), nullptr);
    EXPECT_EQ(card->calc_tab(), nullptr);
}

TEST_F(ItemOverlayCalculatorTest, TheProgramsSlotsBuildTheTierCalculator) {
    auto card =
        service_.open(entity("Long Blade", "Weapon"), overlay::item_card::default_detail_calculators());
    ASSERT_TRUE(wait_loaded(*card));
    card->switch_tab(index_of(*card, overlay::item_card::TAB_TIERS));
    // The cast gives null for a placeholder or a foreign widget, so this passes just when the real
    // tier calculator is on the page.
    EXPECT_NE(qobject_cast<overlay::item_card::OverlayTiersWidget*>(
                  page_content(*card, overlay::item_card::TAB_TIERS)),
              nullptr);
}

TEST_F(ItemOverlayCalculatorTest, EveryLoadStartsTheCalculatorOver) {
    auto card = service_.open(entity("Long Blade", "Weapon"), doubles());
    ASSERT_TRUE(wait_loaded(*card));
    // The index is used again for the second weapon, so both names need the same tab set. Here the
    // calculator is tab 5; a name ending in "(L)" has no tiers tab, and the index would be 4.
    const int calculator = index_of(*card, overlay::item_card::TAB_CALCULATOR);
    card->switch_tab(calculator);
    ASSERT_NE(card->calc_tab(), nullptr);
    ASSERT_NE(card->stats_panel(), nullptr);
    EXPECT_EQ(weapons_.back(), entity("Long Blade", "Weapon"));  // the reference, not the record
    EXPECT_EQ(card->findChild<QStackedWidget*>()->widget(calculator), card->calc_tab());

    card->navigate_to(entity("Foo Rifle BLP", "Weapon"));
    // Checked straight after navigate_to, with no turn of the event loop: a panel left to
    // deleteLater would still count 0 here.
    EXPECT_EQ(panel_log_.destroyed, 1);
    EXPECT_EQ(card->stats_panel(), nullptr);
    EXPECT_EQ(card->calc_tab(), nullptr);
    EXPECT_EQ(card->current_tab(), 0);
    for (const auto& id : card->tab_ids())
        EXPECT_FALSE(placeholder_of(page_content(*card, id)).isEmpty()) << id;
    // The stack holds one page per tab, so pages of the former entity were removed rather than
    // left behind the new ones.
    EXPECT_EQ(card->findChild<QStackedWidget*>()->count(), static_cast<int>(card->tab_ids().size()));
    ASSERT_TRUE(wait_loaded(*card));
    card->switch_tab(calculator);
    EXPECT_EQ(weapons_.size(), 2u);
    EXPECT_EQ(overlay::ref_name(weapons_.back()), "Foo Rifle BLP");

    card->navigate_to(entity("Foo Beast", "Mob"));
    // A Mob has details, maturities, loots, locations and description. Five buttons as well shows
    // that the weapon's six were replaced, not added to.
    EXPECT_EQ(card->tab_ids().size(), 5u);
    EXPECT_EQ(card->tab_buttons().size(), 5u);
    EXPECT_EQ(panel_log_.destroyed, 2);
}

TEST_F(ItemOverlayCalculatorTest, ThePanelFollowsTheCardAndEndsWithIt) {
    auto card = service_.open(entity("Long Blade", "Weapon"), doubles());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    ASSERT_TRUE(wait_loaded(*card));
    card->switch_tab(index_of(*card, overlay::item_card::TAB_CALCULATOR));
    // A QPointer turns null when its object is deleted, so the check after close() does not touch
    // freed memory.
    QPointer<CalcStatsPanelBase> panel = card->stats_panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), QPoint(card->x() + card->width() + 4, card->y()));
    card->move(300, 200);
    // The panel sits 4 px right of the card with the tops level: 300 + 340 + 4 gives x 644.
    // Nothing is waited for, so it has to follow within the move itself.
    EXPECT_EQ(panel->pos(), QPoint(300 + 340 + 4, 200));

    QSignalSpy loadouts(card.get(), &DetailOverlayWidget::create_loadout);
    const Json loadout{{"Name", "Mine"}, {"Weapon", {{"Name", "Long Blade"}}}};
    // Emitted on the tab, caught on the card: the loadout must come through once and unchanged.
    emit card->calc_tab()->create_loadout(loadout);
    ASSERT_EQ(loadouts.size(), 1);
    EXPECT_EQ(loadouts[0][0].value<Json>(), loadout);

    card->toggle_minify();
    EXPECT_FALSE(panel->isVisible());
    card->toggle_minify();
    EXPECT_TRUE(panel->isVisible());
    card->switch_tab(0);
    EXPECT_FALSE(panel->isVisible());
    card->toggle_minify();
    card->toggle_minify();
    EXPECT_FALSE(panel->isVisible());  // restored on another tab: stays hidden
    card->switch_tab(index_of(*card, overlay::item_card::TAB_CALCULATOR));
    EXPECT_TRUE(panel->isVisible());

    card->toggle_expand();
    // The last height noted has to be 584, that of the expanded card; values on the way there do
    // not matter. empty() comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !panel_log_.max_heights.empty() && panel_log_.max_heights.back() == 584; }, kWaitMs));
    card->close();
    EXPECT_FALSE(panel);
    EXPECT_EQ(panel_log_.destroyed, 1);
}

TEST_F(ItemOverlayCalculatorTest, ThePanelHidesAndShowsWithTheGame) {
    // Declared before the card, so the card is destroyed first and does not outlive the manager it
    // points to.
    OverlayRig rig;
    rig.poll(game_view(platform::InFront::game));
    auto args = service_.args(entity("Long Blade", "Weapon"), doubles());
    args.manager = rig.manager.get();
    auto card = std::make_unique<DetailOverlayWidget>(args);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    ASSERT_TRUE(wait_loaded(*card));
    card->switch_tab(index_of(*card, overlay::item_card::TAB_CALCULATOR));
    QPointer<CalcStatsPanelBase> panel = card->stats_panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    rig.poll(game_view(platform::InFront::other, 0));
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(panel->isVisible());
    // Moved while hidden: Qt holds back the move event of a hidden widget until it is shown, so
    // the panel's place has to be right again after the card returns.
    card->move(150, 160);
    rig.poll(game_view(platform::InFront::game));
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), QPoint(card->x() + card->width() + 4, card->y()));
    // Shown again on another tab: the panel stays hidden.
    card->switch_tab(0);
    rig.poll(game_view(platform::InFront::other, 0));
    rig.poll(game_view(platform::InFront::game));
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace vardant::test
