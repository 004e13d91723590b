/*
 * Builds the calculator's entity map from a folder of endpoint files. A fixed table pairs each
 * entity key with a file name; a file that is there is read as bytes, parsed and stored under its
 * key as a shared, immutable Json.
 */
#include "client/loadout/loadout_entity_files.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "client/platform/file_system.h"

namespace vardant::loadout {

LoadoutEntities read_entity_folder(const std::filesystem::path& folder) {
    static constexpr std::array<std::pair<const char*, const char*>, 13> FILES = {{
        {"weapons", "weapons.json"},
        {"amplifiers", "weaponamplifiers.json"},
        {"scopes_sights", "weaponvisionattachments.json"},
        {"absorbers", "absorbers.json"},
        {"implants", "mindforceimplants.json"},
        {"armors", "armors.json"},
        {"armor_platings", "armorplatings.json"},
        {"armor_sets", "armorsets.json"},
        {"clothing", "clothings.json"},
        {"pets", "pets.json"},
        {"stimulants", "stimulants.json"},
        {"medical_tools", "medicaltools.json"},
        {"effects", "effects.json"},
    }};
    LoadoutEntities entities;
    for (const auto& [key, file] : FILES) {
        const auto path = folder / file;
        // With an error_code the check reports a failed lookup as "not a regular file" instead of
        // throwing, so an absent file and a folder of that name are both skipped.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        entities.emplace(key, std::make_shared<const Json>(Json::parse(platform::read_file_bytes(path))));
    }
    return entities;
}

}  // namespace vardant::loadout
