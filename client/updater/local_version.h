#pragma once
// The installed version ("VERSION" of the package folder, else "0.0.0"), as
// the crash reporter, the update dialog and the About section read it. The
// core holds the one implementation.
#include "client/core/app_paths.h"

namespace vardant::updater {

using vardant::get_local_version;

}  // namespace vardant::updater
