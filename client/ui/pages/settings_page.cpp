/*
 * Builds the settings groups in the constructor from the current AppConfig; save() later copies
 * the controls back into it, writes the file and then announces the change. Login state comes in
 * through on_auth_state_changed, called once by hand at the end of construction and afterwards by
 * signal. on_login puts the button into a pending look, which either that method or
 * on_login_failed ends. The login call itself runs on another thread and reaches the widgets
 * through a call posted to the GUI thread. The builders must run before the handlers, which use
 * the widgets they create.
 */
#include "client/ui/pages/settings_page.h"

#include "client/auth/oauth_client.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/event_bus.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/scan_roi_dialog.h"
#include "client/ui/dialogs/tos_dialog.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#ifndef VARDANT_DONATION_URL
// A build may define this itself, but it must be a string literal, because QStringLiteral is
// applied to it below.
#define VARDANT_DONATION_URL "https://donate.vardant.invalid"
#endif

namespace vardant::ui {
namespace {

// These texts are shared between the code that builds a button and the handlers that change it, so
// a button put back after a wait reads exactly as it did at first.
constexpr char LOGIN_TEXT[] = "Login with Vardant";
constexpr char REPARSE_TEXT[] = "Re-parse Chat Log";
constexpr char SHOW_ADVANCED[] = "Show Advanced Settings";
constexpr char HIDE_ADVANCED[] = "Hide Advanced Settings";

log::Logger& settings_log() { return log::get_logger("Settings"); }

QString muted_sheet(int pixels) {
    return QStringLiteral("color: %1; font-size: %2px;").arg(QLatin1String(theme::TEXT_MUTED)).arg(pixels);
}

// Constructing the QVBoxLayout with the group as its parent installs it as the group's layout,
// which is what layout_of relies on.
QGroupBox* make_group(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    new QVBoxLayout(group);
    return group;
}

// The cast is unchecked, so pass only groups that come from make_group; a group with another kind
// of layout, or with none, would break the callers.
QVBoxLayout* layout_of(QGroupBox* group) { return static_cast<QVBoxLayout*>(group->layout()); }

// A row of widgets that ends in a stretch.
QHBoxLayout* add_row(QGroupBox* group, std::initializer_list<QWidget*> widgets, bool stretch = true) {
    // Callers pass stretch as false when a line edit or slider should take the spare width, or
    // when they go on adding widgets to the returned row and place the stretch themselves.
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    if (stretch) row->addStretch();
    layout_of(group)->addLayout(row);
    return row;
}

QLabel* muted_note(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setStyleSheet(muted_sheet(11));
    return note;
}

// The stored fraction as a whole percentage, rounded so that a save gives
// back the value the label showed.
int opacity_percent(double fraction) { return static_cast<int>(std::lround(fraction * 100.0)); }

}  // namespace

// The page keeps references to the services, signals, dialogs, URL opener and file operations, so
// these must outlive it. They are bound in the initialiser list because the builders called from
// the body already read services_.
SettingsPage::SettingsPage(SettingsPageArgs args, QWidget* parent)
    : PageBase(parent),
      services_(args.services),
      config_path_(std::move(args.config_path)),
      signals_(args.app_signals),
      on_show_changelog_(std::move(args.on_show_changelog)),
      dialogs_(args.dialogs),
      url_opener_(args.url_opener),
      config_ops_(args.config_ops ? *args.config_ops : real_config_file_ops()) {
    auto* page_layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Settings"), this);
    header->setObjectName(QLatin1String(theme::PAGE_HEADER_OBJECT_NAME));
    page_layout->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    // The builders create their groups with the page as parent; adding them to this layout moves
    // them under the scrolled content widget. The order of the calls is the order on screen.
    layout->addWidget(build_account());
    layout->addWidget(build_chat_log());
    layout->addWidget(build_ocr());
    layout->addWidget(build_overlay());
    layout->addWidget(build_shortcuts());
    layout->addWidget(build_about());
    layout->addWidget(build_legal());
    // The advanced group comes back hidden, so at first its toggle follows the legal group
    // directly; once shown, the group opens above the toggle.
    layout->addWidget(build_advanced());
    advanced_toggle_ = new QPushButton(QLatin1String(SHOW_ADVANCED), content);
    advanced_toggle_->setFlat(true);
    advanced_toggle_->setCursor(Qt::PointingHandCursor);
    advanced_toggle_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 11px; text-decoration: underline; border: none;"
                       " padding: 2px; background: transparent; }")
            .arg(QLatin1String(theme::TEXT_MUTED)));
    connect(advanced_toggle_, &QPushButton::clicked, this, &SettingsPage::toggle_advanced);
    layout->addWidget(advanced_toggle_, 0, Qt::AlignLeft);
    layout->addStretch();
    auto* save_row = new QHBoxLayout;
    save_row->addStretch();
    auto* save = new QPushButton(QStringLiteral("Save Settings"), content);
    connect(save, &QPushButton::clicked, this, &SettingsPage::save);
    save_row->addWidget(save);
    layout->addLayout(save_row);
    scroll->setWidget(content);
    page_layout->addWidget(scroll);

    // The signal reports later changes only, so the present state is fetched once by hand. This
    // has to follow build_account, whose labels and buttons the handler writes to. Without an
    // OAuth client a default AuthState is used.
    connect(&signals_, &AppSignals::auth_state_changed, this, &SettingsPage::on_auth_state_changed);
    on_auth_state_changed(services_.has_oauth_client() ? services_.oauth_client()->auth_state()
                                                       : AuthState{});
}

