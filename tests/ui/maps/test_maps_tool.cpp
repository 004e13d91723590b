// The developer tool's planet load, run as a child process against the fake
// web service run as another process: the requests in order, then a second
// run served wholly from the caches.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "client/api/http_client.h"
#include "client/api/http_types.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/maps/maps_service.h"

namespace vardant::test {
namespace {

// Runs the tool's `load` command twice with the same options and compares what it prints and which
// requests the service recorded. Both runs share one cache folder inside a temporary directory, so
// the picture stored by the first is there for the second, while HOME points at a scratch folder.
// The service has to be started first, because its address goes into the arguments.
TEST(MapsTool, LoadsAPlanetFromTheStandaloneFakeAndThenFromItsCaches) {
    ScopedHome home("vardant-maps-tool");
    TempDir run("vardant-maps-tool");
    FakeServiceProcess service({}, std::chrono::seconds(10), fixture_path("maps/service"));
    const std::string base = service.site_base();
    ProcessOptions load;
    load.program = env_path("VARDANT_MAPS_TOOL");
    load.args = {"load",       "Calypso",     "--site-base", base,
                 "--api-base", base + "/pub", "--cache",     (run.path() / "cache").string()};
    load.env = {{"HOME", home.path().string()}};

    const ProcessResult first = run_process(load, std::chrono::seconds(30));
    EXPECT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(first.out, "Calypso: 20 records, image 512x512\n");
    EXPECT_TRUE(std::filesystem::exists(run.path() / "cache" / "maps" / "calypso.jpg"));
    EXPECT_EQ(fake_requests(base),
              (std::vector<std::string>{"GET /pub/planets", "GET /pub/locations?Planet=Calypso",
                                        "GET /pub/areas?Planet=Calypso", "GET /pub/mobspawns?Planet=Calypso",
                                        "GET /calypso.jpg"}));

    // Without emptying the log, the first run's picture request would still be listed and fail the
    // last check.
    ASSERT_TRUE(clear_fake_requests(base));
    const ProcessResult second = run_process(load, std::chrono::seconds(30));
    EXPECT_EQ(second.exit_status, 0) << second.err;
    // Equal output shows that the second run still had all 20 records and the 512x512 image, so
    // the absent picture request below is not just a failed load.
    EXPECT_EQ(second.out, first.out);
    for (const std::string& request : fake_requests(base)) EXPECT_NE(request, "GET /calypso.jpg");
}

}  // namespace
}  // namespace vardant::test
