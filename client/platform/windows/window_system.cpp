/*
 * Answers null, so callers must test the pointer before use.
 */
#include "client/platform/windows/window_system.h"

namespace vardant::platform {

WindowSystem* native_window_system() { return nullptr; }

}  // namespace vardant::platform