QWidget* SettingsPage::build_account() {
    auto* group = make_group(QStringLiteral("Account"), this);
    status_label_ = new QLabel(group);
    layout_of(group)->addWidget(status_label_);
    login_button_ = new QPushButton(QLatin1String(LOGIN_TEXT), group);
    logout_button_ = new QPushButton(QStringLiteral("Logout"), group);
    connect(login_button_, &QPushButton::clicked, this, &SettingsPage::on_login);
    connect(logout_button_, &QPushButton::clicked, this, &SettingsPage::on_logout);
    add_row(group, {login_button_, logout_button_});
    login_error_ = new QLabel(group);
    // The reason can be the text of an exception, so it is shown literally and never read as
    // markup. The label wraps long messages and stays hidden until a login fails.
    login_error_->setTextFormat(Qt::PlainText);
    login_error_->setWordWrap(true);
    login_error_->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(theme::ERROR)));
    login_error_->hide();
    layout_of(group)->addWidget(login_error_);
    return group;
}

QWidget* SettingsPage::build_chat_log() {
    const AppConfig& config = services_.settings();
    auto* group = make_group(QStringLiteral("Chat Log"), this);
    chat_log_edit_ = new QLineEdit(qs(config.chat_log_path()), group);
    chat_log_edit_->setObjectName(QStringLiteral("chat_log_path"));
    auto* browse = new QPushButton(QStringLiteral("Browse"), group);
    connect(browse, &QPushButton::clicked, this, &SettingsPage::browse_chat_log);
    // No stretch here, so the path field grows with the window instead of sharing the width with
    // empty space.
    add_row(group, {new QLabel(QStringLiteral("Chat log path:"), group), chat_log_edit_, browse}, false);

    poll_interval_ = new QSpinBox(group);
    // The range is set before the value because the spin box clamps to it: a stored 50 appears as
    // 100, and the next save writes 100.
    poll_interval_->setRange(100, 2000);
    poll_interval_->setValue(static_cast<int>(config.poll_interval_ms()));
    add_row(group, {new QLabel(QStringLiteral("Poll interval (ms):"), group), poll_interval_});

    reparse_button_ = new QPushButton(QLatin1String(REPARSE_TEXT), group);
    reparse_button_->setToolTip(
        QStringLiteral("Re-read the entire chat.log from the beginning.\n"
                       "Globals and trade messages will be re-submitted to the server."));
    connect(reparse_button_, &QPushButton::clicked, this, &SettingsPage::on_reparse);
    add_row(group, {reparse_button_});
    return group;
}

QWidget* SettingsPage::build_ocr() {
    auto* group = make_group(QStringLiteral("OCR"), this);
    layout_of(group)->addWidget(
        muted_note(QStringLiteral("Configure which OCR functions are active."), group));
    skill_scanner_ = new QCheckBox(QStringLiteral("Skill scanner"), group);
    skill_scanner_->setToolTip(
        QStringLiteral("Automatically scan the in-game Skills window to read\n"
                       "skill values via screen capture and OCR."));
    // This box stands for the overlay_enabled setting, here and in save(), although its label
    // speaks of the skill scanner.
    skill_scanner_->setChecked(services_.settings().overlay_enabled());
    layout_of(group)->addWidget(skill_scanner_);
    auto* regions = new QPushButton(QStringLiteral("Configure Scan ROIs"), group);
    regions->setToolTip(QStringLiteral("Adjust pixel offsets for scan debug overlay regions"));
    connect(regions, &QPushButton::clicked, this, &SettingsPage::open_scan_roi_dialog);
    add_row(group, {regions});
    return group;
}

