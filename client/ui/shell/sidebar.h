#pragma once
// The icon sidebar on the left of the main window: one button per page (the
// seven pages, then Settings at the bottom), the notification bell with its
// unread badge, and the signed-in user's round picture. It follows sign-in
// through AppSignals::auth_state_changed. GUI thread only; the picture
// download runs on its own thread ("avatar-loader") and hands its result back
// through the application object, checked against a QPointer and a
// generation number, so only the newest download's picture is ever applied.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "client/core/thread.h"
#include "client/ui/avatar_download.h"

namespace vardant {
class AppConfig;
struct AuthState;
}  // namespace vardant

namespace vardant::api {
class HttpClient;
}

namespace vardant::ui {

class AppSignals;
struct AvatarDownload;

struct PageIcon {
    const char* icon;  // an icons:: shape
    const char* tooltip;
};
// The page buttons in order; button i shows page index i.
extern const std::array<PageIcon, 7> PAGE_ICONS;
// The button of page index 7, below the bell.
extern const PageIcon SETTINGS_ENTRY;
inline constexpr int ICON_SIZE = 20;    // pixels of a button's icon
inline constexpr int AVATAR_SIZE = 32;  // pixels of the user picture

// The community chat's picture host of this build (VARDANT_CHAT_IMAGE_HOST).

struct IconSidebarOptions {
    // The site base address (vardant_base_url) is read from here at each download.
    AppConfig& config;
    // Missing: the picture never shows.
    AppSignals* app_signals = nullptr;
    // Scheme and host (and an optional path) of the chat service's pictures.
    std::string chat_image_host = default_chat_image_host();
    // How long stopping a download waits for its thread.
    std::chrono::milliseconds avatar_wait{1000};
    // Limit of each picture request.
    std::chrono::milliseconds picture_timeout{5000};
};

// The bell: always drawn inactive, with a red count badge when above 0.
class BellButton : public QPushButton {
    Q_OBJECT

public:
    explicit BellButton(QWidget* parent = nullptr);
    // Repaints only when the count changes.
    void set_unread_count(int count);
    int unread_count() const { return count_; }
    // "99+" from 100 on; empty for 0 and below (no badge).
    static QString badge_text(int count);
    // Where the badge of `text` is drawn: its right edge stays put, and it
    // widens from a circle to hold the whole text.
    QRect badge_rect(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
};

class IconSidebar : public QWidget {
    Q_OBJECT

public:
    explicit IconSidebar(IconSidebarOptions options, QWidget* parent = nullptr);
    // Stops a running download (cleanup()).
    ~IconSidebar() override;

    // Marks `index` and emits page_changed(index); nothing when it is marked already.
    void set_active(int index);
    // Marks `index` without a signal (history restore, quiet switches).
    void set_active_no_emit(int index);
    int active_index() const { return active_index_; }
    void set_unread_count(int count);
    // Stops a running download and closes the picture client; no picture
    // loads afterwards. Safe to call twice.
    void cleanup();

    // `source` scaled to cover a size x size square, centre-cropped and
    // clipped to the inscribed circle, on a transparent background.
    static QString button_style(bool active);

    void on_auth_changed(const AuthState& state);
    void load_avatar(const std::string& user_id, const std::optional<std::string>& avatar_hash);
    void apply_styles();

    // The eight page buttons: the seven pages, then Settings.
    QList<QPushButton*> buttons_;
    int active_index_ = 0;
    BellButton* bell_btn_ = nullptr;
    QLabel* avatar_label_ = nullptr;

Q_SIGNALS:
    void page_changed(int index);
    void notification_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* make_page_button(const PageIcon& entry, int index);
    void stop_download();
    void apply_picture(std::uint64_t generation, const QImage& image);

    IconSidebarOptions options_;
    std::shared_ptr<api::HttpClient> http_;
    // The running download: its stop flag, thread and number.
    std::shared_ptr<AvatarDownload> download_;
    ThreadHandle avatar_loader_;
    std::uint64_t generation_ = 0;
    bool cleaned_up_ = false;
};

}  // namespace vardant::ui
