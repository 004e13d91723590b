#pragma once
// The notification panel's "Rules" tab: the rules for globals with their edit
// dialog, the trade-chat and stream options and the delivery options. Edits
// stay in the tab until Save writes them into the live settings, saves the
// file and hands the lists to the manager; until then the tab says so beside
// Save and marks each rule row that differs from its saved rule, and after it
// it confirms the save. Stored rules the tab cannot read are kept as they are
// and written back after the readable ones.
// GUI thread only.
#include "client/core/json.h"
#include "client/notifications/notification_records.h"

#include <QDialog>
#include <QFrame>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;

namespace vardant {
class AppConfig;
class ConfigFileOps;
}  // namespace vardant

namespace vardant::notifications {
class NotificationManager;
}  // namespace vardant::notifications

namespace vardant::ui {

struct GlobalTypeOption {
    const char* key;
    const char* label;
};
inline constexpr std::array<GlobalTypeOption, 11> GLOBAL_TYPE_OPTIONS = {{
    {"kill", "Kill"},
    {"team_kill", "Team Kill"},
    {"deposit", "Deposit"},
    {"craft", "Craft"},
    {"rare_item", "Rare Item"},
    {"discovery", "Discovery"},
    {"tier", "Tier Record"},
    {"examine", "Instance"},
    {"pvp", "PvP"},
    {"hof", "HoF"},
    {"ath", "ATH"},
}};

// "Notify P5 | Player: Foo, >=100 PED | Kill, HoF" and the like.
QString rule_summary(const notifications::GlobalNotificationRule& rule);

class RuleEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit RuleEditDialog(notifications::GlobalNotificationRule rule, QWidget* parent = nullptr);
    // The dialog's values on the edited rule's id. The fields the dialog has no
    // control for (require_hof, require_ath) are carried over unchanged.
    notifications::GlobalNotificationRule to_rule() const;

    QComboBox* action_box() const { return action_; }
    QSpinBox* priority_box() const { return priority_; }
    QLineEdit* player_box() const { return player_; }
    QLineEdit* mob_box() const { return mob_; }
    QLineEdit* item_box() const { return item_; }
    QDoubleSpinBox* min_value_box() const { return min_value_; }
    const std::array<QCheckBox*, GLOBAL_TYPE_OPTIONS.size()>& type_boxes() const { return types_; }

private:
    notifications::GlobalNotificationRule rule_;
    QCheckBox* enabled_ = nullptr;
    QComboBox* action_ = nullptr;
    QSpinBox* priority_ = nullptr;
    QLineEdit* player_ = nullptr;
    QLineEdit* mob_ = nullptr;
    QLineEdit* item_ = nullptr;
    QDoubleSpinBox* min_value_ = nullptr;
    std::array<QCheckBox*, GLOBAL_TYPE_OPTIONS.size()> types_{};
};

class RuleSummaryRow : public QFrame {
    Q_OBJECT
public:
    explicit RuleSummaryRow(notifications::GlobalNotificationRule rule, QWidget* parent = nullptr);
    void update_rule(notifications::GlobalNotificationRule rule);
    const notifications::GlobalNotificationRule& to_rule() const { return rule_; }
    QString summary_text() const;
    // Shows or hides the row's "Not saved" mark.
    void set_unsaved(bool unsaved);
    bool unsaved() const;

signals:
    void edited(const QString& rule_id);
    void removed(const QString& rule_id);
    // The check box changed the rule.
    void toggled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh_summary();

    notifications::GlobalNotificationRule rule_;
    QCheckBox* enabled_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* unsaved_ = nullptr;
};

struct RulesTabArgs {
    notifications::NotificationManager& manager;
    AppConfig& config;
    std::filesystem::path config_path;
    ConfigFileOps* config_ops = nullptr;
};

class RulesTab : public QWidget {
    Q_OBJECT
public:
    // Opens the edit dialog modally; answers whether it was accepted. Tests
    // replace it to fill the dialog instead of a user.
    using DialogRunner = std::function<bool(RuleEditDialog&)>;

    explicit RulesTab(RulesTabArgs args, QWidget* parent = nullptr);

    void set_dialog_runner(DialogRunner runner) { run_dialog_ = std::move(runner); }
    void add_rule();
    void edit_rule(const QString& rule_id);
    void remove_rule(const QString& rule_id);
    void on_save();
    std::vector<RuleSummaryRow*> rule_rows() const;
    // The text beside Save: what is not saved yet, or that the save happened.
    QLabel* save_status() const { return save_status_; }

signals:
    void saved();

private:
    QWidget* build_content(QWidget* parent);
    QWidget* build_save_row(QWidget* parent);
    void append_row(notifications::GlobalNotificationRule rule);
    void watch_edits();
    // Everything Save would store, in the form it would store it.
    Json tab_state() const;
    // Marks the rows and the tab by the state last saved.
    void show_save_state();

    notifications::NotificationManager& manager_;
    AppConfig& config_;
    std::filesystem::path config_path_;
    ConfigFileOps& config_ops_;
    DialogRunner run_dialog_;
    // Stored entries that are no rule, written back verbatim after the rules.
    std::vector<Json> unreadable_;
    QVBoxLayout* rules_layout_ = nullptr;
    QCheckBox* trade_enabled_ = nullptr;
    QSpinBox* cooldown_ = nullptr;
    QPlainTextEdit* ignore_ = nullptr;
    QCheckBox* streams_enabled_ = nullptr;
    QPlainTextEdit* exclude_ = nullptr;
    QCheckBox* toasts_ = nullptr;
    QComboBox* corner_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QLabel* save_status_ = nullptr;
    // tab_state() as it was read or last saved.
    Json saved_state_;
    // Confirms the last save until the next edit.
    bool just_saved_ = false;
};

}  // namespace vardant::ui
