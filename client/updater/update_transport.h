#pragma once
// The updater's way to the web service: its own connection-reusing client,
// or a stand-in in tests.
#include <memory>

#include "client/api/http_types.h"

namespace vardant::updater {

class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    virtual api::HttpResult send(const api::HttpRequest& request) = 0;
    // Transfers under way fail, later ones at once.
    virtual void close() = 0;
};

std::shared_ptr<UpdateTransport> make_http_transport();

}  // namespace vardant::updater
