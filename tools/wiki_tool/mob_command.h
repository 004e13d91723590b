#pragma once
// vardant-wiki-tool mob groups|stats|spawns|waypoint FILE NAME [ATTACK]: the
// shared mob functions on one mob of a list, one result a line.
#include <iosfwd>
#include <string>

#include "client/core/json.h"

namespace vardant::tools {

// 0 when done; 2 for an unknown question or a mob not in `mobs`.
int print_mob_results(const std::string& question, const Json& mobs, const std::string& name,
                      const std::string& attack, std::ostream& out, std::ostream& err);

}  // namespace vardant::tools
