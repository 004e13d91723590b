// Runs one call of the web-service clients and prints what it answered:
//   vardant-api-probe data <getter> [argument...] --api-base URL --package-dir D
//   vardant-api-probe data search <query> | data invalidate [endpoint] | data get_mission_chain_detail <name>
//   vardant-api-probe site <operation> [JSON argument...] --site-base URL [--token T]
// Log lines of the clients go to standard output as usual. Not shipped.
#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "tests/api/site_api_cases.h"
#include "tests/api/site_operations.h"

using namespace vardant::api;

namespace {

using vardant::Json;

// Holds the token given at the start for the whole run. Without --token both methods report its
// absence: get_access_token() returns nullopt and is_authenticated() returns false.
class ProbeTokens : public vardant::api::AccessTokenSource {
public:
    explicit ProbeTokens(std::optional<std::string> token) : token_(std::move(token)) {}
    std::optional<std::string> get_access_token() override { return token_; }
    bool is_authenticated() const override { return token_.has_value(); }

private:
    std::optional<std::string> token_;
};

// The getters that take one text argument.
const std::map<std::string, vardant::api::SharedJson (vardant::api::DataClient::*)(std::string_view)>&
text_getters() {
    using D = vardant::api::DataClient;
    // Built on the first call and kept for the program's lifetime, so the reference returned below
    // stays valid. The entries are member pointers, which run_data applies to its own client.
    static const std::map<std::string, vardant::api::SharedJson (D::*)(std::string_view)> getters = {
        {"get_locations_for_planet", &D::get_locations_for_planet},
        {"get_areas_for_planet", &D::get_areas_for_planet},
        {"get_mobspawns_for_planet", &D::get_mobspawns_for_planet},
        {"get_mob_loots", &D::get_mob_loots},
        {"get_acquisition", &D::get_acquisition},
        {"get_usage", &D::get_usage}};
    return getters;
}

// Tries the calls with a signature of their own first and leaves any other name to get_by_name.
// Returns 0 once something was printed and 2 for a name nobody knows.
int run_data(vardant::AppConfig& config, const std::string& call, const std::vector<std::string>& args) {
    vardant::api::DataClient client(config);
    // A missing argument reads as empty text instead of running past the end of args; surplus
    // arguments are ignored.
    const auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    vardant::api::SharedJson value;
    if (call == "invalidate") {
        if (args.empty()) {
            client.invalidate_cache();
        } else {
            client.invalidate_cache(arg(0));
        }
        std::cout << "invalidate_cache: done" << std::endl;
        return 0;
    }
    if (call == "search") {
        value = std::make_shared<const Json>(client.search(arg(0)));
    } else if (call == "get_mission_chain_detail") {
        const auto chain = client.get_mission_chain_detail(arg(0));
        // A chain that was not found becomes a JSON null inside a non-null pointer. It is
        // therefore printed as null and not mistaken for an unknown call by the check below.
        value = std::make_shared<const Json>(chain ? *chain : Json(nullptr));
    } else if (const auto getter = text_getters().find(call); getter != text_getters().end()) {
        value = (client.*(getter->second))(arg(0));
    } else if (call == "get_tiers") {
        // std::stoll throws when the first argument is missing or does not start with a number,
        // and main then reports the failure with exit code 1. For the second argument, anything
        // but "true" or "1" counts as false.
        value = client.get_tiers(std::stoll(arg(0)), arg(1) == "true" || arg(1) == "1");
    } else {
        value = client.get_by_name(call);
    }
    // Null is kept for a name that get_by_name did not know, so a valid but empty answer must
    // arrive as a JSON value.
    if (value == nullptr) {
        std::cerr << "unknown data call: " << call << std::endl;
        return 2;
    }
    // Lists can be long, so they print only their length: an array of three gives "3 records".
    // Other values print in full.
    if (value->is_array()) {
        std::cout << call << ": " << value->size() << " records" << std::endl;
    } else {
        std::cout << call << ": " << vardant::write_json(*value, vardant::JsonStyle::spaced()) << std::endl;
    }
    return 0;
}

// Looks the operation up before anything is parsed, so an unknown name returns 2 even when its
// arguments are malformed.
int run_site(vardant::AppConfig& config, const std::string& call, const std::vector<std::string>& args,
             std::optional<std::string> token) {
    const auto& operations = vardant::test::site_operations();
    const auto operation = operations.find(call);
    if (operation == operations.end()) {
        std::cerr << "unknown site operation: " << call << std::endl;
        return 2;
    }
    std::vector<Json> values;
    // Each argument must be a complete JSON text: 5 is a number, while a string needs its own
    // double quotes inside the shell's quoting. A bare word throws here, before a client exists,
    // and ends in main's handler.
    for (const auto& text : args) values.push_back(Json::parse(text));
    // Declared before the client that is given a reference to it, so it is destroyed after that
    // client.
    ProbeTokens tokens(std::move(token));
    vardant::api::VardantClient client(config, tokens);
    // The three error types that outcome_of knows become printed JSON, so a rate-limited call
    // still exits with 0. Other exceptions travel on to main and give 1.
    const Json outcome = vardant::test::outcome_of(
        [&](vardant::api::VardantClient& c) { return operation->second(c, values); }, client);
    std::cout << vardant::write_json(outcome, vardant::JsonStyle::spaced()) << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs one call of the web-service clients"};
    std::string client;
    std::string call;
    std::vector<std::string> args;
    std::string api_base;
    std::string site_base;
    std::string package_dir;
    std::optional<std::string> token;
    bool verbose = false;
    app.add_option("client", client, "data or site")->required()->check(CLI::IsMember({"data", "site"}));
    app.add_option("call", call, "Getter or operation name")->required();
    app.add_option("args", args, "Arguments (JSON texts for site operations)");
    app.add_option("--api-base", api_base, "Base address of the public data API");
    app.add_option("--site-base", site_base, "Base address of the site");
    app.add_option("--package-dir", package_dir, "Package folder (the cache lies in its data/cache)");
    app.add_option("--token", token, "Bearer token for signed-in operations");
    app.add_flag("--verbose", verbose, "Show info and debug lines");
    // Returns from main by itself on a bad command line or on --help.
    CLI11_PARSE(app, argc, argv);

    vardant::log::init(verbose);
    // The optional keeps the path override alive until main returns; a plain local inside the if
    // would end at once. It is set before the settings and the clients are created.
    std::optional<vardant::ScopedAppPaths> paths;
    if (!package_dir.empty()) paths.emplace(vardant::AppPaths{package_dir, std::nullopt});
    vardant::AppConfig config;
    if (!api_base.empty()) config.set_api_base_url(api_base);
    if (!site_base.empty()) config.set_vardant_base_url(site_base);
    try {
        // The IsMember check on the option leaves "site" as the one other value here.
        return client == "data" ? run_data(config, call, args) : run_site(config, call, args, token);
    } catch (const std::exception& error) {
        std::cerr << "probe failed: " << error.what() << std::endl;
        return 1;
    }
}
