/*
 * Provides the title bar and its update button as thin layers over QWidget and QPushButton. Each
 * event handler passes its event on unchanged, so Qt's default handling applies.
 */
#include "client/ui/title_bar.h"

#include "client/ui/search_popup.h"

namespace vardant::ui {

UpdateButton::UpdateButton(QWidget* parent) : QPushButton(parent) {}
void UpdateButton::paintEvent(QPaintEvent* event) { QPushButton::paintEvent(event); }

// The window becomes the Qt parent and so deletes the bar with itself. The client is moved out of
// the by-value `args`.
CustomTitleBar::CustomTitleBar(QWidget* window, TitleBarArgs args)
    : QWidget(window), data_client_(std::move(args.data_client)) {}
CustomTitleBar::~CustomTitleBar() = default;

// The base filter returns false, so watched objects still receive their events.
bool CustomTitleBar::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }
void CustomTitleBar::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
void CustomTitleBar::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
void CustomTitleBar::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent* event) { QWidget::mouseDoubleClickEvent(event); }
void CustomTitleBar::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
void CustomTitleBar::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

}  // namespace vardant::ui
