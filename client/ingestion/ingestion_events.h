#pragma once
// Records the ingestion workers publish on the event bus, and their events.
#include <cstddef>

#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"

namespace vardant::ingestion {

// Payload of "ingestion_status": items waiting in both upload buffers.
struct IngestionStatus {
    size_t pending = 0;
};

inline constexpr Event<IngestionStatus> ingestion_status_event{EVENT_INGESTION_STATUS};
// A global or trade message of other players, as the service answers it (a JSON object).
inline constexpr Event<Json> ingested_global_event{EVENT_INGESTED_GLOBAL};
inline constexpr Event<Json> ingested_trade_event{EVENT_INGESTED_TRADE};

}  // namespace vardant::ingestion
