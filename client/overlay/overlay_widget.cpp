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
      _config(args.config),
      _config_path(args.config_path),
      _position_key(args.position_key),
      _manager(args.manager),
      _file_ops(args.file_ops ? args.file_ops : &real_config_file_ops()) {
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(_config.overlay_opacity());

    _container = new QWidget(this);
    _container->setStyleSheet("background-color: rgba(20, 20, 30, 180); border-radius: 8px; padding: 8px;");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_container);

    QPoint position = UNKNOWN_KEY_POSITION;
    if (const auto stored = _config.position_of(_position_key))
        position = QPoint(static_cast<int>((*stored)[0]), static_cast<int>((*stored)[1]));
    move(clamp_to_screens(position.x(), position.y()));

    if (_manager) _manager->register_overlay(this);
}

OverlayWidget::~OverlayWidget() {
    if (_manager) _manager->unregister_overlay(this);
}

void OverlayWidget::set_wants_visible(bool visible) {
    _wants_visible = visible;
    if (!visible)
        hide();
    else if (!_manager || _manager->game_focused())
        show();
}

void OverlayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _drag_pos = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void OverlayWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!_drag_pos || !(event->buttons() & Qt::LeftButton)) return;
    QPoint target = event->globalPosition().toPoint() - *_drag_pos;
    if (_manager)
        target = OverlayManager::snap_position(target.x(), target.y(), width(), height(),
                                               _manager->get_snap_targets(this));
    move(clamp_to_screens(target.x(), target.y()));
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!_drag_pos) return;
    _drag_pos.reset();
    // Every recorded click writes the file, also without movement.
    save_position();
}

void OverlayWidget::wheelEvent(QWheelEvent* event) { event->accept(); }

void OverlayWidget::closeEvent(QCloseEvent* event) {
    if (_manager) _manager->unregister_overlay(this);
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
    _config.set_position(_position_key, {pos().x(), pos().y()});
    save_config(_config, _config_path, *_file_ops);
}

}  // namespace vardant::overlay
