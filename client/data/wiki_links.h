#pragma once
// Where wiki entities live elsewhere: the category tree the wiki mirrors from
// the web site, its web paths and short links, and exchange listing
// addresses. Constant data and pure functions, safe on any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::data {

struct WikiSubCategory {
    std::string_view abbreviation;
    std::string_view title;  // also the leaf's path element
    std::string_view description;
    std::string_view web_path;
};

struct WikiCategory {
    std::string_view abbreviation;
    std::string_view title;
    std::string_view description;
    std::string_view web_path;  // empty: none
    std::span<const WikiSubCategory> subcategories;
};

namespace detail {
inline constexpr std::array<WikiSubCategory, 7> kAttachments{{
    {"AMP", "Weapon Amplifiers", "Damage amplifiers for weapons", "/items/attachments/weaponamplifiers"},
    {"SCO", "Sights/Scopes", "Vision attachments for weapons", "/items/attachments/weaponvisionattachments"},
    {"ABS", "Absorbers", "Deterioration absorbers", "/items/attachments/absorbers"},
    {"FAM", "Finder Amplifiers", "Amplifiers for finders", "/items/attachments/finderamplifiers"},
    {"PLT", "Armor Platings", "Protective armor platings", "/items/attachments/armorplatings"},
    {"ENH", "Enhancers", "Slot enhancers for items", "/items/attachments/enhancers"},
    {"MFI", "Mindforce Implants", "Mindforce chip implants", "/items/attachments/mindforceimplants"},
}};
inline constexpr std::array<WikiSubCategory, 2> kMedical{{
    {"MDT", "Medical Tools", "FAP and healing tools", "/items/medicaltools/tools"},
    {"MDC", "Medical Chips", "Mindforce medical chips", "/items/medicaltools/chips"},
}};
inline constexpr std::array<WikiSubCategory, 7> kTools{{
    {"REF", "Refiners", "Material refining tools", "/items/tools/refiners"},
    {"SCN", "Scanners", "Creature and resource scanners", "/items/tools/scanners"},
    {"FND", "Finders", "Resource and treasure finders", "/items/tools/finders"},
    {"EXC", "Excavators", "Mining and extraction tools", "/items/tools/excavators"},
    {"TPC", "Teleportation Chips", "Teleportation mindforce chips", "/items/tools/teleportationchips"},
    {"EFC", "Effect Chips", "Mindforce effect chips", "/items/tools/effectchips"},
    {"MSC", "Misc. Tools", "Other miscellaneous tools", "/items/tools/misctools"},
}};
inline constexpr std::array<WikiSubCategory, 2> kConsumables{{
    {"STM", "Stimulants", "Buff and enhancement stimulants", "/items/consumables/stimulants"},
    {"CCC", "Creature Control Capsules", "Pet capture capsules", "/items/consumables/capsules"},
}};
inline constexpr std::array<WikiSubCategory, 4> kFurnishings{{
    {"FUR", "Furniture", "Functional furniture pieces", "/items/furnishings/furniture"},
    {"DEC", "Decorations", "Decorative items", "/items/furnishings/decorations"},
    {"STC", "Storage Containers", "Item storage solutions", "/items/furnishings/storagecontainers"},
    {"SGN", "Signs", "Displayable signs", "/items/furnishings/signs"},
}};
}  // namespace detail

