#pragma once
// Conversion between the settings record and the JSON of the settings file.
#include <string_view>

#include "client/core/config.h"

namespace vardant {

namespace log {
class Logger;
}

// The logger "Config" of the settings module.
log::Logger& config_logger();

// Every key in file order, pairs and quadruples as arrays.
Json config_to_json(const AppConfigValues& values);

// Lays the values read from a file over `values`, key by key. Keys of the
// record that `read` lacks keep their value, other keys of `read` are ignored.
// A value of the wrong type keeps the value with a warning; a path key or a
// validated number that cannot be used throws ConfigError.
void apply_config_json(const Json& read, AppConfigValues& values);

// Brings every non-empty path key into its normal form, "~" meaning `home`.
void normalise_path_keys(AppConfigValues& values, std::string_view home);

}  // namespace vardant
