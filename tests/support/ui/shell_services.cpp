/*
 * Builds a run's services in order of dependence: the settings are loaded, AppServices is built on
 * them with the bus, database and clock, and the signal bridge is wired to the bus. The web
 * clients follow only when a site base is given. Closing them is a separate step, so that it can
 * come before the rest is taken down.
 */
#include "tests/support/ui/shell_services.h"

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/auth/oauth_client.h"
#include "client/auth/token_json.h"
#include "client/auth/token_store.h"
#include "client/core/app_paths.h"
#include "client/core/config_values.h"

#include <chrono>

namespace vardant::test {

ShellServices::ShellServices(ShellServicesOptions options)
    : config_path_(options.config_path.empty() ? options.folder / "config.json" : options.config_path),
      database_(std::make_unique<Database>(options.folder / "vardant.db")) {
    if (std::filesystem::exists(config_path_)) {
        AppConfigValues loaded = load_config(config_path_);
        config_.update([&](AppConfigValues& values) { values = std::move(loaded); });
    }
    Clock& clock = options.clock ? *options.clock : fake_clock_;
    services_ = std::make_unique<AppServices>(config_, bus_, *database_, clock, AppPaths::get());
    ui::wire_signals(signals_, bus_);
    // From here on the options concern the web clients, so without a site base the API base,
    // token, browser and cache folder have no effect.
    if (options.site_base.empty()) return;

    // Set after the file was loaded, so these bases win over the ones in it, and before the
    // clients are built on this config.
    config_.set_vardant_base_url(options.site_base);
    config_.set_api_base_url(options.api_base);
    if (!options.signed_in_token.empty()) {
        // The expiry counts from the chosen clock, not the system's, so the token has 365 days
        // left whatever date a fake clock shows.
        const auto expires = std::chrono::time_point_cast<std::chrono::microseconds>(
            clock.utc_now() + std::chrono::hours(24 * 365));
        credentials_.set_entry(std::string(auth::TokenStore::SERVICE_NAME),
                               std::string(auth::TokenStore::TOKEN_KEY),
                               auth::token_set_json(auth::TokenSet{options.signed_in_token, "refresh-unused",
                                                                   expires, "read write"}));
    }
    auth::OAuthOptions oauth_options;
    oauth_options.clock = &clock;
    auto oauth = auth::OAuthClient::create(config_, bus_, auth::TokenStore(credentials_),
                                           options.browser ? *options.browser : own_browser_, oauth_options);
    services_->set_oauth_client(oauth);
    services_->set_vardant_client(std::make_shared<api::VardantClient>(config_, *oauth, &bus_));
    api::DataClientOptions data_options;
    data_options.cache_dir = options.cache_dir.empty() ? options.folder / "cache" : options.cache_dir;
    data_options.clock = &clock;
    services_->set_data_client(std::make_shared<api::DataClient>(config_, data_options));
}

ShellServices::~ShellServices() { close_clients(); }

// Can run twice, since WindowHarness calls it before the destructor does, so closing a client
// again must stay harmless.
void ShellServices::close_clients() {
    if (services_->has_vardant_client()) services_->vardant_client()->close();
    if (services_->has_data_client()) services_->data_client()->close();
}

}  // namespace vardant::test
