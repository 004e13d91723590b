#pragma once
// Decides twice a second whether the game is in view, shows and hides the
// registered overlays accordingly, supplies the snap targets of a drag and
// owns the key filter that turns Ctrl+F/M/E/N into signals while the game or
// one of the overlays is in front.
//
// Without a backend (OverlayPlatform::desktop null) or with overlay_enabled
// off it never polls: game_focused stays false, no overlay appears and no key
// is caught. Any failure inside a poll is swallowed and the next poll retries.
//
// GUI thread only, except the key filter's callback (HotkeyFilter), which hands
// the hotkey signals over queued, so receivers always run on the GUI thread.
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "client/overlay/hotkey_filter.h"
#include "client/overlay/overlay_platform.h"
#include "client/ui/ui_wiring.h"

namespace vardant {
class AppConfig;
}  // namespace vardant

namespace vardant::overlay {

class OverlayWidget;

struct OverlayTiming {
    int poll_ms = 500;
};

class OverlayManager : public QObject, public ui::OverlayControl {
    Q_OBJECT
public:
    explicit OverlayManager(AppConfig& config, QObject* parent = nullptr,
                            OverlayPlatform platform = default_overlay_platform(), OverlayTiming timing = {});
    ~OverlayManager() override;

    // Appends a new overlay; its native handle (created here) makes it
    // recognisable as the foreground window when it is non-zero.
    void register_overlay(OverlayWidget* widget);
    void unregister_overlay(OverlayWidget* widget);

    bool game_focused() const override { return game_focused_; }
    void stop() override;

    // Frame rectangles of the visible registered overlays, in registration order.
    std::vector<QRect> get_snap_targets(const OverlayWidget* exclude) const;
    static QPoint snap_position(int x, int y, int w, int h, const std::vector<QRect>& targets);

    // Null without a backend.
    platform::DesktopWindows* desktop_windows() const { return platform_.desktop.get(); }
    bool polling() const { return timer_.isActive(); }
    // Pauses or resumes the poll (a test aid; nothing in the program calls it).
    void set_polling(bool on);

    // One visibility poll, as the timer runs it.
    void poll_focus();

    // The two scan overlays, set by the overlay wiring, so that they live as
    // long as the manager.
    std::unique_ptr<QWidget> scan_highlight_;
    std::unique_ptr<QWidget> scan_summary_;

signals:
    void search_hotkey_pressed();
    void map_hotkey_pressed();
    void exchange_hotkey_pressed();
    void notifications_hotkey_pressed();
    void game_focus_changed(bool visible);

private:
    struct Registered {
        QPointer<OverlayWidget> widget;
        platform::NativeWindow handle = 0;  // 0: never recognised as the foreground
    };

    void set_in_view(bool in_view);
    void show_all();
    void hide_all();
    void install_key_filter();
    void remove_key_filter();
    void refresh_handle_snapshot();
    void emit_hotkey(Hotkey hotkey);

    OverlayPlatform platform_;
    std::vector<Registered> widgets_;
    bool game_focused_ = false;
    platform::NativeWindow game_hwnd_ = 0;
    bool hotkey_registered_ = false;
    QTimer timer_;
    std::unique_ptr<HotkeyFilter> hotkey_filter_;
};

}  // namespace vardant::overlay
