#include "client/ui/page_base.h"

#include "client/ui/main_window.h"

#include <QApplication>

namespace vardant::ui {

void PageBase::set_sub_state(const QVariant&) {}
int PageBase::get_scroll_position() const { return 0; }
void PageBase::set_scroll_position(int) {}
void PageBase::cleanup() {}

MainWindow* find_main_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

}  // namespace vardant::ui
