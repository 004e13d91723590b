#include "client/app/ui_wiring_table.h"

namespace vardant::app {

ui::UiWiring make_ui_wiring() {
    // Each page's subsystem adds its factory at its index here; an empty
    // factory shows the page's placeholder, and empty overlay hooks mean no
    // overlay layer.
    ui::UiWiring wiring;
    return wiring;
}

}  // namespace vardant::app
