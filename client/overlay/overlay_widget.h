#pragma once
// The base window of every managed in-game overlay: frameless, always on top,
// translucent, without a task-bar button. It is shown only while it wants to
// be and the manager reports the game in view; the user drags it by any spot,
// its edges snapping to the other overlays, and it never leaves the screens
// entirely. Its top-left corner is remembered under a settings key of its own
// and written on every recorded release.
//
// Subclasses build their interface inside container(). GUI thread only.
#include <filesystem>
#include <optional>
#include <string>

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace vardant {
class AppConfig;
class ConfigFileOps;
}  // namespace vardant

namespace vardant::overlay {

class OverlayManager;

struct OverlayWidgetArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    std::string position_key;
    OverlayManager* manager = nullptr;
    // Null: the real file operations.
    ConfigFileOps* file_ops = nullptr;
};

class OverlayWidget : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWidget(const OverlayWidgetArgs& args);
    ~OverlayWidget() override;

    bool wants_visible() const { return wants_visible_; }
    // True shows the window now only without a manager or while the game is in
    // view (the manager shows it later otherwise); false hides it now.
    virtual void set_wants_visible(bool visible);

    QWidget* container() const { return container_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QPoint clamp_to_screens(int x, int y) const;
    void save_position();

    AppConfig& config_;
    std::filesystem::path config_path_;
    std::string position_key_;
    QPointer<OverlayManager> manager_;
    ConfigFileOps* file_ops_;
    std::optional<QPoint> drag_pos_;
    bool wants_visible_ = false;
    QWidget* container_ = nullptr;

private:
    // The constructor places the window before the subclass gave it its size;
    // the size it shows with (or takes later) decides how far it may stand out.
    void keep_on_screens();
};

}  // namespace vardant::overlay
