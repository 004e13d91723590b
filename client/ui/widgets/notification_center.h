#pragma once
// The main window's notification panel: a 380 × 500 px child of the window
// with the tabs "Notifications" (the manager's 50 newest notifications, read
// state, actions) and "Rules" (every notification setting). The window
// places, shows and hides it; the panel rebuilds its list whenever it shows,
// and while it is shown its rows' times count on each minute.
//
// GUI thread only. Titles and bodies come from outside and are shown as
// plain text; actions open only web addresses.
#include <QFrame>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/core/chat_time.h"
#include "client/ui/relative_time_ticker.h"

class QLabel;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace vardant {
class AppConfig;
class AppServices;
class Clock;
class ConfigFileOps;
}  // namespace vardant

namespace vardant::notifications {
class NotificationManager;
struct Notification;
}  // namespace vardant::notifications

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::ui {

inline constexpr int PANEL_WIDTH = 380;
inline constexpr int PANEL_HEIGHT = 500;
inline constexpr char STREAM_COLOR[] = "#E05050";
inline constexpr char EXCHANGE_COLOR[] = "#b366ff";

struct NotificationAction {
    QString label;
    std::string url;
};

// "just now", "{m}m ago", "{h}h ago" or "{d}d ago" from the notification's
// time to the clock's local present, in whole seconds.
QString notification_time_ago(const notifications::Notification& notification, const Clock& clock);
// "Open on Vardant" for the service's own notifications, "Watch" for a stream
// with a web address; nothing otherwise.
std::optional<NotificationAction> notification_action(const notifications::Notification& notification,
                                                      const AppConfig& config);

// One notification: folded to 56 px with elided texts, unfolded with the
// whole texts and the action button.
class RulesTab;

class NotificationRow : public QFrame {
    Q_OBJECT
public:
    NotificationRow(const notifications::Notification& notification, const QString& time_text,
                    std::optional<NotificationAction> action, platform::UrlOpener& url_opener,
                    QWidget* parent = nullptr);

    bool expanded() const { return expanded_; }
    bool marked_read() const { return read_; }
    const LocalDateTime& timestamp() const { return timestamp_; }
    QString time_text() const;
    void set_time_text(const QString& text);

signals:
    // The first press on an unread row.
    void clicked(const QString& notification_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void apply_read_look();

    QString id_;
    LocalDateTime timestamp_;
    QLabel* time_ = nullptr;
    bool read_ = false;
    bool expanded_ = false;
    QWidget* dot_ = nullptr;
    QWidget* folded_texts_ = nullptr;
    QWidget* unfolded_ = nullptr;
};

struct NotificationCenterArgs {
    // Outlives the panel (the window holds both).
    notifications::NotificationManager& manager;
    AppServices& services;
    std::filesystem::path config_path;
    platform::UrlOpener& url_opener;
    // Null: the real file operations.
    ConfigFileOps* config_ops = nullptr;
    // How often the shown rows' times are computed again.
    std::chrono::milliseconds time_refresh = RELATIVE_TIME_REFRESH;
};

class EmptyState;

// What the list says while it holds no notification.
inline constexpr char NO_NOTIFICATIONS_TEXT[] =
    "No notifications yet. Globals, trade chat and streams that match your rules show here; "
    "set them up on the Rules tab.";

class NotificationCenter : public QFrame {
    Q_OBJECT
public:
    explicit NotificationCenter(NotificationCenterArgs args, QWidget* parent = nullptr);

    // Rebuilds the list while the panel is visible, at the next turn of the
    // event loop; several calls before it make one rebuild.
    void refresh();
    void mark_all_read();
    // Computes the rows' times again without rebuilding them.
    void refresh_times();
    // The rows of the list, newest first.
    std::vector<NotificationRow*> rows() const;
    QTabWidget* tabs() const { return tabs_; }
    RulesTab* rules_tab() const { return rules_; }
    EmptyState* empty_state() const { return empty_; }
    // How often the list was rebuilt (the benchmark's counter).
    int rebuild_count() const { return rebuild_count_; }

signals:
    void read_state_changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_notifications_tab();
    void rebuild();

    notifications::NotificationManager& manager_;
    AppServices& services_;
    platform::UrlOpener& url_opener_;
    QTabWidget* tabs_ = nullptr;
    RulesTab* rules_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    EmptyState* empty_ = nullptr;
    int rebuild_count_ = 0;
    bool rebuild_pending_ = false;
};

}  // namespace vardant::ui
