#pragma once
// Keeps every address it is asked to open instead of starting a browser, and
// reports it opened.
#include <mutex>
#include <string>
#include <vector>

#include "client/platform/url_opener.h"

namespace vardant::platform {

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override;
    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

}  // namespace vardant::platform
