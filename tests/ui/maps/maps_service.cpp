#include "tests/ui/maps/maps_service.h"

#include "tests/support/fixture_paths.h"

namespace vardant::test {
namespace {

fake::FakeServiceOptions maps_fixtures() {
    fake::FakeServiceOptions options;
    options.fixtures_dir = fixture_path("maps/service");
    return options;
}

}  // namespace

MapsService::MapsService() : fake(maps_fixtures()) {
    fake.start();
    config.set_vardant_base_url(fake.site_base());
    config.set_api_base_url(fake.public_base());
    api::DataClientOptions options;
    options.cache_dir = cache.path();
    data_client = std::make_shared<api::DataClient>(config, options);
}

MapsService::~MapsService() {
    data_client->close();
    fake.stop();
}

}  // namespace vardant::test
