// The Rules tab of the notification panel: summaries, the edit dialog, and
// what Save writes and hands to the manager.
#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/notifications/manager.h"
#include "client/ui/widgets/notification_rules.h"
#include "tests/support/fake_config_file_ops.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/shell_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>

namespace vardant {
namespace {

using notifications::GlobalNotificationRule;

TEST(NotificationRuleSummary, ReadsLikeTheRule) {
    // Going through from_dict lets each case leave keys out and so covers the defaults as well,
    // such as a priority of 0, which the summary does not show.
    const auto rule = [](const char* json) { return GlobalNotificationRule::from_dict(Json::parse(json)); };
    // Parts are joined by " | ": the action with any priority, then the conditions, then the
    // types. An empty type list reads "All types", but a list naming all eleven, or only an
    // unknown one, adds no part. A min_value of 0 counts as no condition, and 1000000 appears as
    // 1e+06 because numbers are shortened.
    const std::pair<GlobalNotificationRule, const char*> cases[] = {
        {rule(R"({"id": "a"})"), "Notify | All types"},
        {rule(R"({"id": "a", "priority": 5, "player_name": "Foo", "min_value": 100,
                  "global_types": ["kill", "hof"]})"),
         "Notify P5 | Player: Foo, >=100 PED | Kill, HoF"},
        {rule(
             R"({"id": "a", "global_types": ["kill", "team_kill", "deposit", "craft", "rare_item", "discovery",
                  "tier", "examine", "pvp", "hof", "ath"]})"),
         "Notify"},
        {rule(R"({"id": "a", "action": "suppress", "min_value": 12.5})"),
         "Suppress | >=12.5 PED | All types"},
        {rule(R"({"id": "a", "min_value": 1000000})"), "Notify | >=1e+06 PED | All types"},
        {rule(R"({"id": "a", "global_types": ["foo"]})"), "Notify"},
        {rule(R"({"id": "a", "mob_name": "Atrox", "item_name": "Gun", "min_value": 0})"),
         "Notify | Mob: Atrox, Item: Gun | All types"},
    };
    for (const auto& [r, text] : cases) EXPECT_EQ(ui::rule_summary(r), QString::fromLatin1(text));
}

TEST(NotificationRuleEdit, EmptyControlsLeaveFieldsOutAndHiddenFieldsSurvive) {
    // require_hof has no control in the dialog, so it is the field that shows whether to_rule()
    // starts from the stored rule or builds a new one from the controls alone.
    GlobalNotificationRule stored = GlobalNotificationRule::from_dict(Json::parse(
        R"({"id": "r1", "player_name": "Foo", "mob_name": "Atrox", "item_name": "Gun", "min_value": 54.6,
            "global_types": ["kill", "hof"], "require_hof": true})"));
    ui::RuleEditDialog dialog(stored);
    // The box holds whole numbers here, so the stored 54.6 is shown rounded up.
    EXPECT_EQ(dialog.min_value_box()->value(), 55);
    for (QCheckBox* box : dialog.type_boxes()) box->setChecked(false);
    dialog.min_value_box()->setValue(0);
    // Blanks, clear() and an empty string are three ways to leave a name out, and all must have
    // the same effect.
    dialog.player_box()->setText("   ");
    dialog.mob_box()->clear();
    dialog.item_box()->setText("");
    // Comparing the written text also pins the order of the keys. The emptied names, the zero
    // value and the empty type list must be absent, not written as "" or 0 or [].
    EXPECT_EQ(write_json(dialog.to_rule().to_dict(), JsonStyle::spaced()),
              R"({"id": "r1", "enabled": true, "action": "notify", "priority": 0, "require_hof": true})");

    dialog.player_box()->setText("  Bar ");
    // The boxes stand in the order of the type names, counted from 0: box 1 is team_kill and box
    // 10, the last of the eleven, is ath.
    dialog.type_boxes()[1]->setChecked(true);
    dialog.type_boxes()[10]->setChecked(true);
    dialog.action_box()->setCurrentIndex(1);
    const GlobalNotificationRule edited = dialog.to_rule();
    EXPECT_EQ(edited.player_name, "Bar");
    EXPECT_EQ(edited.action, "suppress");
    EXPECT_EQ(edited.global_types, (std::vector<std::string>{"team_kill", "ath"}));
}

