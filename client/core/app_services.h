#pragma once
// What every worker factory, page and overlay is built from: the settings,
// the bus, the database, the clock, the program's paths and the shared web
// clients. The run mode that builds it owns what it refers to and keeps it
// alive for as long as anything built from it runs.
//
// The settings, bus, database, clock and paths are there in every run mode.
// The web clients are there only where the run mode has them: the batch and
// headless modes have no data client, no sign-in client and no token store.
// Asking for one that is absent raises MissingService naming it, so a factory
// that needs it fails to create (and its starter logs why) instead of
// dereferencing null.
//
// Only declarations of the types: core includes no folder above it.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vardant {

class AppConfig;
class Clock;
class Database;
class EventBus;
class ScreenReaderState;
struct AppPaths;

namespace api {
class DataClient;
class VardantClient;
}  // namespace api

namespace auth {
class OAuthClient;
class TokenStore;
}  // namespace auth

// Something start-up has to tell the user before any window existed (the
// windowed run shows it once it can; the other modes only log).
struct StartupNotice {
    std::string title;
    std::string text;
};

// A member of AppServices that the run mode does not have.
class MissingService : public std::logic_error {
public:
    explicit MissingService(std::string_view member);
};

class AppServices {
public:
    AppServices(AppConfig& settings, EventBus& bus, Database& database, Clock& clock, const AppPaths& paths);

    AppConfig& settings() const { return *settings_; }
    EventBus& bus() const { return *bus_; }
    Database& database() const { return *database_; }
    Clock& clock() const { return *clock_; }
    const AppPaths& paths() const { return *paths_; }
    // Set by the run mode when it starts the screen reader; read by pages.
    ScreenReaderState& screen_reader() const { return *screen_reader_; }

    // Never null: each raises MissingService when the run mode has none.
    const std::shared_ptr<api::VardantClient>& vardant_client() const;
    const std::shared_ptr<api::DataClient>& data_client() const;
    const std::shared_ptr<auth::OAuthClient>& oauth_client() const;
    const std::shared_ptr<auth::TokenStore>& token_store() const;

    // For the few users that go on without the member.
    bool has_vardant_client() const { return vardant_client_ != nullptr; }
    bool has_data_client() const { return data_client_ != nullptr; }
    bool has_oauth_client() const { return oauth_client_ != nullptr; }
    bool has_token_store() const { return token_store_ != nullptr; }

    // Filled by the run mode before anything is built from it.
    void set_vardant_client(std::shared_ptr<api::VardantClient> client) {
        vardant_client_ = std::move(client);
    }
    void set_data_client(std::shared_ptr<api::DataClient> client) { data_client_ = std::move(client); }
    void set_oauth_client(std::shared_ptr<auth::OAuthClient> client) { oauth_client_ = std::move(client); }
    void set_token_store(std::shared_ptr<auth::TokenStore> store) { token_store_ = std::move(store); }

    void add_startup_notice(StartupNotice notice) { startup_notices_.push_back(std::move(notice)); }
    const std::vector<StartupNotice>& startup_notices() const { return startup_notices_; }

private:
    AppConfig* settings_;
    EventBus* bus_;
    Database* database_;
    Clock* clock_;
    const AppPaths* paths_;
    std::shared_ptr<ScreenReaderState> screen_reader_;
    std::shared_ptr<api::VardantClient> vardant_client_;
    std::shared_ptr<api::DataClient> data_client_;
    std::shared_ptr<auth::OAuthClient> oauth_client_;
    std::shared_ptr<auth::TokenStore> token_store_;
    std::vector<StartupNotice> startup_notices_;
};

}  // namespace vardant
