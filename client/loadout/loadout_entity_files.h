#pragma once
// The reference-data lists saved as the data client's endpoint files
// ("weapons.json", "weaponamplifiers.json", ..., "effects.json") read into
// the calculator's entity map: the developer tool, the tests and the
// benchmarks feed the calculator from such a folder.
#include <filesystem>

#include "client/loadout/loadout_calculator.h"

namespace vardant::loadout {

// A missing file leaves its key out; a file that does not parse throws.
LoadoutEntities read_entity_folder(const std::filesystem::path& folder);

}  // namespace vardant::loadout
