// The hunt page's Settings tab: conversions with clamped values that are not
// written back, the tooltips, the mob selector and Save Blacklist.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <fstream>

#include "client/core/config.h"
#include "tests/hunt/hunt_page_fixture.h"

namespace vardant::test {
namespace {

// The tests compare three places: the spin boxes and editors, the config in memory, and the config
// file on disk. A value put into the config by a test stays in memory, so the file appears only
// once the page saves something.
class HuntPageSettings : public HuntPageTest {
protected:
    AppConfig& config() { return shell->config(); }
    bool file_written() const { return std::filesystem::exists(shell->config_path()); }
    // Parses the file anew on each call, so it shows the latest write. The file must exist.
    Json file() const {
        std::ifstream in(shell->config_path());
        return Json::parse(in);
    }
};

TEST_F(HuntPageSettings, StoredValuesShowConvertedAndClampedWithoutWriting) {
    // Stored in milliseconds and shown in whole minutes, rounded down: 3590000 / 60000 = 59.8
    // becomes 59. The next two show in seconds and fall outside their ranges, so they appear as
    // 120 and 1.
    config().set_session_auto_timeout_ms(3590000);
    config().set_encounter_close_timeout_ms(999999999);
    config().set_attribution_window_ms(0);
    config().set_hunt_split_mob_threshold(7);
    config().set_hunt_split_min_remote_kills(99);
    auto& hunt_page = make_page();
    struct Row {
        QSpinBox* spin;
        int shown;
        int min, max;
        const char* suffix;
    };
    const std::vector<Row> rows{
        {hunt_page.timeout_spin_, 59, 5, 480, " min"},   {hunt_page.mob_threshold_spin_, 7, 3, 50, ""},
        {hunt_page.location_kills_spin_, 30, 2, 30, ""}, {hunt_page.close_timeout_spin_, 120, 3, 120, " s"},
        {hunt_page.attr_window_spin_, 1, 1, 30, " s"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.spin->value(), row.shown) << row.shown;
        EXPECT_EQ(row.spin->minimum(), row.min);
        EXPECT_EQ(row.spin->maximum(), row.max);
        EXPECT_EQ(row.spin->suffix(), row.suffix);
    }
    // A QSpinBox reports a change when its value is set from code too. Loading must not take that
    // for an edit, or the clamped 120 would replace the stored 999999999.
    EXPECT_FALSE(file_written());
    EXPECT_EQ(config().encounter_close_timeout_ms(), 999999999);

    // An edit is written at once and converted back, 20 s to 20000 ms, and below 90 min to 5400000
    // ms.
    hunt_page.close_timeout_spin_->setValue(20);
    EXPECT_EQ(config().encounter_close_timeout_ms(), 20000);
    ASSERT_TRUE(file_written());
    EXPECT_EQ(file()["encounter_close_timeout_ms"], 20000);
    hunt_page.timeout_spin_->setValue(90);
    EXPECT_EQ(file()["session_auto_timeout_ms"], 5400000);
}

TEST_F(HuntPageSettings, Tooltips) {
    auto& hunt_page = make_page();
    EXPECT_EQ(hunt_page.mob_threshold_spin_->toolTip(),
              "Number of consecutive kills of a new mob type before a hunt split.\n"
              "Mixed spawns (multiple mobs interleaving) never trigger splits.");
    EXPECT_EQ(hunt_page.location_kills_spin_->toolTip(),
              "Minimum kills at a new location before confirming a location-based split.");
    EXPECT_EQ(hunt_page.end_hunt_btn_->toolTip(),
              "End the current hunt. A new hunt starts on the next kill.");
}

TEST_F(HuntPageSettings, MobSelectorShowsTheStoredListOfTheNameTyped) {
    // The stored keys are lower case. A typed name is trimmed and lowered before the lookup, so "
    // DAIKIBA " finds "daikiba".
    config().set_loot_blacklist_per_mob(Json{{"daikiba", {"Bone"}}, {"atrox", {"Shrapnel", "Hide"}}});
    auto& hunt_page = make_page();
    EXPECT_EQ(hunt_page.mob_selector_->count(), 2);
    // The list is in alphabetical order, not in the order given above, and its first entry is
    // selected from the start.
    EXPECT_EQ(hunt_page.mob_selector_->itemText(0), "atrox");
    EXPECT_EQ(hunt_page.mob_blacklist_edit_->toPlainText(), "Shrapnel\nHide");
    EXPECT_EQ(hunt_page.mob_selector_->lineEdit()->placeholderText(), "Type mob name...");
    // Each step replaces the text of the one before. A partial name must clear the list and not
    // match the longer one, and "Atrox" after the empty name shows that the list comes back.
    const std::vector<std::pair<QString, QString>> typed{
        {"D", ""}, {"Daik", ""}, {" DAIKIBA ", "Bone"}, {"", ""}, {"Atrox", "Shrapnel\nHide"}};
    for (const auto& [text, shown] : typed) {
        hunt_page.mob_selector_->setEditText(text);
        EXPECT_EQ(hunt_page.mob_blacklist_edit_->toPlainText(), shown) << text.toStdString();
    }
}

TEST_F(HuntPageSettings, SaveBlacklistWritesTheListsAndAnnouncesTheChange) {
    auto& hunt_page = make_page();
    int announced = 0;
    const auto token = shell->bus().subscribe(loot_blacklist_changed_event, [&] { ++announced; });
    // Each line is one item; the spaces around it are trimmed and blank lines are dropped.
    hunt_page.blacklist_edit_->setPlainText(" Vesper Deed \n\n");
    // The name has to be set before its list, because a change of name loads the stored list into
    // the editor and would overwrite the text.
    hunt_page.mob_selector_->setEditText("Atrox");
    hunt_page.mob_blacklist_edit_->setPlainText("Shrapnel\n  \n");
    hunt_page.save_blacklist_btn_->click();
    settle();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(file()["loot_blacklist"], Json({"Vesper Deed"}));
    EXPECT_EQ(file()["loot_blacklist_per_mob"], (Json{{"atrox", {"Shrapnel"}}}));
    // The new mob joins the selector under its lower-case key, not as it was typed.
    EXPECT_EQ(hunt_page.mob_selector_->findText("atrox"), 0);

    // Saving an empty list removes the mob's key altogether instead of storing an empty array, and
    // the change is announced again.
    hunt_page.mob_blacklist_edit_->clear();
    hunt_page.save_blacklist_btn_->click();
    settle();
    shell->bus().unsubscribe(loot_blacklist_changed_event, token);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(file()["loot_blacklist_per_mob"], Json::object());
}

}  // namespace
}  // namespace vardant::test
