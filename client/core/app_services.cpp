/*
 * Gives the program's parts one place to get their shared objects from. The getters for the API
 * and sign-in objects all pass through one check, so a run mode that lacks such an object shows up
 * as an exception naming it, not as a null pointer.
 */
#include "client/core/app_services.h"

#include <string>

#include "client/core/screen_reader_state.h"

namespace vardant {

namespace {

// Returns the member itself, not a copy: a caller that needs the object beyond the life of this
// AppServices must copy the shared_ptr.
template <class T>
const std::shared_ptr<T>& present(const std::shared_ptr<T>& member, std::string_view name) {
    if (!member) throw MissingService(name);
    return member;
}

}  // namespace

// An empty token_store_ reads "AppServices has no token_store in this run mode".
MissingService::MissingService(std::string_view member)
    : std::logic_error("AppServices has no " + std::string(member) + " in this run mode") {}

// Keeps only the addresses of the five arguments, so they must outlive this object.
AppServices::AppServices(AppConfig& settings, EventBus& bus, Database& database, Clock& clock,
                         const AppPaths& paths)
    : settings_(&settings),
      bus_(&bus),
      database_(&database),
      clock_(&clock),
      paths_(&paths),
      screen_reader_(std::make_shared<ScreenReaderState>()) {}

const std::shared_ptr<api::VardantClient>& AppServices::vardant_client() const {
    return present(vardant_client_, "vardant_client");
}

const std::shared_ptr<api::DataClient>& AppServices::data_client() const {
    return present(data_client_, "data_client");
}

const std::shared_ptr<auth::OAuthClient>& AppServices::oauth_client() const {
    return present(oauth_client_, "oauth_client");
}

const std::shared_ptr<auth::TokenStore>& AppServices::token_store() const {
    return present(token_store_, "token_store");
}

}  // namespace vardant
