#pragma once
// Records the site client publishes on the event bus, and their events.
#include <string>

#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"

namespace vardant::api {

// Payload of EVENT_API_SCOPE_ERROR: the service refused a permission; the
// action text of the call that met it.
struct ApiScopeErrorEvent {
    std::string endpoint;
};

inline constexpr Event<ApiScopeErrorEvent> api_scope_error_event{EVENT_API_SCOPE_ERROR};
// A trade request of the exchange as the service answers it (a JSON object).
inline constexpr Event<Json> trade_request_event{EVENT_TRADE_REQUEST};

}  // namespace vardant::api
