#pragma once
// Opens a web address in the user's browser. Whether a browser came up is
// not reported: the caller waits for what the page sends back instead.
#include <string>

namespace vardant::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // `url` is fully encoded and is passed on byte for byte. Safe on any thread.
    virtual void open(const std::string& url) = 0;
};

}  // namespace vardant::platform
