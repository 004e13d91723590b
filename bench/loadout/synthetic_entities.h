#pragma once
// A seeded synthetic reference-data set of about 10 MB, shaped like the data
// service's lists (3000 weapons, 2000 clothing, 1400 armours, ...), for the
// calculator's benchmarks. The fixture weapon "Calder BLP Carbine (L)" is
// the first weapon, so the fixture loadouts evaluate to their figures' kind.
#include <cstddef>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/loadout/loadout_calculator.h"

namespace vardant::bench {

loadout::LoadoutEntities synthetic_entities(unsigned seed = 20261214);
// The total size of the lists as JSON text.
std::size_t entities_json_size(const loadout::LoadoutEntities& entities);
// Every weapon name, in list order.
std::vector<std::string> weapon_names(const loadout::LoadoutEntities& entities);
// The path of a fixture file (tests/fixtures/...).
std::string fixture_file(const std::string& relative);

}  // namespace vardant::bench
