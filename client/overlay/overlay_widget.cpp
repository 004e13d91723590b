/*
 * Places, drags and remembers a frameless window that a manager may show and hide. Construction
 * reads the stored corner and registers the window; each move made here goes through the clamp, so
 * showing, resizing and dragging share one rule. A drag lives in drag_pos_ from press to release,
 * and the release writes the position. The manager is held weakly, so the window also works
 * without one or after it is gone.
 */
#include "client/overlay/overlay_widget.h"

#include <vector>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/core/config.h"
#include "client/overlay/overlay_geometry.h"
#include "client/overlay/overlay_manager.h"

namespace vardant::overlay {

namespace {

// Where a position key that holds no pair places the window.
constexpr QPoint UNKNOWN_KEY_POSITION{50, 50};

std::vector<QRect> available_areas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    return areas;
}

}  // namespace

OverlayWidget::OverlayWidget(const OverlayWidgetArgs& args)
    : QWidget(nullptr),
      config_(args.config),
      config_path_(args.config_path),
      position_key_(args.position_key),
      manager_(args.manager),
      file_ops_(args.file_ops ? args.file_ops : &real_config_file_ops()) {
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(config_.overlay_opacity());

    container_ = new QWidget(this);
    container_->setStyleSheet("background-color: rgba(20, 20, 30, 180); border-radius: 8px; padding: 8px;");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);

    QPoint position = UNKNOWN_KEY_POSITION;
    if (const auto stored = config_.position_of(position_key_))
        position = QPoint(static_cast<int>((*stored)[0]), static_cast<int>((*stored)[1]));
    move(clamp_to_screens(position.x(), position.y()));

    // Registering creates the native window, so it comes after the flags and attributes are set.
    if (manager_) manager_->register_overlay(this);
}

OverlayWidget::~OverlayWidget() {
    if (manager_) manager_->unregister_overlay(this);
}

void OverlayWidget::set_wants_visible(bool visible) {
    wants_visible_ = visible;
    if (!visible)
        hide();
    else if (!manager_ || manager_->game_focused())
        show();
}

void OverlayWidget::mousePressEvent(QMouseEvent* event) {
    // The offset from the frame's corner to the pointer: a press at (130, 90) on a window at (100,
    // 50) stores (30, 40), and a move to (200, 200) then aims the corner at (170, 160).
    if (event->button() == Qt::LeftButton)
        drag_pos_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void OverlayWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_pos_ || !(event->buttons() & Qt::LeftButton)) return;
    QPoint target = event->globalPosition().toPoint() - *drag_pos_;
    // Snapping comes first and the clamp last, so a snap cannot carry the window off the screens.
    // This window is left out of the targets, or it would snap to itself.
    if (manager_)
        target = OverlayManager::snap_position(target.x(), target.y(), width(), height(),
                                               manager_->get_snap_targets(this));
    move(clamp_to_screens(target.x(), target.y()));
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!drag_pos_) return;
    drag_pos_.reset();
    // Every recorded click writes the file, also without movement.
    save_position();
}

void OverlayWidget::wheelEvent(QWheelEvent* event) { event->accept(); }

void OverlayWidget::closeEvent(QCloseEvent* event) {
    // A closed window leaves the list, so the manager does not show it again with the game; the
    // destructor's second call then finds nothing to remove.
    if (manager_) manager_->unregister_overlay(this);
    QWidget::closeEvent(event);
}

void OverlayWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keep_on_screens();
}

void OverlayWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keep_on_screens();
}

void OverlayWidget::keep_on_screens() {
    const QPoint kept = clamp_to_screens(x(), y());
    if (kept != pos()) move(kept);
}

QPoint OverlayWidget::clamp_to_screens(int x, int y) const {
    return overlay::clamp_to_screens(x, y, width(), height(), available_areas());
}

void OverlayWidget::save_position() {
    // Stores pos(), the corner after snapping and clamping, not the point where the pointer let
    // go.
    config_.set_position(position_key_, {pos().x(), pos().y()});
    save_config(config_, config_path_, *file_ops_);
}

}  // namespace vardant::overlay