QWidget* SettingsPage::build_overlay() {
    const double opacity = services_.settings().overlay_opacity();
    auto* group = make_group(QStringLiteral("Overlay"), this);
    opacity_slider_ = new QSlider(Qt::Horizontal, group);
    // The slider clamps to this range, so save() can write fractions from 0.20 to 1.00 and nothing
    // below, which keeps an overlay from being set fully transparent here.
    opacity_slider_->setRange(20, 100);
    // Rounding matters for fractions that binary cannot hold exactly: 0.29 * 100.0 comes out just
    // under 29, so a plain cast would give 28, while lround gives 29 and a save writes 0.29 again.
    opacity_slider_->setValue(opacity_percent(opacity));
    opacity_label_ = new QLabel(QStringLiteral("%1%").arg(opacity_percent(opacity)), group);
    // Connected after setValue, so the initial value does not pass through this handler; the label
    // gets its first text in its own constructor.
    connect(opacity_slider_, &QSlider::valueChanged, this,
            [this](int value) { opacity_label_->setText(QStringLiteral("%1%").arg(value)); });
    add_row(group, {new QLabel(QStringLiteral("Opacity:"), group), opacity_slider_, opacity_label_}, false);
    auto_pin_ = new QCheckBox(QStringLiteral("Auto-pin detail overlays"), group);
    auto_pin_->setToolTip(
        QStringLiteral("New detail overlays opened from search will start pinned,\n"
                       "so they stay open when selecting another item."));
    auto_pin_->setChecked(services_.settings().auto_pin_detail_overlay());
    layout_of(group)->addWidget(auto_pin_);
    return group;
}

QWidget* SettingsPage::build_shortcuts() {
    auto* group = make_group(QStringLiteral("Overlay Shortcuts"), this);
    QLabel* note = muted_note(
        QStringLiteral("These shortcuts are active while the game or an overlay has focus."), group);
    note->setWordWrap(true);
    layout_of(group)->addWidget(note);
    for (const auto& shortcut : OVERLAY_SHORTCUTS) {
        auto* name = new QLabel(QStringLiteral("%1:").arg(QLatin1String(shortcut.name)), group);
        // Each shortcut sits in a separate row layout, so this common minimum width is what lines
        // up the key combinations, as long as no name needs more than 100 pixels.
        name->setMinimumWidth(100);
        auto* keys = new QLabel(QLatin1String(shortcut.combination), group);
        keys->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 12px;")
                                .arg(QLatin1String(theme::ACCENT)));
        keys->setToolTip(QLatin1String(shortcut.tool_tip));
        add_row(group, {name, keys});
    }
    return group;
}

QWidget* SettingsPage::build_about() {
    auto* group = make_group(QStringLiteral("About"), this);
    layout_of(group)->addWidget(new QLabel(QStringLiteral("Version: ") + qs(get_local_version()), group));
    // The row starts empty because the changelog button is optional; the stretch is added by hand
    // after the last button so that the buttons stay on the left.
    auto* row = add_row(group, {}, false);
    if (on_show_changelog_) {
        auto* changelog = new QPushButton(QStringLiteral("View Changelog"), group);
        // Calling an empty std::function throws, so the button that leads here exists only when a
        // callback was given.
        connect(changelog, &QPushButton::clicked, this, [this] { on_show_changelog_(); });
        row->addWidget(changelog);
    }
    auto* donate = new QPushButton(QStringLiteral("Support on Ko-fi"), group);
    donate->setCursor(Qt::PointingHandCursor);
    donate->setToolTip(plain_tooltip(QStringLiteral(VARDANT_DONATION_URL)));
    connect(donate, &QPushButton::clicked, this,
            [this] { open_web_link(url_opener_, VARDANT_DONATION_URL); });
    row->addWidget(donate);
    row->addStretch();
    check_updates_ = new QCheckBox(QStringLiteral("Check for updates automatically"), group);
    check_updates_->setChecked(services_.settings().check_for_updates());
    layout_of(group)->addWidget(check_updates_);
    return group;
}

