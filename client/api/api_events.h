#pragma once
// Records the site client publishes on the event bus.
#include <string>

namespace vardant::api {

// Payload of EVENT_API_SCOPE_ERROR: the service refused a permission; the
// action text of the call that met it.
struct ApiScopeErrorEvent {
    std::string endpoint;
};

}  // namespace vardant::api
