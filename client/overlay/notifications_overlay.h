#pragma once
// The in-game notification history: the newest 50 notifications of the
// notification manager, newest first, one compact row each. Clicking a row
// marks it read and unfolds it; "Mark all read" marks everything read. Every
// change of read state is reported by read_state_changed. The list is rebuilt
// each time the window is shown; while it is shown, the rows' times count on
// each minute. GUI thread only.
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "client/notifications/notification_records.h"
#include "client/overlay/overlay_widget.h"
#include "client/overlay/toast_action.h"
#include "client/ui/relative_time_ticker.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vardant {
class Clock;
}  // namespace vardant

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::notifications {
class NotificationManager;
}  // namespace vardant::notifications

namespace vardant::overlay {

// The notification history's own sizes and colours; the rest are the overlay
// palette's.
inline constexpr int NOTIFICATIONS_WIDTH = 380;
inline constexpr int NOTIFICATIONS_HEIGHT = 500;
inline constexpr int NOTIFICATIONS_ROW_HEIGHT = 48;
inline constexpr int NOTIFICATIONS_LIST_LIMIT = 50;
inline constexpr char NOTIFICATIONS_ACCENT_HOVER[] = "#4a9eff";

// One notification: a 48-pixel line that unfolds to the whole title, body and
// button on a click.
class OverlayNotificationRow : public QWidget {
    Q_OBJECT
public:
    OverlayNotificationRow(notifications::Notification notification, std::optional<ToastAction> action,
                           const std::string& age, platform::UrlOpener* url_opener,
                           QWidget* parent = nullptr);

    const notifications::Notification& notification() const { return notif_; }
    bool expanded() const { return expanded_; }
    bool marked_read() const { return marked_read_; }
    QPushButton* action_button() const { return action_button_; }
    QLabel* title_label() const { return title_; }
    QLabel* age_label() const { return age_; }

signals:
    void clicked(const QString& notification_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void apply_read_look();
    // The whole title, body and button. A row without a button makes them on
    // its first unfold, as most rows are never unfolded; a row with one makes
    // them at once, so that the buttons keep the rows' order in the focus chain.
    void make_unfolded();

    notifications::Notification notif_;
    std::optional<ToastAction> action_;
    platform::UrlOpener* url_opener_;
    bool expanded_ = false;
    bool marked_read_;
    QWidget* dot_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* body_line_ = nullptr;
    QLabel* age_ = nullptr;
    QWidget* unfolded_ = nullptr;
    QPushButton* action_button_ = nullptr;
};

struct NotificationsOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    // Null lists nothing.
    std::shared_ptr<notifications::NotificationManager> notif_manager;
    OverlayManager* manager = nullptr;
    // The local clock of the relative times; null: the system's.
    Clock* clock = nullptr;
    // Opens the rows' web addresses; null offers no button.
    platform::UrlOpener* url_opener = nullptr;
    ConfigFileOps* file_ops = nullptr;
    // How often the shown rows' times are computed again.
    std::chrono::milliseconds time_refresh = ui::RELATIVE_TIME_REFRESH;
};

class NotificationsOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit NotificationsOverlay(const NotificationsOverlayArgs& args);

    void refresh();
    // Computes the rows' times again without rebuilding them.
    void refresh_times();
    const std::vector<OverlayNotificationRow*>& rows() const { return rows_; }
    QPushButton* mark_all_button() const { return mark_all_; }
    QPushButton* close_button() const { return close_; }

signals:
    void read_state_changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void on_row_clicked(const QString& notification_id);
    void on_mark_all_read();

    std::shared_ptr<notifications::NotificationManager> notif_manager_;
    Clock& clock_;
    platform::UrlOpener* url_opener_;
    QVBoxLayout* list_ = nullptr;
    std::vector<OverlayNotificationRow*> rows_;
    QPushButton* mark_all_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace vardant::overlay
