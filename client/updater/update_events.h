#pragma once
// Records the update checker publishes on the event bus, and their events.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"

namespace vardant::updater {

// EVENT_UPDATE_AVAILABLE: an update was found; its download starts right after.
struct UpdateAvailable {
    std::string version;
    // The local manifest's version.
    std::string current_version;
    std::uint64_t download_size = 0;
    int file_count = 0;
    // The service's changelog, a JSON array.
    Json changelog = Json::array();
};

// EVENT_UPDATE_PROGRESS: before each file is fetched.
struct UpdateProgress {
    int downloaded = 0;
    int total = 0;
    std::string current_file;
};

// EVENT_UPDATE_READY: every file is staged.
struct UpdateReady {
    std::string version;
};

// EVENT_UPDATE_ERROR; `critical` once checks failed too often in a row.
struct UpdateError {
    std::string error;
    bool critical = false;
};

inline constexpr Event<UpdateAvailable> update_available_event{EVENT_UPDATE_AVAILABLE};
inline constexpr Event<UpdateProgress> update_progress_event{EVENT_UPDATE_PROGRESS};
inline constexpr Event<UpdateReady> update_ready_event{EVENT_UPDATE_READY};
inline constexpr Event<UpdateError> update_error_event{EVENT_UPDATE_ERROR};
// The user asks to install the staged update now.
inline constexpr Event<void> update_apply_event{EVENT_UPDATE_APPLY};

}  // namespace vardant::updater
