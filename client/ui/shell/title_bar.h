#pragma once
// The caption of the frameless main window: logo and name, the update
// indicator, the history arrows, the entity search with its results popup,
// and the window buttons. Dragging the bar moves the window; releasing at a
// screen's top edge maximises it, at a side edge fills that half. GUI thread
// only; each search runs on its own "title-search" worker, and only the
// newest query's results are ever shown.
#include <memory>
#include <optional>

#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/ui/shell/shell_timing.h"

class QLabel;
class QLineEdit;

namespace vardant::api {
class DataClient;
}

namespace vardant::ui {

class SearchResultsPopup;

inline constexpr int SNAP_THRESHOLD = 8;
inline constexpr int SEARCH_MIN_WIDTH = 300;
inline constexpr double SEARCH_WIDTH_RATIO = 0.3;
inline constexpr int UPDATE_DOT_SIZE = 8;

// The update button: the UPDATE icon with a green dot in its top-right corner.
class UpdateButton : public QPushButton {
    Q_OBJECT

public:
    explicit UpdateButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct TitleBarArgs {
    // Null: the field never searches and the popup stays hidden.
    std::shared_ptr<api::DataClient> data_client;
    ShellTiming timing;
};

class CustomTitleBar : public QWidget {
    Q_OBJECT

public:
    // `window` is the main window, the bar's parent, which it moves and snaps.
    explicit CustomTitleBar(QWidget* window, TitleBarArgs args = {});
    ~CustomTitleBar() override;

    // Enables each arrow and tints it TEXT_MUTED, or disables it in DISABLED.
    void set_nav_enabled(bool back, bool forward);
    void show_update_available(const QString& version);
    void hide_update_indicator();
    // The maximise glyph follows the window state.
    void update_maximize_icon();

    void toggle_maximize();
    // Snaps the window for a drag released at `global_point`.
    void try_snap(const QPoint& global_point);
    void update_search_width();
    void position_popup();
    void perform_search();
    void maybe_hide_popup();

    // Children, read by the main window (the field, for its press filter),
    // by the shell demo and by tests.
    QLabel* logo_ = nullptr;
    QLabel* title_label_ = nullptr;
    UpdateButton* update_btn_ = nullptr;
    QPushButton* back_btn_ = nullptr;
    QPushButton* forward_btn_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* min_btn_ = nullptr;
    QPushButton* max_btn_ = nullptr;
    QPushButton* close_btn_ = nullptr;
    SearchResultsPopup* search_popup_ = nullptr;

    // Search state.
    QTimer search_timer_;
    int search_version_ = 0;
    ThreadHandle search_worker_;
    Json last_scored_;
    bool suppress_reshow_ = false;
    QPointer<QWidget> watched_window_;

    // Drag state.
    std::optional<QPoint> drag_pos_;
    std::optional<QRect> pre_snap_geometry_;

signals:
    void back_clicked();
    void forward_clicked();
    void update_clicked();
    // The query and the ranked list it goes with (possibly empty, possibly of
    // an earlier query when the newest search has not returned yet).
    void search_submitted(const QString& text, const vardant::Json& results);
    void result_selected(const vardant::Json& record);
    // A site path of a category to add a missing entry to.
    void create_requested(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void on_search_text_changed(const QString& text);
    void on_search_results(const Json& results, const QString& query, int version);
    bool on_search_key(QKeyEvent* event);
    void watch_window();
    void close_popup_for_choice();

    std::shared_ptr<api::DataClient> data_client_;
    ShellTiming timing_;
};

}  // namespace vardant::ui
