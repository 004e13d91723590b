#include "client/overlay/community/page_stack.h"

#include <QMargins>

namespace vardant::overlay::community {

namespace {

// A page's hint as a stacked layout takes it (nothing in a direction the page
// ignores), within the stack's frame and margins; an empty stack hints nothing.
QSize page_hint(const QStackedWidget& stack, QSize (QWidget::*hint)() const) {
    QSize size(0, 0);
    if (const QWidget* page = stack.currentWidget()) {
        size = (page->*hint)();
        if (page->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) size.setWidth(0);
        if (page->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) size.setHeight(0);
    }
    const QMargins margins = stack.contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

}  // namespace

QSize PageStack::sizeHint() const { return page_hint(*this, &QWidget::sizeHint); }

QSize PageStack::minimumSizeHint() const { return page_hint(*this, &QWidget::minimumSizeHint); }

}  // namespace vardant::overlay::community
