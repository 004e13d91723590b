#include "client/core/app_paths.h"

namespace vardant {

// Placeholder; the real lookup lands with the paths module.
void AppPaths::init(bool) {}

}  // namespace vardant
