/*
 * Owns the toast windows and decides when they appear, move and go. A new notification first
 * pushes out the oldest toasts until there is room, then its widget joins the list, gets a place,
 * is shown if toasts are visible, and starts its countdown. When a widget reports itself
 * dismissed, it leaves the list and the others close the gap.
 */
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
    : QObject(parent), config_(config), timing_(timing) {}

ToastManager::~ToastManager() {
    // The widgets have no Qt parent, so those still in the list must be deleted here.
    for (ToastWidget* toast : active_) delete toast;
}

void ToastManager::show_toast(const notifications::Notification& notification) {
    while (active_.size() >= static_cast<std::size_t>(TOAST_MAX_VISIBLE)) remove(active_.front(), false);

    auto* toast = new ToastWidget(notification, get_toast_action(notification, config_),
                                  config_.overlay_opacity(), timing_);
    connect(toast, &ToastWidget::dismissed, this, [this](ToastWidget* which) { remove(which, true); });
    connect(toast, &ToastWidget::action_clicked, this, &ToastManager::toast_action_triggered);
    active_.push_back(toast);
    toast->adjustSize();
    restack();
    if (visible_) toast->show();
    // A toast hidden with the game keeps counting down.
    toast->start_timer();
}

void ToastManager::set_visible(bool visible) {
    visible_ = visible;
    for (ToastWidget* toast : active_) toast->setVisible(visible);
}

void ToastManager::remove(ToastWidget* toast, bool animate) {
    const auto found = std::find(active_.begin(), active_.end(), toast);
    // A toast can report its dismissal again before its deferred deletion runs; the second report
    // ends here.
    if (found == active_.end()) return;
    active_.erase(found);
    toast->hide();
    // The call may come from the toast's own signal, so the toast must outlive this function.
    toast->deleteLater();
    if (animate) restack();
}

void ToastManager::restack() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (active_.empty() || !screen) return;
    std::vector<int> heights;
    for (auto it = active_.rbegin(); it != active_.rend(); ++it)
        heights.push_back((*it)->sizeHint().height());
    const std::vector<QPoint> targets =
        toast_targets(config_.notification_toast_corner(), screen->availableGeometry(), heights);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Heights were gathered newest first while active_ runs oldest first: with three toasts, i
        // = 0 is active_[2].
        ToastWidget* toast = active_[active_.size() - 1 - i];
        const QPoint target = targets[i];
        // A slide still running heads for an older target.
        for (auto* running : toast->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
            running->stop();
        // A hidden toast, such as a new one, jumps straight to its place.
        if (!toast->isVisible()) {
            toast->move(target);
        } else if (toast->pos() != target) {
            // Being the toast's child lets the next restack find and stop this slide.
            auto* slide = new QPropertyAnimation(toast, "pos", toast);
            slide->setDuration(timing_.slide_ms);
            slide->setEndValue(target);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}

}  // namespace vardant::overlay
