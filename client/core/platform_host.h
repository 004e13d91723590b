#pragma once
// Hands the platform layer core's loggers and thread start (see
// client/platform/host_hooks.h). log::init calls it; calling it again is harmless.
namespace vardant {

void connect_platform_host();

}  // namespace vardant
