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

    bool debug() const { return debug_; }
    bool holds_regions() const { return regions_.has_value(); }
    std::size_t matched_rows() const { return matched_rows_.size(); }
    bool auto_hide_pending() const { return hide_timer_.isActive(); }
    bool show_over_game() const { return show_over_game_; }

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

    AppConfig& config_;
    EventBus& event_bus_;
    OverlayManager* overlay_manager_;
    platform::DesktopWindows* desktop_;
    bool show_over_game_;
    bool click_through_failed_ = false;
    bool debug_ = false;
    std::optional<Json> regions_;
    std::vector<Json> matched_rows_;
    bool game_focused_ = false;
    QTimer focus_timer_;
    QTimer hide_timer_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace vardant::overlay
