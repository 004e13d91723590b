/*
 * Looks up an entry of the tray's menu by its exact text.
 */
#include "tests/support/ui/fake_tray.h"

namespace vardant::test {

QAction* FakeTray::menu_action(const QString& text) const {
    // Null before set_menu, and again once the menu is destroyed, as QPointer clears itself.
    if (!menu_)
        return nullptr;
    for (QAction* action : menu_->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

}  // namespace vardant::test
