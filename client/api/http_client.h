#pragma once
// The program's one HTTP client. Blocking, safe to call from any thread;
// connections, name lookups and TLS sessions are shared between calls.
#include <memory>
#include <string>

#include "client/api/http_types.h"

namespace vardant::api {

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
