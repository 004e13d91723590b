#pragma once
// The mouse wheel over a page that scrolls belongs to the page: a slider, a
// spin box or a choice box inside a scroll area takes the wheel only while it
// has the keyboard focus, and the wheel does not give it the focus. Without
// the focus the wheel scrolls the page as it would over a label. Installed
// once on the application object, so it covers every such control, also
// those built later. GUI thread only.
#include <QObject>

namespace vardant::ui {

class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vardant::ui
