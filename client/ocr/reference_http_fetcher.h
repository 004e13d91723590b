#pragma once
// The reference data's fetch over the program's shared HTTP client: the cap
// on the body is enforced while it streams in.
#include "client/ocr/reference_fetch.h"

#include <memory>

namespace vardant::api {
class HttpClient;
}

namespace vardant::ocr {

ReferenceFetcher http_reference_fetcher(std::shared_ptr<api::HttpClient> client);

}  // namespace vardant::ocr
