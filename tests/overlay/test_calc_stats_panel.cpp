// The calculator's stats panel: the figures' formats, the effects block and
// its colours, and the height it takes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "client/core/config.h"
#include "client/overlay/item_card/calc_stats_panel.h"

namespace vardant::overlay::item_card {
namespace {

// Feeds hand-made LoadoutStats records to a CalcStatsPanel and checks the texts, colours and
// height that result. shown() reads the figures in the order of this table, whose titles are also
// the lookup keys, so the expected lists must keep the same order. effect_labels() flattens the
// effects block into name and value pairs, or a single "None" label when there are no effects.
const char* const kRows[] = {"Total Damage", "Effective Dmg", "DPS",       "DPP",        "Crit Chance",
                             "Crit Damage",  "Range",         "Reload",    "Efficiency", "Decay",
                             "Ammo Burn",    "Cost / use",    "Total Uses"};

std::vector<std::string> shown(const CalcStatsPanel& panel) {
    std::vector<std::string> values;
    for (const char* row : kRows)
        values.push_back(panel.value_label(QLatin1String(row))->text().toStdString());
    return values;
}

// The effects block's labels, top to bottom, left to right.
std::vector<QLabel*> effect_labels(const CalcStatsPanel& panel) {
    // findChildren follows the order in which children were added, so the tests rely on the panel
    // creating an effect's name before its value: effect i has its name at 2 * i and its value at
    // 2 * i + 1.
    const QList<QLabel*> labels = panel.effects_block()->findChildren<QLabel*>();
    return {labels.begin(), labels.end()};
}

Json effect(const char* name, double total, const char* type) {
    return Json{{"name", name}, {"signedTotal", total}, {"prefix", {{"type", type}}}};
}

class CalcStatsPanelTest : public ::testing::Test {
protected:
    // Declared before the panel, which is constructed from it.
    AppConfig config;
    CalcStatsPanel panel{config};
};

TEST_F(CalcStatsPanelTest, StartsEmptyAndShowsTheDefaultRecordAsZeros) {
    EXPECT_EQ(shown(panel), std::vector<std::string>(13, "-"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Vardant Item Stats"));
    EXPECT_EQ(panel.width(), 200);
    // Qt keeps a window's opacity in steps of 1/255, so the value read back may differ from the
    // setting by up to one step.
    EXPECT_NEAR(panel.windowOpacity(), config.overlay_opacity(), 1.0 / 255);
    panel.update_stats(loadout::LoadoutStats{});
    const std::vector<std::string> zeros = {"0.00 HP", "0.00 HP",    "0.00",  "0.0000", "0.0%",
                                            "1.00x",   "0.0m",       "0.00s", "0.0%",   "0.0000 PEC",
                                            "0",       "0.0000 PEC", "0"};
    EXPECT_EQ(shown(panel), zeros);
    const auto labels = effect_labels(panel);
    ASSERT_EQ(labels.size(), 1U);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("None"));
}

TEST_F(CalcStatsPanelTest, FormatsEachFigure) {
    struct Case {
        void (*set)(loadout::LoadoutStats&);
        const char* row;
        const char* text;
    };
    // Chances are fractions, so 0.05 shows as 5.0%. Ammo burn rounds halves to the even number:
    // 2.5 gives 2, but 3.5 gives 4. Large counts have no group separators.
    const Case cases[] = {
        {[](loadout::LoadoutStats& s) { s.crit_chance = 0.05; }, "Crit Chance", "5.0%"},
        {[](loadout::LoadoutStats& s) { s.ammo_burn = 2.5; }, "Ammo Burn", "2"},
        {[](loadout::LoadoutStats& s) { s.ammo_burn = 3.5; }, "Ammo Burn", "4"},
        {[](loadout::LoadoutStats& s) { s.dpp = 6.950000000000001; }, "DPP", "6.9500"},
        {[](loadout::LoadoutStats& s) { s.lowest_total_uses = 12345678; }, "Total Uses", "12345678"},
        {[](loadout::LoadoutStats& s) { s.cost = 4; }, "Cost / use", "4.0000 PEC"},
    };
    for (const Case& c : cases) {
        loadout::LoadoutStats stats;
        c.set(stats);
        panel.update_stats(stats);
        EXPECT_EQ(panel.value_label(QLatin1String(c.row))->text().toStdString(), c.text) << c.row;
    }
}

TEST_F(CalcStatsPanelTest, EffectsCarryTheirSignAndColour) {
    struct Case {
        Json effect;
        const char* text;
        const char* colour;
    };
    // "mult" totals are percentages with one decimal, others plain numbers with two, as the last
    // case shows without a prefix. Sign and colour come from the unrounded total: -0.04 rounds to
    // zero but keeps its minus. Zero gets a plus sign yet the red colour, since green needs a
    // total above zero.
    const Case cases[] = {
        {effect("Zero Mult", 0, "mult"), "+0.0%", "#f87171"},
        {effect("Minus Add", -0.5, "add"), "-0.50", "#f87171"},
        {effect("Plus Mult", 12.5, "mult"), "+12.5%", "#4ade80"},
        {effect("Tiny Minus", -0.04, "mult"), "-0.0%", "#f87171"},
        {Json{{"signedTotal", 3}}, "+3.00", "#4ade80"},
    };
    loadout::LoadoutStats stats;
    for (const Case& c : cases) stats.active_effects.push_back(c.effect);
    panel.update_stats(stats);
    const auto labels = effect_labels(panel);
    ASSERT_EQ(labels.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        QLabel* value = labels[2 * i + 1];
        EXPECT_EQ(value->text().toStdString(), cases[i].text) << i;
        // A style sheet's colour reaches the palette only when the widget is polished, which
        // otherwise waits until it is first shown.
        value->ensurePolished();
        EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor(cases[i].colour)) << i;
    }
    EXPECT_EQ(labels[8]->text(), QStringLiteral("?")) << "an effect without a name";

    panel.update_stats(loadout::LoadoutStats{});
    // Read without returning to the event loop, so the old labels must have left the block by the
    // time update_stats() returns.
    const auto after = effect_labels(panel);
    ASSERT_EQ(after.size(), 1U) << "the old rows are gone";
    EXPECT_EQ(after[0]->text(), QStringLiteral("None"));
}

TEST_F(CalcStatsPanelTest, EffectNamesShowLiterally) {
    loadout::LoadoutStats stats;
    stats.active_effects.push_back(effect("<b>x</b>", 1, "add"));
    panel.update_stats(stats);
    const QLabel* name = effect_labels(panel)[0];
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>x</b>"));
}

TEST_F(CalcStatsPanelTest, TallContentScrollsWithinTheMaximumHeight) {
    panel.update_stats(loadout::LoadoutStats{});
    const int natural = panel.height();
    panel.set_max_height(natural + 200);
    EXPECT_EQ(panel.height(), natural) << "no taller than its content";

    loadout::LoadoutStats stats;
    for (int i = 0; i < 40; ++i) stats.active_effects.push_back(effect("Effect", i, "add"));
    // Set before the tall record arrives, so update_stats() itself has to respect the limit.
    // Lowering the limit later, to 150, must resize the panel with no new record.
    panel.set_max_height(280);
    panel.update_stats(stats);
    panel.show();
    EXPECT_EQ(panel.height(), 280);
    EXPECT_GT(panel.body()->verticalScrollBar()->maximum(), 0);
    panel.set_max_height(150);
    EXPECT_EQ(panel.height(), 150);
}

}  // namespace
}  // namespace vardant::overlay::item_card
