/*
 * Starts the fake service, points the settings at its addresses and then builds the data and
 * account clients from those settings. The destructor closes both clients before it stops the
 * service they talk to. uploads() parses the PUT bodies that the service recorded.
 */
#include "tests/skills/skills_service.h"

#include <nlohmann/json.hpp>

#include "client/core/logger.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {

SkillsService::SkillsService(bool signed_in)
    : fake(fake::FakeServiceOptions{fixture_path("skills/service"), true}),
      tokens(signed_in ? std::optional<std::string>(kTestToken) : std::nullopt) {
    log::init(true);
    fake.start();
    // Registered for signed-out tests as well; those differ only in that `tokens` has nothing to
    // offer.
    fake.add_token(kTestToken);
    config.set_api_base_url(fake.public_base());
    config.set_vardant_base_url(fake.site_base());
    data_client = std::make_shared<api::DataClient>(config, api::DataClientOptions{cache.path()});
    vardant_client = std::make_shared<api::VardantClient>(config, tokens);
}

SkillsService::~SkillsService() {
    vardant_client->close();
    data_client->close();
    fake.stop();
}

std::vector<Json> SkillsService::uploads() const {
    std::vector<Json> bodies;
    for (const auto& request : fake.requests_to("PUT", "/api/tools/skills"))
        bodies.push_back(Json::parse(request.body));
    return bodies;
}

}  // namespace vardant::test
