#include "client/ui/wheel_focus_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace vardant::ui {
namespace {

// The scrolled page around a control whose value the wheel changes. Scroll
// bars are the page's own way to scroll and keep the wheel.
QAbstractScrollArea* page_of_control(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || qobject_cast<QScrollBar*>(widget)) return nullptr;
    if (!qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget) &&
        !qobject_cast<QComboBox*>(widget))
        return nullptr;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent)) return area;
    }
    return nullptr;
}

}  // namespace

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    // Only widgets' events: the others include the events worker threads post
    // to the GUI thread's receivers, which this filter has no business reading.
    if (!watched->isWidgetType()) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::Show) return false;
    QAbstractScrollArea* page = page_of_control(watched);
    if (!page) return false;
    auto* control = static_cast<QWidget*>(watched);
    if (type != QEvent::Wheel) {
        // Qt gives wheel-focus controls the focus before they see the wheel.
        // Checked again at each showing: a control may be polished before it
        // was put into its page.
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus()) return false;
    // The page scrolls as over any other part of it.
    auto* wheel = static_cast<QWheelEvent*>(event);
    const bool across = qAbs(wheel->angleDelta().x()) > qAbs(wheel->angleDelta().y());
    QWheelEvent copy(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                     wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                     wheel->pointingDevice());
    QCoreApplication::sendEvent(across ? page->horizontalScrollBar() : page->verticalScrollBar(), &copy);
    event->accept();
    return true;
}

}  // namespace vardant::ui
