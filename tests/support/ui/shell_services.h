#pragma once
// One run's services for window tests and the developer programs: settings,
// bus, a database in a given folder, a clock, the signal bridge wired to the
// bus, and, when asked for, the real web clients on given bases with a
// memory credential store (optionally holding a sign-in already).
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/platform/fake/memory_credential_backend.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/app_signals.h"
#include "tests/support/fake_clock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vardant::test {

struct ShellServicesOptions {
    // Holds the database, and the settings file unless given below.
    std::filesystem::path folder;
    // The settings file; read when it exists. Empty: "<folder>/config.json".
    std::filesystem::path config_path;
    // Null: a FakeClock of the services' own. Must outlive the services.
    Clock* clock = nullptr;
    // Bases of the web service; empty: the settings' defaults and no clients.
    std::string site_base;
    std::string api_base;
    // The data client's cache folder; empty: "<folder>/cache".
    std::filesystem::path cache_dir;
    // The sign-in client's browser; null: a recording opener of its own.
    platform::UrlOpener* browser = nullptr;
    // An access token the service knows: the run starts signed in with it.
    std::string signed_in_token;
};

class ShellServices {
public:
    explicit ShellServices(ShellServicesOptions options);
    ~ShellServices();
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    AppServices& services() { return *services_; }
    // Calls under way fail at once and later ones are not made, as at the
    // program's shutdown; the destructor does it too.
    void close_clients();
    ui::AppSignals& app_signals() { return signals_; }
    AppConfig& config() { return config_; }
    EventBus& bus() { return bus_; }
    FakeClock& fake_clock() { return fake_clock_; }
    const std::filesystem::path& config_path() const { return config_path_; }
    platform::MemoryCredentialBackend& credentials() { return credentials_; }
    // The browser the sign-in client opens when none was given.
    platform::RecordingUrlOpener& own_browser() { return own_browser_; }

private:
    std::filesystem::path config_path_;
    AppConfig config_;
    EventBus bus_;
    FakeClock fake_clock_;
    std::unique_ptr<Database> database_;
    platform::MemoryCredentialBackend credentials_;
    platform::RecordingUrlOpener own_browser_;
    std::unique_ptr<AppServices> services_;
    ui::AppSignals signals_;
};

}  // namespace vardant::test
