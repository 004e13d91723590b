/*
 * Climbs from a widget through its parents to the nearest usable navigation door.
 */
#include "client/ui/ui_wiring.h"

#include <QWidget>

namespace vardant::ui {

Navigation* find_navigation(QWidget* widget) {
    for (QWidget* holder = widget; holder != nullptr; holder = holder->parentWidget()) {
        if (auto* host = dynamic_cast<NavigationHost*>(holder)) {
            // A host whose door is null does not end the climb.
            if (Navigation* door = host->navigation()) return door;
        }
    }
    return nullptr;
}

}  // namespace vardant::ui
