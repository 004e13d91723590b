#pragma once
// Records the ingestion workers publish on the event bus.
#include <cstddef>

namespace vardant::ingestion {

// Payload of "ingestion_status": items waiting in both upload buffers.
struct IngestionStatus {
    size_t pending = 0;
};

}  // namespace vardant::ingestion
