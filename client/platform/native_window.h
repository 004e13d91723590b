#pragma once
// A window as the system knows it (a WId on the Qt side), so the platform
// layer stays free of Qt.
#include <cstdint>

namespace vardant::platform {

using NativeWindow = std::uintptr_t;

}  // namespace vardant::platform
