#pragma once
// Keeps every address it is asked to open instead of starting a browser, and
// reports it opened unless told that no browser can start.
#include <mutex>
#include <string>
#include <vector>

#include "client/platform/url_opener.h"

namespace vardant::platform {

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override;
    std::vector<std::string> opened() const;
    void set_browser_missing(bool missing);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    bool browser_missing_ = false;
};

}  // namespace vardant::platform
