#pragma once
// The plain values of every settings key, in file order. A record of Json
// members, so it brings the whole JSON header; the live AppConfig holds one.
#include "client/core/config.h"

#include <nlohmann/json.hpp>

namespace vardant {

struct AppConfigValues {
#define VARDANT_CONFIG_FIELD(key, kind, default_value) config_types::kind key = default_value;
    VARDANT_CONFIG_KEYS(VARDANT_CONFIG_FIELD)
#undef VARDANT_CONFIG_FIELD
    bool operator==(const AppConfigValues&) const = default;
};

}  // namespace vardant
