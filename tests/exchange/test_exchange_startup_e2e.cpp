// The real program under a real X server with a site that answers from the
// exchange fixtures: the catalogue is downloaded once at start, and the
// favourites folder is made without writing a file.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>

#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/wait.h"
#include "tests/ui/windowed_program.h"

namespace vardant::exchange {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ExchangeStartupE2e = test::WindowedProgram;

size_t catalogue_downloads(test::FakeServiceProcess& fake) {
    const std::string log = fake.process().stdout_text();
    const std::string line = "\nGET /api/market/exchange 200\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
}

TEST_F(ExchangeStartupE2e, TheCatalogueIsFetchedOnceAtStart) {
    test::FakeServiceProcess fake({}, 10s, test::fixture_path("exchange/service"));
    std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                          << R"(", "database_path": ")" << db.string() << R"(", "vardant_base_url": ")"
                          << fake.site_base() << R"(", "api_base_url": ")" << fake.site_base() << "/pub"
                          << R"(", "tos_accepted_version": "1.0"})";
    auto program = start();
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    ASSERT_EQ(drive(program->pid(), {"wait-main"}).exit_status, 0);

    ASSERT_TRUE(test::wait_until([&] { return catalogue_downloads(fake) >= 1; }, 20s))
        << fake.process().stdout_text();
    // Nothing asks for it again: no second download within two seconds.
    EXPECT_FALSE(test::wait_until([&] { return catalogue_downloads(fake) > 1; }, 2s));
    EXPECT_EQ(catalogue_downloads(fake), 1u);
    EXPECT_TRUE(fs::is_directory(temp.path() / ".vardant"));
    EXPECT_FALSE(fs::exists(temp.path() / ".vardant" / "exchange_favourites.json"));

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
}

}  // namespace
}  // namespace vardant::exchange
