// The item views read back as view dumps: every view of the fixtures against
// its golden, the rows the worked examples fix, and the views' own presses.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/weapon_view.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/pages/wiki/item_view_test_support.h"
#include "tests/ui/pages/wiki/view_dump.h"

namespace vardant::test {
namespace {

// One view to build and what its dump must show. The golden field is the file's stem. The lines
// are checked apart from the golden file, so the worked values still hold when the goldens are
// written anew.
struct ViewCase {
    std::string page_type;
    std::string list;
    std::string name;
    std::string golden;
    std::vector<std::string> lines;      // must be in the dump
    std::vector<std::string> not_lines;  // must not be
};

// Ends each line with a newline, the last one included; golden files have the same form because
// they are written through this function.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

const std::vector<ViewCase>& view_cases() {
    // Built once and shared by reference. Page type and list are separate fields because they can
    // differ: the effect chip comes from the effectchips list but is shown by the
    // teleportationchips view. A case with no lines, such as the old scanner, rests on its golden
    // alone.
    static const std::vector<ViewCase> cases{
        {"weapons",
         "weapons",
         "Sample Rifle",
         "weapon",
         {"tier1|DPS|18.53", "tier1|DPP|5.91", "Performance|Cost/Use|4.7000 PEC", "Economy|Uses|375",
          "section|Tiers|1 tiers", "Effects|Increased Critical Chance|"},
         {}},
        {"weapons", "weapons", "Practice Pistol (L)", "weapon_limited", {}, {"section|Tiers|1 tiers"}},
        {"weaponamplifiers",
         "weaponamplifiers",
         "Zero Amp",
         "amplifier_zero",
         {"tier1|Efficiency|-%", "Economy|Eff.|-", "section|Tiers|No data", "Effects|Stun Chance|"},
         {"Damage|Total|0.0"}},
        {"weaponamplifiers",
         "weaponamplifiers",
         "Sample Amp",
         "amplifier",
         {"Damage|Total|8.0", "Damage|Burn|8.0"},
         {}},
        {"armorsets",
         "armorsets",
         "Sample Armor",
         "armorset",
         {"tier1|Absorption|11590 HP", "section|Set Pieces|2 pieces",
          "Set Pieces|row0|Torso|Sample Armor Harness|Both|1.5 kg|4.00"},
         {}},
        {"vehicles",
         "vehicles",
         "Sample Quad",
         "vehicle_land",
         {"Vehicle|Wheel Grip|0.8", "Vehicle|Att. Slots|A, ?"},
         {}},
        {"vehicles",
         "vehicles",
         "Sample Glider",
         "vehicle_air",
         {"Economy|Fuel|Oil"},
         {"Vehicle|Wheel Grip|0.4"}},
        {"pets",
         "pets",
         "Sample Pet",
         "pet",
         {"Properties|Nutrio Cap.|2.50 PED", "Properties|Exportable|Lvl 3", "Effects|Unlock Cost|12.50 PED"},
         {}},
        {"blueprints",
         "blueprints",
         "Sample Blueprint",
         "blueprint",
         {"General|Book|-", "Skill|Level Range|30 - 35", "General|Amount|1 - 5", "tier1|Cost|5.10 PED",
          "section|Drops|No data", "section|Construction|2 materials",
          "Construction|row0|Animal Oil Residue|10|0.1000|100.00%|0.10",
          "Construction|footer|5.10 PED|0.00 PED|5.10 PED"},
         {}},
        {"medicaltools",
         "medicaltools",
         "Sample Medkit",
         "medicaltool",
         {"Skill|Level Range|10 - -"},
         {"Mindforce|Level|-"}},
        {"medicalchips", "medicalchips", "Sample Heal Chip", "medicalchip", {"Mindforce|Range|20m"}, {}},
        {"finders", "finders", "Shallow Finder", "finder_shallow", {"tier1|Depth|-m"}, {}},
        {"excavators", "excavators", "Sample Excavator", "excavator", {"tier1|Eff/PED|400.0"}, {}},
        {"scanners", "scanners", "Old Scanner", "scanner_old", {}, {}},
        {"teleportationchips", "effectchips", "Sample Effect Chip", "effectchip", {}, {}},
    };
    return cases;
}

class WikiItemViewDumps : public ItemViewTest {};

TEST_F(WikiItemViewDumps, EveryViewMatchesItsGolden) {
    // Being set is enough, even to an empty value. In this mode the goldens are overwritten from
    // the current dumps and not compared, while the lines of each case are still checked first.
    const bool write = qEnvironmentVariableIsSet("VARDANT_WRITE_GOLDENS");
    for (const ViewCase& c : view_cases()) {
        SCOPED_TRACE(c.name);
        auto view = loaded_view(c.page_type, c.list, c.name);
        // Stops the whole test, so the cases after a view that could not be built are not run.
        ASSERT_NE(view, nullptr);
        const auto lines = dump_view(*view);
        // Prints the full dump on failure, since a missing line is mostly explained by the one
        // that stands in its place.
        for (const auto& line : c.lines) EXPECT_TRUE(has_line(lines, line)) << line << "\n" << joined(lines);
        for (const auto& line : c.not_lines) EXPECT_FALSE(has_line(lines, line)) << line;
        const auto golden_path = fixture_path("wiki/golden/views") / (c.golden + ".txt");
        if (write) {
            std::ofstream(golden_path) << joined(lines);
            continue;
        }
        // A golden that cannot be opened adds nothing to the stream, so it compares as empty text
        // and fails against a dump that has lines.
        std::ifstream golden(golden_path);
        std::stringstream expected;
        expected << golden.rdbuf();
        EXPECT_EQ(joined(lines), expected.str());
    }
}

TEST_F(WikiItemViewDumps, LayoutRulesOfTheViews) {
    // A limited weapon goes straight from the description to Acquisition.
    auto limited = loaded_view("weapons", "weapons", "Practice Pistol (L)");
    // front() on an empty vector is undefined, so the test has to stop here.
    ASSERT_FALSE(limited->article_sections().empty());
    EXPECT_EQ(qobject_cast<ui::DataSection*>(limited->article_sections().front())->title(), "Acquisition");

    // Armor set effects grouped by pieces, ascending, record order inside a group.
    auto armor = loaded_view("armorsets", "armorsets", "Sample Armor");
    std::vector<QString> headings;
    // Labels come in object tree order, so the comparison below checks the order of the groups as
    // well as their headings.
    for (const auto* label : armor->infobox()->findChildren<QLabel*>()) {
        if (label->text().endsWith(QStringLiteral("-Piece Bonus"))) headings.push_back(label->text());
    }
    EXPECT_EQ(headings, (std::vector<QString>{"0-Piece Bonus", "2-Piece Bonus", "4-Piece Bonus"}));
    const auto lines = dump_view(*armor);
    // Gives a line's position in the dump. Both positions are in the same vector, so "less than"
    // means "written earlier".
    const auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
    EXPECT_LT(at("Set Effects|Block Chance|"), at("Set Effects|Reduced Damage|"));

    // The blueprint's drops come after Acquisition and Usage.
    auto blueprint = loaded_view("blueprints", "blueprints", "Sample Blueprint");
    std::vector<QString> titles;
    for (QWidget* section : blueprint->article_sections())
        titles.push_back(qobject_cast<ui::DataSection*>(section)->title());
    // Compares the full list, so an extra, missing or moved section fails.
    EXPECT_EQ(titles, (std::vector<QString>{"Construction", "Acquisition", "Usage", "Drops"}));
    // Drops is the last section, as the titles above require. Without drops the section stays and
    // says so in a label.
    const auto* drops = qobject_cast<ui::DataSection*>(blueprint->article_sections().back());
    const auto labels = drops->body()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == "No blueprint drops available.";
    }));
}