QWidget* SettingsPage::build_legal() {
    auto* group = make_group(QStringLiteral("Legal"), this);
    // Qt takes a single ampersand in button text as a shortcut marker; the doubled one shows as
    // one plain ampersand.
    auto* terms = new QPushButton(QStringLiteral("View Terms of Use && Privacy Policy"), group);
    terms->setCursor(Qt::PointingHandCursor);
    connect(terms, &QPushButton::clicked, this, [this] {
        // The dialog lives on the stack, and exec() blocks this handler until it closes, so the
        // dialog needs no other owner.
        TosDialog dialog(url_opener_, /*read_only=*/true, this);
        dialog.exec();
    });
    add_row(group, {terms});
    return group;
}

QWidget* SettingsPage::build_advanced() {
    const AppConfig& config = services_.settings();
    advanced_group_ = make_group(QStringLiteral("Advanced"), this);
    database_path_ = new QLineEdit(qs(config.database_path()), advanced_group_);
    database_path_->setObjectName(QStringLiteral("database_path"));
    // Display only: save() does not write this path back, whereas the two editable fields below
    // are saved even while the group is hidden.
    database_path_->setReadOnly(true);
    add_row(advanced_group_, {new QLabel(QStringLiteral("Database path:"), advanced_group_), database_path_},
            false);
    js_utils_path_ = new QLineEdit(qs(config.js_utils_path()), advanced_group_);
    js_utils_path_->setObjectName(QStringLiteral("js_utils_path"));
    auto* browse = new QPushButton(QStringLiteral("Browse"), advanced_group_);
    connect(browse, &QPushButton::clicked, this, &SettingsPage::browse_js_utils);
    add_row(
        advanced_group_,
        {new QLabel(QStringLiteral("JS utils path (override):"), advanced_group_), js_utils_path_, browse},
        false);
    oauth_client_id_ = new QLineEdit(qs(config.oauth_client_id()), advanced_group_);
    oauth_client_id_->setObjectName(QStringLiteral("oauth_client_id"));
    add_row(advanced_group_,
            {new QLabel(QStringLiteral("OAuth Client ID:"), advanced_group_), oauth_client_id_}, false);
    // An explicit hide survives the showing of the page, so the group stays closed until
    // toggle_advanced opens it.
    advanced_group_->hide();
    return advanced_group_;
}

// Also ends a pending login: whatever the new state is, the old error disappears and the button
// gets its normal text back. The two buttons are never enabled together, and with no OAuth client
// both are disabled. A missing user name is shown as "User".
void SettingsPage::on_auth_state_changed(const AuthState& state) {
    login_error_->hide();
    login_button_->setText(QLatin1String(LOGIN_TEXT));
    if (state.authenticated) {
        // The name comes from the account, so it goes through show_plain rather than a bare
        // setText.
        show_plain(status_label_, QStringLiteral("Logged in as: ") + qs(state.username.value_or("User")));
    } else {
        show_plain(status_label_, QStringLiteral("Not logged in"));
    }
    login_button_->setEnabled(!state.authenticated && services_.has_oauth_client());
    logout_button_->setEnabled(state.authenticated && services_.has_oauth_client());
}

// Returns at once; the outcome arrives later, either as a new auth state or through
// on_login_failed. Without a client nothing changes on the page.
void SettingsPage::on_login() {
    if (!services_.has_oauth_client()) return;
    // Disabled before the thread starts, so a second click cannot start another login while this
    // one runs.
    login_button_->setEnabled(false);
    login_button_->setText(QStringLiteral("Logging in..."));
    login_error_->hide();
    // The thread holds its own shared_ptr, so the client stays alive until login() returns even if
    // the page is destroyed meanwhile.
    std::shared_ptr<auth::OAuthClient> oauth = services_.oauth_client();
    // Becomes null when the page is destroyed. The thread only carries it along; it is tested and
    // used inside the posted call, on the thread that owns the widgets.
    QPointer<SettingsPage> page(this);
    // Every failure is caught here: an escaping one would end the thread through
    // the crash reporter and leave the button waiting for a state that never comes.
    start_thread(
        "settings-login",
        [oauth, page] {
            // Stays empty on success, which is how the test after the try block tells the two
            // outcomes apart.
            QString failure;
            try {
                if (!oauth->login()) failure = QString::fromStdString(auth::login_failed_message(*oauth));
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            } catch (...) {
                failure = QString::fromUtf8(auth::LOGIN_FAILED_TEXT);
            }
            if (failure.isEmpty()) return;  // the new auth state updates the page
            vardant::post_to_gui([page, failure] {
                if (page) page->on_login_failed(failure);
            });
        },
        true);
}

