#pragma once
// The endpoints of the public data API that the data client caches.

// The getters without arguments: X(getter, endpoint text). Other subsystems
// call them by name (DataClient::get_by_name), so the names are interface.
// clang-format off
#define VARDANT_DATA_GETTERS(X) \
    X(get_weapons, "/weapons") \
    X(get_amplifiers, "/weaponamplifiers") \
    X(get_scopes_and_sights, "/weaponvisionattachments") \
    X(get_absorbers, "/absorbers") \
    X(get_implants, "/mindforceimplants") \
    X(get_armor_sets, "/armorsets") \
    X(get_armors, "/armors") \
    X(get_armor_platings, "/armorplatings") \
    X(get_enhancers, "/enhancers") \
    X(get_clothing, "/clothings") \
    X(get_pets, "/pets") \
    X(get_medical_tools, "/medicaltools") \
    X(get_stimulants, "/stimulants") \
    X(get_effects, "/effects") \
    X(get_skills, "/skills") \
    X(get_skill_ranks, "/enumerations/Skill%20Ranks") \
    X(get_refining_recipes, "/refiningrecipes") \
    X(get_items, "/items") \
    X(get_materials, "/materials") \
    X(get_blueprints, "/blueprints") \
    X(get_vehicles, "/vehicles") \
    X(get_mobs, "/mobs") \
    X(get_professions, "/professions") \
    X(get_vendors, "/vendors") \
    X(get_missions, "/missions") \
    X(get_mission_chains, "/missionchains") \
    X(get_locations, "/locations") \
    X(get_planets, "/planets") \
    X(get_finder_amplifiers, "/finderamplifiers") \
    X(get_medical_chips, "/medicalchips") \
    X(get_refiners, "/refiners") \
    X(get_scanners, "/scanners") \
    X(get_finders, "/finders") \
    X(get_excavators, "/excavators") \
    X(get_teleportation_chips, "/teleportationchips") \
    X(get_effect_chips, "/effectchips") \
    X(get_misc_tools, "/misctools") \
    X(get_capsules, "/capsules") \
    X(get_furniture, "/furniture") \
    X(get_decorations, "/decorations") \
    X(get_storage_containers, "/storagecontainers") \
    X(get_signs, "/signs") \
    X(get_strongboxes, "/strongboxes")
// clang-format on

// The endpoint texts of the getters with an argument, cut before it.
// clang-format off
#define VARDANT_DATA_PARAMETERISED_PREFIXES(X) \
    X("/locations?Planet=") \
    X("/areas?Planet=") \
    X("/mobspawns?Planet=") \
    X("/mobloots?Mob=") \
    X("/acquisition?items=") \
    X("/usage/") \
    X("/tiers?ItemId=")
// clang-format on
