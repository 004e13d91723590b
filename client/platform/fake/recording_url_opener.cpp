/*
 * Appends each address to a list under a lock; opened() returns a copy, which stays unchanged by
 * later calls.
 */
#include "client/platform/fake/recording_url_opener.h"

namespace vardant::platform {

bool RecordingUrlOpener::open(const std::string& url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return true;
}

std::vector<std::string> RecordingUrlOpener::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace vardant::platform
