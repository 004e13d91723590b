#pragma once
// Opens addresses with the desktop's handler (QDesktopServices). Sign-in asks
// from a worker thread, so the request is posted to the GUI thread.
#include "client/platform/url_opener.h"

namespace vardant::platform {

class QtUrlOpener : public UrlOpener {
public:
    void open(const std::string& url) override;
};

}  // namespace vardant::platform
