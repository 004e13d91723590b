#pragma once
// A transparent, click-through window over the whole primary screen that
// marks the rows of the game's Skills window the screen reader has just read
// (a pale green band and a check mark), and in debug mode outlines every
// region the reader found. A plain window, not a managed overlay: it decides
// its own visibility and stores no position.
//
// It never shows where it would enter the reader's own captures of the game
// (show_over_game), nor without working click-through: a full-screen
// always-on-top window must not eat the game's clicks. GUI thread only; the
// bus callbacks only forward their record.
#include <chrono>
#include <optional>
#include <vector>

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/ui/payloads.h"

namespace vardant {
class AppConfig;
}
namespace vardant::platform {
class DesktopWindows;
}

namespace vardant::overlay {

class OverlayManager;

// The highlight's colours, fonts and limits.
inline const QColor HIGHLIGHT_ROW_FILL(0, 221, 102, 40);
inline const QColor HIGHLIGHT_ROW_BORDER(0, 221, 102, 120);
inline const QColor HIGHLIGHT_CHECKMARK_COLOR(0, 221, 102);
inline constexpr char HIGHLIGHT_CHECKMARK_FONT[] = "Consolas";
inline constexpr int HIGHLIGHT_CHECKMARK_POINTS = 10;
inline constexpr int HIGHLIGHT_LABEL_POINTS = 8;
inline constexpr int HIGHLIGHT_BAR_LABEL_POINTS = 7;
inline constexpr int HIGHLIGHT_MAX_DEBUG_ROWS = 12;
inline constexpr double HIGHLIGHT_DEFAULT_TEXT_SPLIT = 0.7;
inline const QColor HIGHLIGHT_TEMPLATE_COLOR(255, 255, 255, 200);
inline const QColor HIGHLIGHT_OTHER_BAR_COLOR(255, 255, 255, 160);
// The outline colour of a region, a column or a bar by its payload key.
QColor highlight_region_color(const std::string& key);
QColor highlight_column_color(const std::string& name);
QColor highlight_bar_color(const std::string& name);

struct ScanOverlayTiming {
    std::chrono::milliseconds focus_poll{500};
    std::chrono::milliseconds auto_hide{3000};
};

struct ScanHighlightOverlayArgs {
    AppConfig& config;
    EventBus& event_bus;
    OverlayManager* manager = nullptr;
    // The overlay manager's; null without an overlay backend (never shown).
    platform::DesktopWindows* desktop = nullptr;
    // Unset: only where the reader's captures leave other windows out.
    std::optional<bool> show_over_game;
    ScanOverlayTiming timing;
};

class ScanHighlightOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ScanHighlightOverlay(const ScanHighlightOverlayArgs& args);
    ~ScanHighlightOverlay() override;

    void set_debug(bool enabled);
    // Drops the bus callbacks (waiting for one running), stops the timers, closes.
    void stop();
    // One focus poll (the timer's work).
    void check_focus();

    bool debug() const { return _debug; }
    bool holds_regions() const { return _regions.has_value(); }
    std::size_t matched_rows() const { return _matched_rows.size(); }
    bool auto_hide_pending() const { return _hide_timer.isActive(); }
    bool show_over_game() const { return _show_over_game; }

signals:
    void regions_received(const vardant::Json& regions);
    void row_received(const vardant::Json& row);
    void page_changed_received();
    void complete_received();
    void hide_received();
    void config_received(vardant::AppConfig* config);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void on_regions(const Json& regions);
    void on_row(const Json& row);
    void on_hide();
    void on_complete();
    void drop_regions();
    void show_if_allowed();
    void paint_rows(QPainter& painter);
    void paint_debug(QPainter& painter);

    AppConfig& _config;
    EventBus& _event_bus;
    OverlayManager* _overlay_manager;
    platform::DesktopWindows* _desktop;
    bool _show_over_game;
    bool _click_through_failed = false;
    bool _debug = false;
    std::optional<Json> _regions;
    std::vector<Json> _matched_rows;
    bool _game_focused = false;
    QTimer _focus_timer;
    QTimer _hide_timer;
    std::vector<Subscription> _subscriptions;
};

}  // namespace vardant::overlay
