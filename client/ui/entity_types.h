#pragma once
// The entity-type vocabulary of the public data API: display names, item
// types, wiki paths, location sub-types, and the categories one may add to
// the wiki. Constant data, readable from any thread.
#include <array>
#include <string>
#include <string_view>

#include <QStringList>

#include "client/core/json.h"

namespace vardant::ui {

struct TypeName {
    std::string_view key;
    std::string_view display;
};

// Every `Type` the client knows, in the order views list them.
inline constexpr std::array<TypeName, 43> TYPE_NAMES{{
    {"Weapon", "Weapon"},
    {"Armor", "Armor"},
    {"ArmorSet", "Armor Set"},
    {"MedicalTool", "Medical Tool"},
    {"MedicalChip", "Medical Chip"},
    {"Refiner", "Refiner"},
    {"Scanner", "Scanner"},
    {"Finder", "Finder"},
    {"Excavator", "Excavator"},
    {"TeleportationChip", "Teleportation Chip"},
    {"EffectChip", "Effect Chip"},
    {"MiscTool", "Misc Tool"},
    {"Blueprint", "Blueprint"},
    {"BlueprintBook", "Blueprint Book"},
    {"Material", "Material"},
    {"Vehicle", "Vehicle"},
    {"Pet", "Pet"},
    {"Consumable", "Stimulant"},
    {"Capsule", "Capsule"},
    {"Furniture", "Furniture"},
    {"Decoration", "Decoration"},
    {"StorageContainer", "Storage Container"},
    {"Sign", "Sign"},
    {"Clothing", "Clothing"},
    {"WeaponAmplifier", "Weapon Amplifier"},
    {"WeaponVisionAttachment", "Sight/Scope"},
    {"Absorber", "Absorber"},
    {"ArmorPlating", "Armor Plating"},
    {"FinderAmplifier", "Finder Amplifier"},
    {"Enhancer", "Enhancer"},
    {"MindforceImplant", "Mindforce Implant"},
    {"Mob", "Mob"},
    {"Location", "Location"},
    {"Area", "Area"},
    {"Skill", "Skill"},
    {"Profession", "Profession"},
    {"Vendor", "Vendor"},
    {"Mission", "Mission"},
    {"MissionChain", "Mission Chain"},
    {"Shop", "Shop"},
    {"User", "User"},
    {"Society", "Society"},
    {"Strongbox", "Strongbox"},
}};

// Some hits carry their type as the public data API's list spells it
// ("missionchains" for "MissionChain"): each such spelling with the type it
// names. Every lookup of a type above goes through this table first.
struct TypeSpelling {
    std::string_view spelling;
    std::string_view type;
};

inline constexpr std::array<TypeSpelling, 38> TYPE_SPELLINGS{{
    {"weapons", "Weapon"},
    {"armors", "Armor"},
    {"armorsets", "ArmorSet"},
    {"medicaltools", "MedicalTool"},
    {"medicalchips", "MedicalChip"},
    {"refiners", "Refiner"},
    {"scanners", "Scanner"},
    {"finders", "Finder"},
    {"excavators", "Excavator"},
    {"teleportationchips", "TeleportationChip"},
    {"effectchips", "EffectChip"},
    {"misctools", "MiscTool"},
    {"blueprints", "Blueprint"},
    {"materials", "Material"},
    {"vehicles", "Vehicle"},
    {"pets", "Pet"},
    {"stimulants", "Consumable"},
    {"capsules", "Capsule"},
    {"furniture", "Furniture"},
    {"decorations", "Decoration"},
    {"storagecontainers", "StorageContainer"},
    {"signs", "Sign"},
    {"clothings", "Clothing"},
    {"weaponamplifiers", "WeaponAmplifier"},
    {"weaponvisionattachments", "WeaponVisionAttachment"},
    {"absorbers", "Absorber"},
    {"armorplatings", "ArmorPlating"},
    {"finderamplifiers", "FinderAmplifier"},
    {"enhancers", "Enhancer"},
    {"mindforceimplants", "MindforceImplant"},
    {"mobs", "Mob"},
    {"locations", "Location"},
    {"skills", "Skill"},
    {"professions", "Profession"},
    {"vendors", "Vendor"},
    {"missions", "Mission"},
    {"missionchains", "MissionChain"},
    {"strongboxes", "Strongbox"},
}};

// Display names of lists whose records have no type above; such hits open
// nothing, but their group reads as a word rather than a list's key.
inline constexpr std::array<TypeName, 4> UNTYPED_LIST_NAMES{{
    {"items", "Item"},
    {"effects", "Effect"},
    {"planets", "Planet"},
    {"refiningrecipes", "Refining Recipe"},
}};

inline constexpr std::array<std::string_view, 32> ITEM_TYPES{
    "Weapon",
    "Armor",
    "ArmorSet",
    "MedicalTool",
    "MedicalChip",
    "Refiner",
    "Scanner",
    "Finder",
    "Excavator",
    "TeleportationChip",
    "EffectChip",
    "MiscTool",
    "Blueprint",
    "BlueprintBook",
    "Material",
    "Vehicle",
    "Pet",
    "Consumable",
    "Capsule",
    "Furniture",
    "Decoration",
    "StorageContainer",
    "Sign",
    "Clothing",
    "WeaponAmplifier",
    "WeaponVisionAttachment",
    "Absorber",
    "ArmorPlating",
    "FinderAmplifier",
    "Enhancer",
    "MindforceImplant",
    "Strongbox",
};

// The wiki page's category and sub-category titles of a type (an empty
// sub-category: the category alone). The wiki navigates by these exact titles.
struct WikiPath {
    std::string_view type;
    std::string_view category;
    std::string_view sub_category;
};

inline constexpr std::array<WikiPath, 40> WIKI_PATHS{{
    {"Weapon", "Weapons", ""},
    {"Armor", "Armor Sets", ""},
    {"ArmorSet", "Armor Sets", ""},
    {"MedicalTool", "Medical Tools", "Medical Tools"},
    {"MedicalChip", "Medical Tools", "Medical Chips"},
    {"Refiner", "Tools", "Refiners"},
    {"Scanner", "Tools", "Scanners"},
    {"Finder", "Tools", "Finders"},
    {"Excavator", "Tools", "Excavators"},
    {"TeleportationChip", "Tools", "Teleportation Chips"},
    {"EffectChip", "Tools", "Effect Chips"},
    {"MiscTool", "Tools", "Misc. Tools"},
    {"Blueprint", "Blueprints", ""},
    {"BlueprintBook", "Blueprints", ""},
    {"Material", "Materials", ""},
    {"Vehicle", "Vehicles", ""},
    {"Pet", "Pets", ""},
    {"Consumable", "Consumables", "Stimulants"},
    {"Capsule", "Consumables", "Creature Control Capsules"},
    {"Furniture", "Furnishings", "Furniture"},
    {"Decoration", "Furnishings", "Decorations"},
    {"StorageContainer", "Furnishings", "Storage Containers"},
    {"Sign", "Furnishings", "Signs"},
    {"Clothing", "Clothing", ""},
    {"WeaponAmplifier", "Attachments", "Weapon Amplifiers"},
    {"WeaponVisionAttachment", "Attachments", "Sights/Scopes"},
    {"Absorber", "Attachments", "Absorbers"},
    {"ArmorPlating", "Attachments", "Armor Platings"},
    {"FinderAmplifier", "Attachments", "Finder Amplifiers"},
    {"Enhancer", "Attachments", "Enhancers"},
    {"MindforceImplant", "Attachments", "Mindforce Implants"},
    {"Mob", "Mobs", ""},
    {"Location", "Locations", ""},
    {"Area", "Locations", ""},
    {"Skill", "Skills", ""},
    {"Profession", "Professions", ""},
    {"Vendor", "Vendors", ""},
    {"Mission", "Missions", ""},
    {"MissionChain", "Missions", ""},
    {"Strongbox", "Strongboxes", ""},
}};

// Display names of a location's own type (`LocationType` or `Properties.Type`).
inline constexpr std::array<TypeName, 11> LOCATION_TYPE_NAMES{{
    {"Teleporter", "Teleporter"},
    {"Npc", "NPC"},
    {"Interactable", "Interactable"},
    {"Area", "Area"},
    {"Estate", "Estate"},
    {"Outpost", "Outpost"},
    {"Camp", "Camp"},
    {"City", "City"},
    {"WaveEvent", "Wave Event"},
    {"RevivalPoint", "Revival Point"},
    {"InstanceEntrance", "Instance"},
}};

// A category the site can create a new entry in, with its site path.
struct CreatableCategory {
    std::string_view label;
    std::string_view path;
};

struct CreatableGroup {
    std::string_view name;
    std::span<const CreatableCategory> categories;
};

inline constexpr std::array<CreatableCategory, 13> CREATABLE_ITEMS{{
    {"Weapon", "/items/weapons"},
    {"Armor Set", "/items/armorsets"},
    {"Clothing", "/items/clothing"},
    {"Material", "/items/materials"},
    {"Blueprint", "/items/blueprints"},
    {"Vehicle", "/items/vehicles"},
    {"Pet", "/items/pets"},
    {"Consumable", "/items/consumables"},
    {"Attachment", "/items/attachments"},
    {"Tool", "/items/tools"},
    {"Medical Tool", "/items/medicaltools"},
    {"Furnishing", "/items/furnishings"},
    {"Strongbox", "/items/strongboxes"},
}};

inline constexpr std::array<CreatableCategory, 6> CREATABLE_INFORMATION{{
    {"Mob", "/information/mobs"},
    {"Mission", "/information/missions"},
    {"Profession", "/information/professions"},
    {"Skill", "/information/skills"},
    {"Vendor", "/information/vendors"},
    {"Location", "/information/locations"},
}};

inline constexpr std::array<CreatableGroup, 2> CREATABLE_CATEGORIES{{
    {"Items", CREATABLE_ITEMS},
    {"Information", CREATABLE_INFORMATION},
}};

// The type a hit's `Type` names: the vocabulary's key for a list spelling
// (TYPE_SPELLINGS), else the text itself.
std::string_view vocabulary_type(std::string_view type);
bool is_item_type(std::string_view type);
// The wiki titles of a type, category first; empty for a type without a wiki
// page (Shop, User, Society and unknown types).
QStringList wiki_path(std::string_view type);
// The display name; an unknown type gives itself, an empty one "Other".
std::string get_type_name(std::string_view type);
// A Location's own sub-type when it has one, else the type's display name.
// Missing or non-text members count as empty.
std::string get_display_type(const Json& record);

}  // namespace vardant::ui
