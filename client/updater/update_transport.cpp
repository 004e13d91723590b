/*
 * Puts an HTTP client behind the updater's transport interface; the client lives as long as
 * someone holds a share of the returned transport.
 */
#include "client/updater/update_transport.h"

#include "client/api/http_client.h"

namespace vardant::updater {

std::shared_ptr<UpdateTransport> make_http_transport() {
    struct HttpTransport final : UpdateTransport {
        api::HttpResult send(const api::HttpRequest& request) override { return client.send(request); }
        void close() override { client.close(); }
        api::HttpClient client;
    };
    return std::make_shared<HttpTransport>();
}

}  // namespace vardant::updater
