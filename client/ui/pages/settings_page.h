#pragma once
// The settings page: the account with sign-in and sign-out, the editable
// settings, the overlay shortcuts, the version and the hidden advanced group.
// Edits stay in the controls until "Save Settings" writes them into the live
// settings, saves the file and publishes "config_changed". Sign-in, sign-out
// and the chat-log re-parse act at once.
//
// GUI thread only. The sign-in runs on a daemon thread and comes back only by
// a queued call that checks the page still exists.
#include "client/ui/page_base.h"

#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vardant {
class AppServices;
class ConfigFileOps;
struct AuthState;
}  // namespace vardant

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::ui {

class AppSignals;
class DialogPort;

struct OverlayShortcut {
    const char* name;
    char key;
    const char* combination;
    const char* tool_tip;
};
// For display only: the overlay manager has its own key table.
inline constexpr std::array<OverlayShortcut, 4> OVERLAY_SHORTCUTS = {{
    {"Search", 'f', "Ctrl+F", "Open the search overlay"},
    {"Map", 'm', "Ctrl+M", "Open the map overlay"},
    {"Exchange", 'e', "Ctrl+E", "Open the exchange overlay"},
    {"Notifications", 'n', "Ctrl+N", "Open the notifications overlay"},
}};

struct SettingsPageArgs {
    AppServices& services;
    std::filesystem::path config_path;
    AppSignals& app_signals;
    // Empty: no "View Changelog" button.
    std::function<void()> on_show_changelog;
    DialogPort& dialogs;
    platform::UrlOpener& url_opener;
    // Null: the real file operations.
    ConfigFileOps* config_ops = nullptr;
};

class SettingsPage : public PageBase {
    Q_OBJECT
public:
    explicit SettingsPage(SettingsPageArgs args, QWidget* parent = nullptr);

    void on_auth_state_changed(const AuthState& state);
    void on_login();
    void on_logout();
    void on_reparse();
    void toggle_advanced();
    void save();

private:
    QWidget* build_account();
    QWidget* build_chat_log();
    QWidget* build_ocr();
    QWidget* build_overlay();
    QWidget* build_shortcuts();
    QWidget* build_about();
    QWidget* build_legal();
    QWidget* build_advanced();
    void browse_chat_log();
    void browse_js_utils();
    void open_scan_roi_dialog();
    // `reason` is shown as plain text in the account group.
    void on_login_failed(const QString& reason);

    AppServices& services_;
    std::filesystem::path config_path_;
    AppSignals& signals_;
    std::function<void()> on_show_changelog_;
    DialogPort& dialogs_;
    platform::UrlOpener& url_opener_;
    ConfigFileOps& config_ops_;

    QLabel* status_label_ = nullptr;
    QLabel* login_error_ = nullptr;
    QPushButton* login_button_ = nullptr;
    QPushButton* logout_button_ = nullptr;
    QLineEdit* chat_log_edit_ = nullptr;
    QSpinBox* poll_interval_ = nullptr;
    QPushButton* reparse_button_ = nullptr;
    QCheckBox* skill_scanner_ = nullptr;
    QSlider* opacity_slider_ = nullptr;
    QLabel* opacity_label_ = nullptr;
    QCheckBox* auto_pin_ = nullptr;
    QCheckBox* check_updates_ = nullptr;
    QGroupBox* advanced_group_ = nullptr;
    QPushButton* advanced_toggle_ = nullptr;
    QLineEdit* database_path_ = nullptr;
    QLineEdit* js_utils_path_ = nullptr;
    QLineEdit* oauth_client_id_ = nullptr;
};

}  // namespace vardant::ui
