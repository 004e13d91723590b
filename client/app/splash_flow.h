#pragma once
// The sign-in splash as a step of the windowed start-up. GUI thread only.
#include <memory>

#include "client/ui/widgets/splash_screen.h"

namespace vardant {
class EventBus;
}

namespace vardant::auth {
class OAuthClient;
}

namespace vardant::platform {
class DesktopShell;
}

namespace vardant::app {

// Runs the splash until the user signs in, goes on offline or closes it.
// True only when the user closed it (the program then ends). The sign-in runs
// on a daemon thread that may outlive the splash; what it reports afterwards is
// dropped. Once shown, the frameless splash asks `shell` for its shadow.
bool show_splash(std::shared_ptr<auth::OAuthClient> oauth, EventBus& bus, platform::DesktopShell& shell,
                 ui::SplashTiming timing = {});

}  // namespace vardant::app