// The 13 cards of the overview's "Items Database" section, in order.
inline constexpr std::array<WikiCategory, 13> ITEMS_CATEGORIES{{
    {"WPN", "Weapons", "Combat weapons including melee, ranged, BLP and laser weapons", "/items/weapons", {}},
    {"ARM", "Armor Sets", "Protective armor sets with piece stats and set bonuses", "/items/armorsets", {}},
    {"CLO", "Clothing", "Wearable items including cosmetics and buff equipment", "/items/clothing", {}},
    {"ATT", "Attachments", "Weapon enhancements: amplifiers, scopes, sights, and absorbers", "",
     detail::kAttachments},
    // The title shares its web path with its sub-category of the same name.
    {"MED", "Medical Tools", "Healing equipment including FAPs and healing chips",
     "/items/medicaltools/tools", detail::kMedical},
    {"TLS", "Tools", "Mining and crafting equipment: finders, excavators, refiners", "", detail::kTools},
    {"MAT", "Materials", "Crafting resources: ores, enmatter, animal materials", "/items/materials", {}},
    {"BP", "Blueprints", "Crafting recipes with material requirements and QR info", "/items/blueprints", {}},
    {"CON", "Consumables", "Single-use items: pills, nutrio bars, stimulants", "", detail::kConsumables},
    {"VHC", "Vehicles", "Transportation: ground, air, and water vehicles", "/items/vehicles", {}},
    {"PET", "Pets", "Companion creatures with skills and buff effects", "/items/pets", {}},
    {"FRN", "Furnishings", "Estate decorations: furniture, decorations, and signs", "", detail::kFurnishings},
    {"STR", "Strongboxes", "Strongboxes acquirable from the EU shop and events", "/items/strongboxes", {}},
}};

// The 8 cards of the overview's "Information" section, in order.
inline constexpr std::array<WikiCategory, 8> INFO_CATEGORIES{{
    {"GDE", "Guides", "Step-by-step guides and tutorials for Entropia Universe", "/information/guides", {}},
    {"MOB",
     "Mobs",
     "Creature database with maturities, spawns, loots, and codex calculator",
     "/information/mobs",
     {}},
    {"MSN",
     "Missions",
     "Mission and mission chain reference data with steps and rewards",
     "/information/missions",
     {}},
    {"PRO",
     "Professions",
     "Character profession skill trees and level requirements",
     "/information/professions",
     {}},
    {"SKL", "Skills", "Individual character skills with profession contributions", "/information/skills", {}},
    {"VND", "Vendors", "NPC trade terminal vendors with locations and offers", "/information/vendors", {}},
    {"LOC",
     "Locations",
     "Teleporters, areas, estates, outposts, and other locations",
     "/information/locations",
     {}},
    {"ENUM",
     "Enumerations",
     "Built-in and custom name/value datasets as reference tables",
     "/information/enumerations",
     {}},
}};

// A top category by title, item categories first; null for none.
const WikiCategory* find_category(std::string_view title);
// "Items" or "Information" for a top category title; empty for anything else.
std::string_view section_for_category(std::string_view title);
// The web path of a category or sub-category title; empty when it has none.
std::string_view category_url_prefix(std::string_view title);

struct ShortRoute {
    std::string_view prefix;
    std::string_view code;
};

// Web path prefixes and their short route codes, longest match wins.
inline constexpr std::array<ShortRoute, 24> SHORT_ROUTE_BY_PREFIX{{
    {"/items/weapons", "iw"},
    {"/items/armorsets", "ia"},
    {"/items/armors", "ir"},
    {"/items/attachments", "ij"},
    {"/items/blueprints", "ib"},
    {"/items/consumables", "ic"},
    {"/items/furnishings", "if"},
    {"/items/clothing", "il"},
    {"/items/materials", "im"},
    {"/items/medicaltools", "it"},
    {"/items/tools", "io"},
    {"/items/pets", "ip"},
    {"/items/vehicles", "iv"},
    {"/items/strongboxes", "ix"},
    {"/items", "i"},
    {"/information/guides", "ng"},
    {"/information/mobs", "nm"},
    {"/information/missions", "ni"},
    {"/information/professions", "np"},
    {"/information/skills", "ns"},
    {"/information/vendors", "nv"},
    {"/information/locations", "nl"},
    {"/information/enumerations", "ne"},
    {"/information", "n"},
}};

// The short-link host, without a scheme (the VARDANT_SHORT_LINK_HOST build setting).
std::string_view short_link_origin();

// A name for a web path: UTF-8 bytes, letters, digits and -_.!*'() kept, a
// space "~", "~" "%7E", every other byte %XX in upper-case hex.
std::string encode_uri_safe(std::string_view text);