// Each test calls open() itself, so that it can first start a log capture or put a
// FakeConfigFileOps into ops. Until then shell, manager and tab are null.
class RulesTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    // The settings file lies outside the working folder, as with --config.
    void open(const char* fixture = "settings/notification_rules.json") {
        config_path = dir / "elsewhere" / "other.json";
        test::write_file(config_path, test::read_file(test::fixture_path(fixture)));
        test::ShellServicesOptions options;
        options.folder = dir.path();
        options.config_path = config_path;
        shell = std::make_unique<test::ShellServices>(options);
        manager = std::make_unique<notifications::NotificationManager>(
            shell->config(), shell->bus(), nullptr, notifications::NotificationOptions{&shell->fake_clock()});
        // A manager that is not live raises nothing, and raised would stay 0 whatever the rules
        // say.
        manager->set_live();
        manager->on_notification([this](const notifications::Notification&) { ++raised; });
        // ops is null unless the test filled it before open(). The tab gets a raw pointer, so ops
        // has to outlive it.
        tab = std::make_unique<ui::RulesTab>(
            ui::RulesTabArgs{*manager, shell->config(), config_path, ops.get()});
    }

    // Reads the file again on each call, so a test sees what was written and not what the tab
    // holds in memory.
    Json stored() const { return Json::parse(test::read_file(config_path)); }
    template <class W>
    W* child() const {
        return tab->findChild<W*>();
    }
    // Box 0 holds the trade chat ignore list and box 1 the stream exclude list, one entry a line.
    QPlainTextEdit* text_box(int index) const { return tab->findChildren<QPlainTextEdit*>().at(index); }

    // A global by `player`: raises a notification only where a saved rule says so.
    void publish_global(const char* player) {
        // The event is not marked as a HoF, so the "hof-only" rule does not answer it and only a
        // rule for the player can. The tests read raised right afterwards, without turning an
        // event loop.
        chat::GlobalEvent global;
        global.player_name = player;
        global.target_name = "Atrox";
        global.value = 50;
        global.value_unit = "PED";
        shell->bus().publish(chat::global_event, global);
    }

    // Members are destroyed in reverse order: first the tab, which refers to the manager, then the
    // manager, which uses the shell's config and bus, then the shell, and the folder last.
    test::TempDir dir{"rules-tab"};
    std::filesystem::path config_path;
    std::unique_ptr<test::FakeConfigFileOps> ops;
    std::unique_ptr<test::ShellServices> shell;
    std::unique_ptr<notifications::NotificationManager> manager;
    // Atomic, so the count holds even if the manager calls back on another thread.
    std::atomic<int> raised = 0;
    std::unique_ptr<ui::RulesTab> tab;
};

TEST_F(RulesTabTest, SaveWritesEveryKeyKeepsUnreadableRulesAndHandsTheListsOver) {
    // Has to start before open(), because the lines checked below are logged while the stored
    // rules are loaded.
    test::LogCapture log;
    open();
    EXPECT_EQ(log.lines_starting("[Vardant.NotificationCenter] Keeping a notification rule").size(), 2u);
    // The file holds four rules. Only the two that can be read get a row; the other two are kept
    // aside and appear again in the saved list below.
    ASSERT_EQ(tab->rule_rows().size(), 2u);
    EXPECT_EQ(child<QSpinBox>()->value(), 30);
    EXPECT_EQ(child<QComboBox>()->currentText(), "Bottom Right");
    // Each line is trimmed and the empty one dropped, which leaves "Bob" and "Alice" in the order
    // typed.
    text_box(0)->setPlainText("  Bob \n\n Alice");
    QSignalSpy saved(tab.get(), &ui::RulesTab::saved);

    tab->on_save();
    const Json file = stored();
    EXPECT_EQ(file.at("trade_chat_cooldown_seconds"), 30);
    EXPECT_EQ(file.at("trade_chat_ignore_list"), Json::parse(R"(["Bob", "Alice"])"));
    EXPECT_EQ(file.at("stream_exclude_list"), Json::parse(R"(["Streamer One"])"));
    EXPECT_EQ(file.at("notification_toast_corner"), "bottom_right");
    // The readable rules come first, written out in full. Behind them follow the two unreadable
    // ones, unchanged: one has no id, the other a priority that is text. Saving must not lose a
    // rule the program cannot use.
    EXPECT_EQ(
        write_json(file.at("notification_rules"), JsonStyle::spaced()),
        R"([{"id": "good", "enabled": true, "action": "notify", "priority": 0, "player_name": "Foo"}, )"
        R"({"id": "hof-only", "enabled": true, "action": "notify", "priority": 2, "require_hof": true}, )"
        R"({"enabled": true, "action": "notify"}, {"id": "bad-priority", "priority": "high"}])");
    EXPECT_EQ(saved.count(), 1);
    // The shell's folder is dir itself. A save that ignored the given path and went to the default
    // place would leave a config.json here.
    EXPECT_FALSE(std::filesystem::exists(dir / "config.json"));
}

