#pragma once
// The skill tests' world: the in-process fake service with the skills
// fixtures, settings pointing at it, real data and account clients (the data
// cache in a temporary folder) and captured log lines.
#include <memory>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

class SkillsService {
public:
    // Signed in unless `signed_in` is false (the token source then has no token).
    explicit SkillsService(bool signed_in = true);
    ~SkillsService();

    std::size_t count(const std::string& method, const std::string& path) const {
        return fake.requests_to(method, path).size();
    }
    // The parsed bodies of the skill uploads, oldest first.
    std::vector<Json> uploads() const;

    ScopedHome home;
    fake::FakeService fake;
    AppConfig config;
    TempDir cache{"vardant-skills-cache"};
    FixedTokenSource tokens;
    std::shared_ptr<api::DataClient> data_client;
    std::shared_ptr<api::VardantClient> vardant_client;
    LogCapture log;
};

}  // namespace vardant::test
