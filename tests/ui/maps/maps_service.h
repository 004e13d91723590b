#pragma once
// The maps fixtures served by an in-process fake, with settings whose both
// bases point at it and a data client on a private cache folder: what the
// map views' tests and shots load planets from.
#include <memory>
#include <string>
#include <vector>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

struct MapsService {
    TempDir cache{"vardant-maps-service"};
    fake::FakeService fake;
    AppConfig config;
    std::shared_ptr<api::DataClient> data_client;

    MapsService();
    ~MapsService();
    MapsService(const MapsService&) = delete;
    MapsService& operator=(const MapsService&) = delete;
};

// "METHOD target" of every request a fake at `base` recorded, in order,
// without its own "/__fake/" ones.
std::vector<std::string> fake_requests(const std::string& base);
// Empties the fake's record; false when it did not answer.
bool clear_fake_requests(const std::string& base);

}  // namespace vardant::test
