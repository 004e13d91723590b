#include "client/app/ui_wiring_table.h"

#include "client/ui/main_window.h"
#include "client/ui/pages/settings_page.h"

namespace vardant::app {

ui::UiWiring make_ui_wiring() {
    // Each page's subsystem adds its factory at its index here; an empty
    // factory shows the page's placeholder, and empty overlay hooks mean no
    // overlay layer.
    ui::UiWiring wiring;
    wiring.pages[ui::PAGE_SETTINGS] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        // The changelog view arrives with the update flow; until then the page has no button for it.
        return new ui::SettingsPage(ui::SettingsPageArgs{context.services,
                                                         context.config_path,
                                                         context.app_signals,
                                                         {},
                                                         context.dialogs,
                                                         context.url_opener},
                                    parent);
    };
    return wiring;
}

}  // namespace vardant::app
