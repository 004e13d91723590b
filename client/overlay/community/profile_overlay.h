#pragma once
// The profile card: one user's public profile over the game. The General tab
// shows the names, society, contribution and biography; further tabs list the
// user's services, shops, exchange orders, rentals and globals; the user's own
// card has a Settings tab. Everything comes from the web service.
#include <QImage>
#include <QPixmap>

#include "client/overlay/community/community_card.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextBrowser;

namespace vardant::overlay::community {

// The biography as the settings editor shows it: every "<" ... ">" run
// removed, character references decoded, blanks trimmed.
std::string biography_editor_text(const std::string& html);
// The biography as it is saved: one "<p>" paragraph with & < > " written as
// references, or the empty text.
std::string biography_html(const std::string& editor_text);
// The media type sent with an uploaded picture: from the extension, in any
// letter case; "application/octet-stream" unless it is an image type.
std::string upload_content_type(const std::filesystem::path& file);

class ProfileOverlayWidget : public CommunityCard {
    Q_OBJECT
public:
    enum Tab { TAB_GENERAL, TAB_SERVICES, TAB_SHOPS, TAB_ORDERS, TAB_RENTALS, TAB_GLOBALS, TAB_SETTINGS };

    explicit ProfileOverlayWidget(const ProfileOverlayArgs& args);

    const std::string& user_name() const { return _args.name; }
    const Json& profile_data() const { return _profile_data; }
    bool globals_fetched() const { return _globals_fetched; }
    bool globals_loading() const { return _globals_loading; }
    // The General tab's avatar circle and the Settings tab's image circle (null when absent).
    QLabel* avatar_label() const { return _avatar; }
    QLabel* settings_image_label() const { return _settings_image; }
    QTextBrowser* biography_view() const { return _biography; }

    // The tab list a profile reply gives.
    static std::vector<TabDef> _get_profile_tabs(const Json& reply);

    void _switch_tab(int index) override;
    void _retry_load();

    // Settings tab (present on the user's own card).
    struct SettingsWidgets {
        QPushButton* upload = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* save = nullptr;
        QLabel* upload_status = nullptr;
        QLabel* save_status = nullptr;
        QPlainTextEdit* biography = nullptr;
        QComboBox* default_tab = nullptr;
        QLineEdit* showcase = nullptr;
    };
    const SettingsWidgets& settings_widgets() const { return _settings_widgets; }
    void _on_upload_image();
    void _on_remove_image();
    void _on_save_settings();

signals:
    void _profile_loaded(const vardant::Json& reply);
    void _avatar_loaded(const QImage& picture);
    void _globals_loaded(const vardant::Json& reply);
    void _save_result(bool ok, const QString& message);
    void _upload_result(bool ok, const QString& message);
    void _remove_result(bool ok);

private:
    void _fetch_profile();
    void _on_profile_loaded(const Json& reply);
    void _fetch_avatar(const Json& reply);
    void _on_avatar_loaded(const QImage& picture);
    void on_copy();

    // General tab.
    QWidget* _build_general_tab(const Json& reply);
    // The list tabs and the globals.
    QWidget* _clickable_row(const QString& text, const QString& sub_text, const std::string& address);
    void _build_services_tab(const Json& services);
    void _build_shops_tab(const Json& shops);
    void _build_orders_tab(const Json& orders);
    QWidget* _build_order_row(const Json& order, const std::string& site_base);
    void _build_rentals_tab(const Json& rentals);
    void _build_globals_placeholder();
    void _fetch_globals();
    void _on_globals_loaded(const Json& reply);
    QWidget* _build_globals_content(const Json& reply);
    // Settings.
    void _build_settings_tab(const Json& reply);
    void _on_upload_result(bool ok, const QString& message);
    void _on_save_result(bool ok, const QString& message);
    void _on_remove_result(bool ok);
    void show_status(QLabel* line, const QString& text, const char* color,
                     std::chrono::milliseconds hide_after);
    void clear_pictures();
    std::string eu_name() const;

    Json _profile_data;
    QLabel* _avatar = nullptr;
    QLabel* _settings_image = nullptr;
    QPixmap _avatar_picture;
    QTextBrowser* _biography = nullptr;
    bool _globals_fetched = false;
    bool _globals_loading = false;
    int _globals_index = -1;
    SettingsWidgets _settings_widgets;
};

}  // namespace vardant::overlay::community
