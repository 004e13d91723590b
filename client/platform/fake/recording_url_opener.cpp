#include "client/platform/fake/recording_url_opener.h"

namespace vardant::platform {

void RecordingUrlOpener::open(const std::string& url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
}

std::vector<std::string> RecordingUrlOpener::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace vardant::platform
