#pragma once
// The program's page factories and overlay hooks, listed explicitly: a static
// library drops objects nothing references, so nothing registers itself.
#include "client/ui/pages/dashboard/news_links.h"
#include "client/ui/ui_wiring.h"

namespace vardant::app {

ui::UiWiring make_ui_wiring();

// The dashboard's factory (index 0); the screenshot tool points the video
// stills at its fake service.
ui::PageFactory dashboard_page_factory(ui::NewsLinks links = {});

}  // namespace vardant::app
