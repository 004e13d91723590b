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

    const std::string& user_name() const { return args_.name; }
    const Json& profile_data() const { return profile_data_; }
    bool globals_fetched() const { return globals_fetched_; }
    bool globals_loading() const { return globals_loading_; }
    // The General tab's avatar circle and the Settings tab's image circle (null when absent).
    QLabel* avatar_label() const { return avatar_; }
    QLabel* settings_image_label() const { return settings_image_; }
    QTextBrowser* biography_view() const { return biography_; }

    // The tab list a profile reply gives.
    static std::vector<TabDef> get_profile_tabs(const Json& reply);

    void switch_tab(int index) override;
    void retry_load();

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
    const SettingsWidgets& settings_widgets() const { return settings_widgets_; }
    void on_upload_image();
    void on_remove_image();
    void on_save_settings();

signals:
    void profile_loaded(const vardant::Json& reply);
    void avatar_loaded(const QImage& picture);
    void globals_loaded(const vardant::Json& reply);
    void save_result(bool ok, const QString& message);
    void upload_result(bool ok, const QString& message);
    void remove_result(bool ok);

private:
    void fetch_profile();
    void on_profile_loaded(const Json& reply);
    void fetch_avatar(const Json& reply);
    void on_avatar_loaded(const QImage& picture);
    void on_copy();

    // General tab.
    QWidget* build_general_tab(const Json& reply);
    // The list tabs and the globals.
    QWidget* clickable_row(const QString& text, const QString& sub_text, const std::string& address);
    void build_services_tab(const Json& services);
    void build_shops_tab(const Json& shops);
    void build_orders_tab(const Json& orders);
    QWidget* build_order_row(const Json& order, const std::string& site_base);
    void build_rentals_tab(const Json& rentals);
    void build_globals_placeholder();
    void fetch_globals();
    void on_globals_loaded(const Json& reply);
    QWidget* build_globals_content(const Json& reply);
    // Settings.
    void build_settings_tab(const Json& reply);
    void on_upload_result(bool ok, const QString& message);
    void on_save_result(bool ok, const QString& message);
    void on_remove_result(bool ok);
    void show_status(QLabel* line, const QString& text, const char* color,
                     std::chrono::milliseconds hide_after);
    void clear_pictures();
    std::string eu_name() const;

    Json profile_data_;
    QLabel* avatar_ = nullptr;
    QLabel* settings_image_ = nullptr;
    QPixmap avatar_picture_;
    QTextBrowser* biography_ = nullptr;
    bool globals_fetched_ = false;
    bool globals_loading_ = false;
    int globals_index_ = -1;
    SettingsWidgets settings_widgets_;
};

}  // namespace vardant::overlay::community