TEST_F(RulesTabTest, TheManagerGetsTheRulesEvenWhenTheFileCannotBeWritten) {
    // Must be set before open(), which passes it to the tab.
    ops = std::make_unique<test::FakeConfigFileOps>(test::FakeConfigFileOps::Failure::rename);
    open();
    const std::string before = test::read_file(config_path);
    tab->remove_rule("good");
    // The runner takes the place of showing the dialog: it fills in the controls and returns true
    // for accepted or false for cancelled.
    tab->set_dialog_runner([](ui::RuleEditDialog& dialog) {
        dialog.player_box()->setText("Bar");
        return true;
    });
    tab->add_rule();
    tab->on_save();
    EXPECT_EQ(test::read_file(config_path), before);
    // "Foo" was matched by the removed rule and "Bar" only by the added one. The file still holds
    // the old rules, so these counts can come only from the lists handed over directly.
    publish_global("Foo");
    EXPECT_EQ(raised, 0);
    publish_global("Bar");
    EXPECT_EQ(raised, 1);
}

TEST_F(RulesTabTest, UnsavedEditsReachNeitherTheFileNorTheManager) {
    open();
    const std::string before = test::read_file(config_path);
    tab->remove_rule("good");
    tab->set_dialog_runner([](ui::RuleEditDialog&) { return false; });
    tab->add_rule();  // cancelled
    // Two rows, less the removed one, and none from the cancelled dialog.
    EXPECT_EQ(tab->rule_rows().size(), 1u);
    publish_global("Foo");
    // The manager still works with the rule "good", although its row is gone from the tab.
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(test::read_file(config_path), before);
}

TEST_F(RulesTabTest, UnsavedEditsAreMarkedUntilSaveConfirmsThem) {
    open();
    // Returns the ids in row order, so the comparisons below check the order as well.
    const auto marked = [this] {
        std::vector<std::string> ids;
        for (const ui::RuleSummaryRow* row : tab->rule_rows())
            if (row->unsaved()) ids.push_back(row->to_rule().id);
        return ids;
    };
    EXPECT_EQ(tab->save_status()->text(), "");
    EXPECT_TRUE(marked().empty());

    tab->set_dialog_runner([](ui::RuleEditDialog& dialog) {
        dialog.player_box()->setText("Bar");
        return true;
    });
    tab->add_rule();
    ASSERT_EQ(tab->rule_rows().size(), 3u);
    // The test does not choose the new rule's id, so it reads it from the last row, where added
    // rules go.
    const std::string added = tab->rule_rows().back()->to_rule().id;
    EXPECT_EQ(marked(), std::vector<std::string>{added});
    EXPECT_EQ(tab->save_status()->text(), "Unsaved changes");
    tab->edit_rule("hof-only");
    EXPECT_EQ(marked(), (std::vector<std::string>{"hof-only", added}));

    tab->on_save();
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(tab->save_status()->text(), "Rules saved");

    // Every kind of control counts, and undoing an edit leaves nothing unsaved.
    const std::vector<std::function<void(bool)>> edits = {
        [this](bool undo) { tab->rule_rows().front()->findChild<QCheckBox*>()->setChecked(undo); },
        [this](bool undo) { child<QSpinBox>()->setValue(undo ? 30 : 60); },
        [this](bool undo) { text_box(1)->setPlainText(undo ? "Streamer One" : "Streamer One\nTwo"); },
        [this](bool undo) { child<QComboBox>()->setCurrentIndex(undo ? 0 : 2); },
    };
    // Each step starts with nothing unsaved, so the status can change only through the one control
    // in use. Undoing gives an empty status, not "Rules saved": the controls are compared with the
    // saved values, and no flag is merely set on the first change.
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i](false);
        EXPECT_EQ(tab->save_status()->text(), "Unsaved changes") << i;
        edits[i](true);
        EXPECT_EQ(tab->save_status()->text(), "") << i;
    }
    EXPECT_TRUE(marked().empty());
    // The check box in the row, used without any dialog, must mark its own rule as well as the
    // status line.
    tab->rule_rows().front()->findChild<QCheckBox*>()->setChecked(false);
    EXPECT_EQ(marked(), std::vector<std::string>{"good"});
}

TEST_F(RulesTabTest, EditingARuleKeepsItsHiddenRequirement) {
    open();
    tab->set_dialog_runner([](ui::RuleEditDialog& dialog) {
        dialog.priority_box()->setValue(7);
        return true;
    });
    tab->edit_rule("hof-only");
    tab->on_save();
    // "hof-only" is the second rule, and editing leaves it in its place. Only the priority
    // changes, from 2 to 7; require_hof has no control and must come from the stored rule.
    EXPECT_EQ(stored().at("notification_rules").at(1),
              Json::parse(R"({"id": "hof-only", "enabled": true, "action": "notify", "priority": 7,
                              "require_hof": true})"));
}

}  // namespace
}  // namespace vardant