TEST_F(WikiItemViewDumps, ReloadRowTogglesAndReturns) {
    auto view = loaded_view("weapons", "weapons", "Sample Rifle");
    auto* weapon = qobject_cast<ui::WeaponDetailView*>(view.get());
    ASSERT_NE(weapon, nullptr);
    ui::StatRow* row = weapon->reload_row();
    EXPECT_EQ(row->label_text(), "Reload");
    // The row has two readings of one value: 1.50 s for a use makes 60 / 1.5 = 40 uses a minute.
    // It starts with the time.
    EXPECT_EQ(row->value_text(), "1.50s");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(row->label_text(), "Uses/min");
    EXPECT_EQ(row->value_text(), "40");
    // A right click must leave the reading as it is; the left click after it then brings the time
    // back, which shows that no toggle was swallowed or stored up.
    QTest::mouseClick(row, Qt::RightButton);
    EXPECT_EQ(row->label_text(), "Uses/min");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(row->label_text(), "Reload");
    EXPECT_EQ(row->value_text(), "1.50s");
}

TEST_F(WikiItemViewDumps, LinksOfBlueprintsAndChips) {
    auto blueprint = loaded_view("blueprints", "blueprints", "Sample Blueprint");
    QSignalSpy navigate(blueprint.get(), &ui::WikiDetailView::entity_navigate);
    // Clicks both rows but expects one signal. This blueprint has no book, shown as "-" in its
    // view case, so that row has nothing to lead to, while Product opens the rifle.
    for (auto* row : blueprint->infobox()->findChildren<ui::StatRow*>()) {
        if (row->label_text() == "Product" || row->label_text() == "Book")
            QTest::mouseClick(row, Qt::LeftButton);
    }
    ASSERT_EQ(navigate.count(), 1);
    // The signal carries a small reference of name and type, not the full record, and the receiver
    // looks the entity up from it. Equality is exact, so an added field would fail here.
    EXPECT_EQ(navigate.at(0).at(0).value<Json>(),
              Json::parse(R"({"Name": "Sample Rifle", "Type": "Weapon"})"));

    // Effect chips borrow the teleportation chips' leaf but list as effect chips.
    auto chip = loaded_view("teleportationchips", "effectchips", "Sample Effect Chip");
    // Found by object name, which the view must keep for this lookup to work.
    auto* link = chip->findChild<QPushButton*>(QStringLiteral("exchangeLink"));
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opener_.opened().size(), 1u);
    // Looks for the listing part of the address only, so the site's base and anything after it are
    // left open.
    EXPECT_NE(opener_.opened().front().find("/listings/4820482"), std::string::npos)
        << opener_.opened().front();
}

}  // namespace
}  // namespace vardant::test
