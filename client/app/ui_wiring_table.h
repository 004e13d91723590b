#pragma once
// The program's page factories and overlay hooks, listed explicitly: a static
// library drops objects nothing references, so nothing registers itself.
#include "client/ui/ui_wiring.h"

namespace vardant::app {

ui::UiWiring make_ui_wiring();

}  // namespace vardant::app
