/*
 * Builds a wheel event at the widget's centre, marks it spontaneous and delivers it synchronously.
 */
#include "tests/support/ui/user_wheel.h"

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QWheelEvent>

namespace vardant::test {

void user_wheel(QWidget& target, int notches) {
    const QPointF at = QRectF(target.rect()).center();
    // Qt counts 120 units of angle per notch, so -2 notches give -240.
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(&target, &wheel);
}

}  // namespace vardant::test