// Undoes by hand the pending look set by on_login. The message then stays until the next login
// attempt or auth state change hides it.
void SettingsPage::on_login_failed(const QString& reason) {
    login_button_->setEnabled(true);
    login_button_->setText(QLatin1String(LOGIN_TEXT));
    show_plain(login_error_, reason);
    login_error_->show();
}

// Changes no widget itself; the label and buttons follow when auth_state_changed is delivered.
void SettingsPage::on_logout() {
    if (services_.has_oauth_client()) services_.oauth_client()->logout();
}

// Locks the button until catchup_complete arrives, so a second request cannot be made from here
// while one is pending.
void SettingsPage::on_reparse() {
    reparse_button_->setEnabled(false);
    reparse_button_->setText(QStringLiteral("Re-parsing..."));
    // Connected before the request is published, so a completion raised during the publish is not
    // missed. The single-shot flag drops the connection after one delivery; without it each
    // re-parse would leave another one behind. With the page as context, destroying the page also
    // disconnects it.
    connect(
        &signals_, &AppSignals::catchup_complete, this,
        [this] {
            reparse_button_->setEnabled(true);
            reparse_button_->setText(QLatin1String(REPARSE_TEXT));
        },
        Qt::SingleShotConnection);
    services_.bus().publish(chat::reparse_requested_event);
}

void SettingsPage::toggle_advanced() {
    // isHidden() looks at the group's own hide flag. isVisible() would also be false whenever the
    // page itself is not on screen, and the toggle would then go the wrong way.
    const bool show = advanced_group_->isHidden();
    advanced_group_->setVisible(show);
    advanced_toggle_->setText(QLatin1String(show ? HIDE_ADVANCED : SHOW_ADVANCED));
}

void SettingsPage::browse_chat_log() {
    if (auto path = dialogs_.open_file(this, QStringLiteral("Select chat.log"),
                                       QStringLiteral("Log files (*.log);;All files (*)"))) {
        // Going through UTF-16 keeps characters that a narrow path string could lose on Windows.
        // Only the field changes; the setting waits for save(), and with no path chosen the old
        // text stays.
        chat_log_edit_->setText(QString::fromStdU16String(path->u16string()));
    }
}

void SettingsPage::browse_js_utils() {
    if (auto path = dialogs_.open_folder(this, QStringLiteral("Select JS utils directory"))) {
        js_utils_path_->setText(QString::fromStdU16String(path->u16string()));
    }
}

void SettingsPage::open_scan_roi_dialog() {
    // The dialog gets the same services, config path and file operations as this page, so both
    // save to the same file in the same way.
    ScanRoiDialog dialog(ScanRoiDialogArgs{services_, config_path_, &config_ops_}, this);
    dialog.exec();
}

void SettingsPage::save() {
    AppConfig& config = services_.settings();
    // All the fields are set inside one update call, rather than through a separate update for
    // each control. toStdString() gives UTF-8.
    config.update([this](AppConfigValues& values) {
        values.chat_log_path = chat_log_edit_->text().toStdString();
        values.poll_interval_ms = poll_interval_->value();
        // Turns the whole percentage back into the stored fraction, for example 85 into 0.85.
        values.overlay_opacity = opacity_slider_->value() / 100.0;
        values.auto_pin_detail_overlay = auto_pin_->isChecked();
        values.overlay_enabled = skill_scanner_->isChecked();
        values.check_for_updates = check_updates_->isChecked();
        values.js_utils_path = js_utils_path_->text().toStdString();
        values.oauth_client_id = oauth_client_id_->text().toStdString();
    });
    save_config(config, config_path_, config_ops_);
    // Comes after the update, so listeners that read the settings see the new values. They receive
    // a pointer to the live object, not a copy.
    services_.bus().publish(config_changed_event, &config);
    settings_log().info("Saved");
}

}  // namespace vardant::ui
