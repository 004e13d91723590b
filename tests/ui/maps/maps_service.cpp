/*
 * Runs a fake service on the maps fixtures, points both base URLs of the settings at it once
 * started, and builds a data client from those settings. Teardown goes the other way: the client
 * closes while the fake still runs. The two free functions ask a running fake over HTTP for its
 * request record.
 */
#include "tests/ui/maps/maps_service.h"

#include <nlohmann/json.hpp>

#include "client/api/http_client.h"
#include "client/api/http_types.h"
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

std::vector<std::string> fake_requests(const std::string& base) {
    api::HttpClient http;
    api::HttpRequest request;
    request.url = base + "/__fake/requests";
    const auto result = http.send(request);
    std::vector<std::string> targets;
    // An unanswered request gives the same empty list as an empty record.
    if (!result.has_response()) return targets;
    for (const auto& recorded : Json::parse(result.response().body)) {
        const std::string target = recorded["target"].get<std::string>();
        // Searching back from position 0 matches a prefix only, so a target with "/__fake/"
        // further in is kept.
        if (target.rfind("/__fake/", 0) != 0)
            targets.push_back(recorded["method"].get<std::string>() + " " + target);
    }
    return targets;
}

bool clear_fake_requests(const std::string& base) {
    api::HttpClient http;
    api::HttpRequest request;
    request.method = api::HttpMethod::del;
    request.url = base + "/__fake/requests";
    return http.send(request).has_response();
}

}  // namespace vardant::test
