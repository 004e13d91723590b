#pragma once
// Every site-client operation by name, with its arguments as JSON values, so
// the probe can run any of them from the command line.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/api/vardant_client.h"

namespace vardant::test {

using SiteOperation = std::function<Json(api::VardantClient&, const std::vector<Json>& args)>;

// Missing arguments take the operation's defaults; null stands for "not given".
const std::map<std::string, SiteOperation>& site_operations();

}  // namespace vardant::test
