#pragma once
// Opens addresses with the desktop's handler (QDesktopServices). Sign-in asks
// from a worker thread, so the request runs on the GUI thread while the
// worker waits for its outcome; an application that ends first drops it,
// which counts as not opened.
#include "client/platform/url_opener.h"

namespace vardant::platform {

class QtUrlOpener : public UrlOpener {
public:
    bool open(const std::string& url) override;
};

}  // namespace vardant::platform
