// The fake service and the probe as real processes: the data client's cache
// carries answers across runs and past the service's end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "client/core/json.h"
#include "client/platform/process_runner.h"
#include "client/platform/spawn.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The fake service in its own process, its standard output read line by line.
class FakeProcess {
public:
    FakeProcess() {
        platform::SpawnOptions options;
        options.capture_stdout = true;
        child_ = platform::spawn({env("VARDANT_FAKE_SERVICE"), "--port", "0", "--fixtures",
                                  env("VARDANT_FIXTURES") + "/service", "--token", "devtoken"},
                                 options);
    }
    ~FakeProcess() {
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGKILL);
            ::waitpid(child_.pid, nullptr, 0);
        }
        ::close(child_.stdout_fd);
    }
    // The next whole line, or nothing when none came before the deadline.
    std::optional<std::string> next_line(std::chrono::milliseconds deadline = seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (true) {
            if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd{child_.stdout_fd, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t got = ::read(child_.stdout_fd, chunk, sizeof(chunk));
            if (got <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }
    bool wait_for_line(const std::string& line) {
        while (auto next = next_line()) {
            if (*next == line) return true;
        }
        return false;
    }
    // The exit status after SIGTERM, or nothing when the process outlived the deadline.
    std::optional<int> terminate() {
        ::kill(child_.pid, SIGTERM);
        int status = 0;
        const bool ended =
            test::wait_until([&] { return ::waitpid(child_.pid, &status, WNOHANG) == child_.pid; });
        if (!ended) return std::nullopt;
        child_.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    platform::SpawnedChild child_;
    std::string buffer_;
};

platform::ProcessResult probe(std::vector<std::string> args) {
    args.insert(args.begin(), env("VARDANT_API_PROBE"));
    return platform::run_process(args, seconds(30));
}

bool ascii_only(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(StandaloneE2E, CacheOutlivesTheServiceAndInvalidationSparesOtherFiles) {
    test::ScopedHome home;
    test::TempDir package;
    const fs::path cache = package.path() / "data" / "cache";
    FakeProcess service;
    const auto first = service.next_line();
    ASSERT_TRUE(first && first->rfind("listening on 127.0.0.1:", 0) == 0) << first.value_or("(nothing)");
    const std::string port = first->substr(first->rfind(':') + 1);
    const std::string api_base = "http://127.0.0.1:" + port + "/pub";
    const std::string site_base = "http://127.0.0.1:" + port;
    const std::vector<std::string> weapons = {"data",   "get_weapons",   "--api-base",
                                              api_base, "--package-dir", package.path().string()};

    auto result = probe(weapons);
    EXPECT_EQ(result.stdout_text, "get_weapons: 3 records\n");
    const std::string file = test::read_file(cache / "weapons.json");
    EXPECT_NE(file.find("\\u00dc"), std::string::npos);
    EXPECT_TRUE(ascii_only(file));
    EXPECT_TRUE(service.wait_for_line("GET /pub/weapons 200"));

    result = probe({"data", "get_locations_for_planet", "Ark & Calypso", "--api-base", api_base,
                    "--package-dir", package.path().string()});
    EXPECT_EQ(result.stdout_text, "get_locations_for_planet: 1 records\n");
    EXPECT_TRUE(service.wait_for_line("GET /pub/locations?Planet=Ark%20%26%20Calypso 200"));
    EXPECT_TRUE(fs::exists(cache / "locations_Planet_Ark & Calypso.json"));

    result = probe({"site", "get_profile", "\"Jane Doe\"", "--site-base", site_base, "--token", "devtoken"});
    EXPECT_EQ(nlohmann::ordered_json::parse(result.stdout_text)["profile"]["name"], "Jane Doe");
    EXPECT_TRUE(service.wait_for_line("GET /api/users/profiles/Jane~Doe 200"));
    result = probe({"site", "get_profile", "\"Jane Doe\"", "--site-base", site_base});
    EXPECT_EQ(result.stdout_text,
              "[Vardant.API] Failed to get profile 'Jane Doe': 401 Unauthorized — unauthorized\nnull\n");

    result = probe({"site", "get_exchange_items", "--site-base", site_base});
    const auto items = nlohmann::ordered_json::parse(result.stdout_text);
    ASSERT_TRUE(items.is_array());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]["n"], "Ünïcode Blade");
    EXPECT_EQ(items[4]["n"], "Fennec");

    ASSERT_EQ(service.terminate(), 0);

    result = probe(weapons);
    EXPECT_EQ(result.stdout_text, "get_weapons: 3 records\n");

    fs::last_write_time(cache / "weapons.json", fs::file_time_type::clock::now() - std::chrono::hours(2));
    result = probe(weapons);
    EXPECT_EQ(result.stdout_text.rfind("[Vardant.DataAPI] Failed to fetch /weapons: ", 0), 0u)
        << result.stdout_text;
    EXPECT_NE(result.stdout_text.find("\nget_weapons: 3 records\n"), std::string::npos);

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
