#pragma once
// The key catcher of the overlays' X11 stand-in: passive grabs of exactly the
// wanted Ctrl combinations on the root window, decided one by one on a thread
// of its own ("overlay-hotkeys", with its own connection) and either kept
// from the focused window or replayed to it. No other key is ever seen.
#include <memory>

#include "client/platform/global_key_filter.h"

namespace vardant::platform {

std::shared_ptr<GlobalKeyFilter> make_x11_global_key_filter();

}  // namespace vardant::platform
