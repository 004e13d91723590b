#pragma once
// Opens a web address in the user's browser. It reports whether the desktop
// took the address (a handler was found and started); whether a page then
// loads is not known, so a caller that needs the page's answer waits for it.
#include <string>

namespace vardant::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // `url` is fully encoded and is passed on byte for byte. Safe on any
    // thread. False when no browser could be started for it.
    virtual bool open(const std::string& url) = 0;
};

}  // namespace vardant::platform
