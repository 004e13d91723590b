#pragma once
// The program's one HTTP client. Blocking, safe to call from any thread;
// connections, name lookups and TLS sessions are shared between calls.
#include <functional>
#include <memory>
#include <string>

#include "client/api/http_types.h"

namespace vardant::api {

// A request made on the GUI thread, where it would freeze the window for as
// long as the service takes.
struct GuiThreadRequest {
    std::string method;
    std::string url;
    // The functions that asked for it, innermost first, outside this layer.
    std::string caller;
};

// Test builds (the tests' page walk and the screenshot tool) install a
// reporter: from then on every request made on the GUI thread is handed to it
// before it is sent. The program installs none. An empty function removes it.
// Safe from any thread.
void set_gui_thread_request_reporter(std::function<void(const GuiThreadRequest&)> reporter);

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResult send(const HttpRequest& request);

    // Calls under way fail with TransportErrorKind::closed, later calls at once.
    void close();
    bool is_closed() const;

    struct Shared;

private:
    // One exchange; `redirect_url` receives the resolved target of a redirect.
    static HttpResult perform(Shared& shared, const HttpRequest& request, const std::string& url,
                              std::string* redirect_url);
    std::shared_ptr<Shared> shared_;
};

}  // namespace vardant::api
