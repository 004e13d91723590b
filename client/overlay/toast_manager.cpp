#include "client/overlay/toast_manager.h"

#include <algorithm>

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

#include "client/core/config.h"
#include "client/overlay/overlay_geometry.h"

namespace vardant::overlay {

ToastManager::ToastManager(AppConfig& config, QObject* parent, ToastTiming timing)
    : QObject(parent), _config(config), _timing(timing) {}

ToastManager::~ToastManager() {
    for (ToastWidget* toast : _active) delete toast;
}

void ToastManager::show_toast(const notifications::Notification& notification) {
    while (_active.size() >= static_cast<std::size_t>(TOAST_MAX_VISIBLE)) remove(_active.front(), false);

    auto* toast = new ToastWidget(notification, get_toast_action(notification, _config),
                                  _config.overlay_opacity(), _timing);
    connect(toast, &ToastWidget::dismissed, this, [this](ToastWidget* which) { remove(which, true); });
    connect(toast, &ToastWidget::action_clicked, this, &ToastManager::toast_action_triggered);
    _active.push_back(toast);
    toast->adjustSize();
    restack();
    if (_visible) toast->show();
    // A toast hidden with the game keeps counting down.
    toast->start_timer();
}

void ToastManager::set_visible(bool visible) {
    _visible = visible;
    for (ToastWidget* toast : _active) toast->setVisible(visible);
}

void ToastManager::remove(ToastWidget* toast, bool animate) {
    const auto found = std::find(_active.begin(), _active.end(), toast);
    if (found == _active.end()) return;
    _active.erase(found);
    toast->hide();
    toast->deleteLater();
    if (animate) restack();
}

void ToastManager::restack() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (_active.empty() || !screen) return;
    std::vector<int> heights;
    for (auto it = _active.rbegin(); it != _active.rend(); ++it)
        heights.push_back((*it)->sizeHint().height());
    const std::vector<QPoint> targets =
        toast_targets(_config.notification_toast_corner(), screen->availableGeometry(), heights);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        ToastWidget* toast = _active[_active.size() - 1 - i];
        const QPoint target = targets[i];
        // A slide still running heads for an older target.
        for (auto* running : toast->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
            running->stop();
        if (!toast->isVisible()) {
            toast->move(target);
        } else if (toast->pos() != target) {
            auto* slide = new QPropertyAnimation(toast, "pos", toast);
            slide->setDuration(_timing.slide_ms);
            slide->setEndValue(target);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}

}  // namespace vardant::overlay
