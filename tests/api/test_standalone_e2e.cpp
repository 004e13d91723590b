// The fake service and the probe as real processes: the data client's cache
// carries answers across runs and past the service's end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>

#include "client/core/json.h"
#include "client/platform/process_runner.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Takes the arguments by value, so putting the probe's path in front leaves the caller's vector as
// it was; the same weapons arguments serve three runs.
platform::ProcessResult probe(std::vector<std::string> args) {
    args.insert(args.begin(), test::env_path("VARDANT_API_PROBE").string());
    return platform::run_process(args, seconds(30));
}

// The cast matters where char is signed: the byte 0xC3, which begins a UTF-8 Ü, would be negative
// there and pass as less than 0x80.
bool ascii_only(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(StandaloneE2E, CacheOutlivesTheServiceAndInvalidationSparesOtherFiles) {
    test::ScopedHome home;
    test::TempDir package;
    const fs::path cache = package.path() / "data" / "cache";
    test::FakeServiceProcess service({"devtoken"});
    const std::string site_base = service.site_base();
    const std::string api_base = site_base + "/pub";
    const std::vector<std::string> weapons = {"data",   "get_weapons",   "--api-base",
                                              api_base, "--package-dir", package.path().string()};

    auto result = probe(weapons);
    EXPECT_EQ(result.stdout_text, "get_weapons: 3 records\n");
    const std::string file = test::read_file(cache / "weapons.json");
    EXPECT_NE(file.find("\\u00dc"), std::string::npos);
    EXPECT_TRUE(ascii_only(file));
    EXPECT_TRUE(service.wait_for_line("GET /pub/weapons 200"));

    // The space and ampersand are percent-encoded in the query, where a bare & would start another
    // parameter, but they stay as typed in the cache file's name.
    result = probe({"data", "get_locations_for_planet", "Ark & Calypso", "--api-base", api_base,
                    "--package-dir", package.path().string()});
    EXPECT_EQ(result.stdout_text, "get_locations_for_planet: 1 records\n");
    EXPECT_TRUE(service.wait_for_line("GET /pub/locations?Planet=Ark%20%26%20Calypso 200"));
    EXPECT_TRUE(fs::exists(cache / "locations_Planet_Ark & Calypso.json"));

    // The inner quotes are part of the argument, and the space in the name becomes a tilde in the
    // request path.
    result = probe({"site", "get_profile", "\"Jane Doe\"", "--site-base", site_base, "--token", "devtoken"});
    EXPECT_EQ(vardant::Json::parse(result.stdout_text)["profile"]["name"], "Jane Doe");
    EXPECT_TRUE(service.wait_for_line("GET /api/users/profiles/Jane~Doe 200"));
    result = probe({"site", "get_profile", "\"Jane Doe\"", "--site-base", site_base});
    EXPECT_EQ(result.stdout_text,
              "[Vardant.API] Failed to get profile 'Jane Doe': 401 Unauthorized — unauthorized\nnull\n");

    result = probe({"site", "get_exchange_items", "--site-base", site_base});
    const auto items = vardant::Json::parse(result.stdout_text);
    // These two assertions end the test early, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_TRUE(items.is_array());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]["n"], "Ünïcode Blade");
    EXPECT_EQ(items[4]["n"], "Fennec");

    // The service must be gone before the next probe starts, or that probe could be answered over
    // the network and prove nothing about the cache.
    service.process().send_signal(SIGTERM);
    ASSERT_EQ(service.process().wait_for_exit(), 0);

    result = probe(weapons);
    EXPECT_EQ(result.stdout_text, "get_weapons: 3 records\n");

    // At two hours old the copy no longer spares the client a fetch. With the service gone the
    // fetch fails, the failure is printed first, and the old copy still gives the 3 records.
    fs::last_write_time(cache / "weapons.json", fs::file_time_type::clock::now() - std::chrono::hours(2));
    result = probe(weapons);
    EXPECT_EQ(result.stdout_text.rfind("[Vardant.DataAPI] Failed to fetch /weapons: ", 0), 0u)
        << result.stdout_text;
    EXPECT_NE(result.stdout_text.find("\nget_weapons: 3 records\n"), std::string::npos);

    // The test puts these files in the cache itself, so invalidation has to leave them while it
    // removes the weapons and locations answers.
    test::write_file(cache / "loadouts.json", "[]");
    fs::create_directories(cache / "maps");
    test::write_file(cache / "maps" / "x.jpg", "jpeg");
    result = probe({"data", "invalidate", "--package-dir", package.path().string()});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(fs::exists(cache / "loadouts.json"));
    EXPECT_TRUE(fs::exists(cache / "maps" / "x.jpg"));
    EXPECT_FALSE(fs::exists(cache / "weapons.json"));
    EXPECT_FALSE(fs::exists(cache / "locations_Planet_Ark & Calypso.json"));
}

}  // namespace
}  // namespace vardant