// The short link of a wiki path ("host/nm/Atrox"); nothing for a path whose
// first element has no web path.
std::optional<std::string> get_short_url(const std::vector<std::string>& path);

struct TypeIdOffset {
    std::string_view type;
    int64_t offset;
};

// Entity type → the number added to a wiki Id to give its exchange listing id.
inline constexpr std::array<TypeIdOffset, 34> TYPE_ID_OFFSETS{{
    {"Material", 1000000},
    {"Weapon", 2000000},
    {"Armor", 3000000},
    {"Tool", 4000000},
    {"MedicalTool", 4100000},
    {"MiscTool", 4200000},
    {"Refiner", 4300000},
    {"Scanner", 4400000},
    {"Finder", 4500000},
    {"Excavator", 4600000},
    {"BlueprintBook", 4700000},
    {"MedicalChip", 4800000},
    {"TeleportationChip", 4810000},
    {"EffectChip", 4820000},
    {"Attachment", 5000000},
    {"WeaponAmplifier", 5100000},
    {"WeaponVisionAttachment", 5200000},
    {"Absorber", 5300000},
    {"FinderAmplifier", 5400000},
    {"ArmorPlating", 5500000},
    {"Enhancer", 5600000},
    {"MindforceImplant", 5700000},
    {"Blueprint", 6000000},
    {"Vehicle", 7000000},
    {"Clothing", 8000000},
    {"Furniture", 9100000},
    {"Decoration", 9200000},
    {"StorageContainer", 9300000},
    {"Sign", 9400000},
    {"Consumable", 10000000},
    {"Capsule", 10100000},
    {"Pet", 11000000},
    {"Strongbox", 12000000},
    {"ArmorSet", 13000000},
}};

std::optional<int64_t> type_id_offset(std::string_view type);

struct PageTypeEntity {
    std::string_view page_type;
    std::string_view entity_type;
};

// The entity type of the exchange link of views that serve several page types.
// Some keys are no page type of the column model; they are kept as given.
inline constexpr std::array<PageTypeEntity, 30> PAGE_TYPE_TO_ENTITY{{
    {"weapons", "Weapon"},
    {"materials", "Material"},
    {"blueprints", "Blueprint"},
    {"clothing", "Clothing"},
    {"vehicles", "Vehicle"},
    {"pets", "Pet"},
    {"armorsets", "ArmorSet"},
    {"strongboxes", "Strongbox"},
    {"amplifiers", "WeaponAmplifier"},
    {"armor", "Armor"},
    {"finders", "Finder"},
    {"excavators", "Excavator"},
    {"scanners", "Scanner"},
    {"refiners", "Refiner"},
    {"misctools", "MiscTool"},
    {"teleportationchips", "TeleportationChip"},
    {"medicaltools", "MedicalTool"},
    {"medicalchips", "MedicalChip"},
    {"effectchips", "EffectChip"},
    {"enhancers", "Enhancer"},
    {"stimulants", "Consumable"},
    {"capsules", "Capsule"},
    {"furniture", "Furniture"},
    {"storagecontainers", "StorageContainer"},
    {"signs", "Sign"},
    {"sightsscopes", "WeaponVisionAttachment"},
    {"absorbers", "Absorber"},
    {"finderamplifiers", "FinderAmplifier"},
    {"armorplatings", "ArmorPlating"},
    {"mindforceimplants", "MindforceImplant"},
}};

// Empty for a page type without an entry.
std::string_view page_type_entity(std::string_view page_type);

// The entity type of a record's exchange link. The leaves that borrow a page
// type ("Decorations" uses furniture, "Effect Chips" teleportationchips)
// would otherwise link to the lender's listings: for those two page types a
// record whose own Type has an offset keeps it.
std::string exchange_type_for(std::string_view page_type_id, const Json& item);

// base_url + "/market/exchange/listings/" + (Id + offset): the type is
// `entity_type` when given, else the item's Type; nothing without a whole Id
// or an offset for the type.
std::optional<std::string> exchange_url(const Json& item, std::string_view base_url,
                                        std::string_view entity_type = {});

}  // namespace vardant::data
