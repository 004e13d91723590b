/*
 * Builds the table columns of the wiki's page types and turns records into cell text. A column
 * pairs a getter, which takes a JSON value from a record, with a formatter, which makes text of
 * it; cell_text runs one after the other. Small factories make getters from dotted paths, list
 * counts, fallbacks and plain functions, and columns that several pages use come from one shared
 * table. The first lookup builds the whole model once, and later lookups search it and hand out
 * references or pointers into it. The last two functions look up rows of the leaf tables in the
 * same way.
 */
#include "client/data/wiki_columns.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace vardant::data {

namespace {

// A dotted record path ("Properties.Economy.MaxTT") read with deep_get.
CellGetter path(std::string_view dotted) {
    // The path is split once, when the column is built, and the getter owns copies of the parts,
    // so it does not depend on the caller's text staying alive.
    std::vector<std::string> keys;
    size_t start = 0;
    while (true) {
        const size_t dot = dotted.find('.', start);
        // For "Planet.Name" the first pass has start 0 and dot 6 and stores "Planet"; the second
        // has start 7 and no dot, and stores "Name". In that last pass the length is larger than
        // what is left, and substr cuts it to the end of the text.
        keys.emplace_back(dotted.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return [keys = std::move(keys)](const Json& item) -> Json {
        // Walks by pointer so that the nested objects on the way are not copied; just the final
        // value is, because the getter returns a Json of its own. This needs deep_get to return a
        // reference that is still valid at the next step.
        const Json* current = &item;
        for (const std::string& key : keys) current = &deep_get(*current, key);
        return *current;
    };
}

// Wraps a plain function of the record as a getter, for values that are calculated and not stored
// under one path.
CellGetter derived(Json (*fn)(const Json&)) { return fn; }

// The number of entries of the list at `dotted`; 0 for none.
CellGetter count_of(std::string_view dotted) {
    // The path is split once and kept as a getter inside this one. The result is a number, so the
    // column takes a number format.
    return [list = path(dotted)](const Json& item) -> Json { return count_entries(list(item)); };
}

// Zero counts as not filled in, as an integer or a real. An empty text or a false does not, so
// those stop first_set from falling back.
bool unset(const Json& value) { return value.is_null() || (value.is_number() && value.get<double>() == 0.0); }

// `first`, or `second` when the first is missing, null or 0.
CellGetter first_set(std::string_view first, std::string_view second) {
    // For the vehicles' fuel column, an active consumption of 0 and a passive one of 0.5 give 0.5,
    // while an active one of 1.2 is shown as it is. When both are unset, the second value is
    // returned, be it null or 0.
    return [a = path(first), b = path(second)](const Json& item) -> Json {
        Json value = a(item);
        return unset(value) ? b(item) : value;
    };
}

// 1 when the top-level key holds true, else 0.
CellGetter flag_of(std::string key) {
    // Only the JSON boolean true matches; a number 1 or a text "true" gives 0.
    return [key = std::move(key)](const Json& item) -> Json { return deep_get(item, key) == true ? 1 : 0; };
}

// Turns a plain formatting function into a CellFormat, so that it can be stored and passed like
// the formats that fmt(2) and its kind return.
CellFormat fmt_of(std::string (*fn)(const Json&)) { return fn; }

// A column together with whether it belongs to the page's default set. The flag is needed only
// while the model is built; column_model turns it into a separate list of keys.
struct Entry {
    WikiColumn column;
    bool is_default = true;
};

// Columns are default ones unless wrapped in not_default, so an added column shows up in its
// page's default set without further steps.
Entry col(std::string key, std::string header, CellGetter get, CellFormat format) {
    return Entry{WikiColumn{std::move(key), std::move(header), std::move(get), std::move(format)}, true};
}

// Works on its own copy, so it can wrap a fresh col as well as a shared column without affecting
// other pages.
Entry not_default(Entry entry) {
    entry.is_default = false;
    return entry;
}

// A column shared by several page types under the same key.
Entry shared(std::string_view key) {
    // Several spellings may lead to one definition, and the column keeps the spelling asked for:
    // "uses" and "totalUses" both give the "Uses" column, but find_column later finds it only
    // under the key its page used.
    const auto f_int = fmt_of(fmt_int);
    const auto f_str = fmt_of(fmt_str);
    const auto f_bool = fmt_of(fmt_bool);
    // Returns a maker that still lacks the key, which is filled in once the spelling is known.
    // Capturing by value is essential: the makers live in a static table and outlive this call's
    // locals, including the three formats above. The headers and paths are captured as pointers,
    // so they must be string literals or otherwise last as long.
    auto by_path = [](const char* header, const char* dotted, CellFormat format) {
        return [=](std::string k) { return col(std::move(k), header, path(dotted), format); };
    };
    auto by_fn = [](const char* header, Json (*fn)(const Json&), CellFormat format) {
        return [=](std::string k) { return col(std::move(k), header, derived(fn), format); };
    };
    // Built on the first call and reused by the later ones. Each row holds the accepted spellings
    // and the maker for that column; a spelling must stand in one row only, as the first match
    // wins.
    static const std::vector<std::pair<std::vector<std::string_view>, std::function<Entry(std::string)>>>
        table{
            {{"weight"}, by_path("Weight", "Properties.Weight", f_int)},
            {{"maxtt", "maxTT"}, by_path("Max TT", "Properties.Economy.MaxTT", fmt(2))},
            {{"mintt", "minTT"}, by_path("Min TT", "Properties.Economy.MinTT", fmt(2))},
            {{"tt"}, by_path("TT", "Properties.Economy.MaxTT", fmt(2))},
            {{"decay"}, by_path("Decay", "Properties.Economy.Decay", fmt(2))},
            {{"upm"}, by_path("UPM", "Properties.UsesPerMinute", f_int)},
            {{"sib"}, by_path("SiB", "Properties.Skill.IsSiB", f_bool)},
            {{"minLevel"}, by_fn("Min Lv", get_min_level, f_int)},
            {{"maxLevel"}, by_fn("Max Lv", get_max_level, f_int)},
            {{"cooldown"}, by_path("CD", "Properties.Mindforce.Cooldown", fmt_of(fmt_cooldown))},
            {{"cooldownGroup"}, by_path("CD Grp", "Properties.Mindforce.CooldownGroup", f_str)},
            {{"type"}, by_path("Type", "Properties.Type", f_str)},
            {{"planet"}, by_path("Planet", "Planet.Name", f_str)},
            {{"range"}, by_path("Range", "Properties.Range", f_int)},
            {{"totalUses", "uses"}, by_fn("Uses", weapon_total_uses, f_int)},
            {{"ammo", "ammoBurn"}, by_path("Ammo", "Properties.Economy.AmmoBurn", f_int)},
            {{"depth"}, by_path("Depth", "Properties.Depth", f_int)},
            {{"dps"}, by_fn("DPS", weapon_dps, fmt(1))},
            {{"dpp"}, by_fn("DPP", weapon_dpp, fmt(2))},
            {{"eff"}, by_path("Eff.", "Properties.Economy.Efficiency", fmt(1))},
            {{"maxHeal"}, by_path("Max Heal", "Properties.MaxHeal", fmt(1))},
            {{"hps"}, by_fn("HPS", medical_hps, fmt(1))},
            {{"hpp"}, by_fn("HPP", medical_hpp, fmt(1))},
            {{"interval"}, by_fn("Interval", weapon_reload, fmt_of(fmt_cooldown))},
            {{"profession"}, by_path("Profession", "Profession.Name", f_str)},
            {{"abs"}, by_path("Absorption", "Properties.Economy.Absorption", fmt_of(fmt_percent))},
        };
    // A linear search is enough, since it runs only while the column model is being built and not
    // for each cell. A key found in no row ends the process when the model is first used, not at
    // compile time.
    for (const auto& [keys, make] : table) {
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return make(std::string(key));
    }
    // The table below names only shared keys; reaching here is a typo there.
    std::abort();
}

// "Effects" is consulted only when "EffectsOnEquip" has no entries, and set effects are added in
// either case. The sum is taken before the comparison, so the result is a boolean: 0 own and 2 set
// effects give true, 0 and 0 give false.
Json clothing_has_effects(const Json& item) {
    int64_t own = count_entries(deep_get(item, "EffectsOnEquip"));
    if (own == 0) own = count_entries(deep_get(item, "Effects"));
    return own + count_entries(deep_get(item, "Set", "EffectsOnSetEquip")) > 0;
}

// Adds up the "Weight" of each entry in "Skills". When that is missing or not a list, nothing is
// added and the result is that of an empty sum.
Json profession_total_weight(const Json& item) {
    NumberSum sum;
    const Json& skills = deep_get(item, "Skills");
    if (skills.is_array()) {
        for (const Json& skill : skills) sum.add(deep_get(skill, "Weight"));
    }
    return sum.result();
}

// A record without an offer list counts as 0, as does one whose offers are all unlimited. An offer
// counts only when "IsLimited" is the boolean true.
Json vendor_limited_offers(const Json& item) {
    const Json& offers = deep_get(item, "Offers");
    if (!offers.is_array()) return 0;
    return std::count_if(offers.begin(), offers.end(),
                         [](const Json& offer) { return deep_get(offer, "IsLimited") == true; });
}

// Replaces a missing increase by 0, so the formatter gets a number and not null. A stored value,
// even 0, is passed on unchanged.
Json skill_hp_increase(const Json& item) {
    const Json& value = deep_get(item, "Properties", "HpIncrease");
    return value.is_null() ? Json(0) : value;
}

// Limited is read off the tag in the blueprint's name, not from a field of its own, so the answer
// depends on how the name is written.
Json blueprint_limited(const Json& item) { return name_contains_tag(deep_get(item, "Name"), "L"); }

using PageEntries = std::pair<std::string, std::vector<Entry>>;

// The page types and their columns in display order, one braced entry per page type. Keys must be
// unique within a page, because find_column stops at the first match, while different pages may
// use the same key for different things.
std::vector<PageEntries> page_entries() {
    const auto f_int = fmt_of(fmt_int);
    const auto f_str = fmt_of(fmt_str);
    const auto f_bool = fmt_of(fmt_bool);
    // Short names that keep the table below readable: S looks up a shared column by key, and ND
    // takes a column out of the default set.
    const auto S = shared;
    const auto ND = not_default;
    // A page may define a key itself although the shared table has it: mobs reads "type" from
    // EntityType, and mindforceimplants reads "maxLevel" from Properties.MaxProfessionLevel. Using
    // S there would change the source of the value. The mobs-maturities paths have no "Properties"
    // part because they name top-level keys of their records. With the ND marks, weapons has 22
    // columns of which 15 are default ones.
    return {
        {"weapons",
         {col("class", "Class", path("Properties.Class"), f_str),
          S("type"),
          S("dps"),
          S("dpp"),
          S("eff"),
          col("costPerUse", "Cost/Use", derived(weapon_cost_per_use), fmt(4)),
          S("maxtt"),
          col("effectiveDmg", "Eff Dmg", derived(weapon_effective_damage), fmt(1)),
          ND(col("damage", "Damage", derived(weapon_total_damage), fmt(1))),
          S("range"),
          S("upm"),
          S("sib"),
          S("minLevel"),
          S("maxLevel"),
          S("cooldown"),
          S("cooldownGroup"),
          ND(S("decay")),
          ND(S("ammo")),
          ND(S("uses")),
          ND(S("weight")),
          ND(S("mintt")),
          ND(col("category", "Category", path("Properties.Category"), f_str))}},
        {"materials",
         {S("type"), S("weight"), col("value", "Value", path("Properties.Economy.MaxTT"), fmt(2))}},
        {"blueprints",
         {S("type"), S("profession"), col("level", "Level", path("Properties.Level"), f_int),
          col("product", "Product", path("Product.Name"), f_str),
          col("cost", "Cost", derived(blueprint_cost), fmt(2)), S("sib"),
          col("limited", "Ltd", derived(blueprint_limited), f_bool),
          col("book", "Book", path("Book.Name"), f_str),
          col("boosted", "Boosted", path("Properties.IsBoosted"), f_bool)}},
        {"armorsets",
         {col("defense", "Def.", derived(armor_total_defense), fmt(1)),
          col("durability", "Dur.", path("Properties.Economy.Durability"), fmt(1)),
          col("impact", "Imp", path("Properties.Defense.Impact"), fmt(1)),
          col("cut", "Cut", path("Properties.Defense.Cut"), fmt(1)),
          col("stab", "Stab", path("Properties.Defense.Stab"), fmt(1)),
          col("penetration", "Pen", path("Properties.Defense.Penetration"), fmt(1)),
          col("shrapnel", "Shrp", path("Properties.Defense.Shrapnel"), fmt(1)),
          col("burn", "Burn", path("Properties.Defense.Burn"), fmt(1)),
          col("cold", "Cold", path("Properties.Defense.Cold"), fmt(1)),
          col("acid", "Acid", path("Properties.Defense.Acid"), fmt(1)),
          col("electric", "Elec", path("Properties.Defense.Electric"), fmt(1)),
          col("absorption", "Abs", derived(armor_total_absorption), fmt(1)), S("maxtt"), ND(S("weight"))}},
        {"clothing",
         {col("slot", "Slot", path("Properties.Slot"), f_str), S("type"),
          col("effects", "Effects", derived(clothing_has_effects), f_bool),
          col("gender", "Gender", path("Properties.Gender"), f_str), S("weight"), S("maxTT"),
          col("set", "Set", path("Set.Name"), f_str)}},
        {"vehicles",
         {S("type"), col("speed", "Speed", path("Properties.MaxSpeed"), f_int),
          col("fuel", "Fuel",
              first_set("Properties.Economy.FuelConsumptionActive",
                        "Properties.Economy.FuelConsumptionPassive"),
              fmt(2)),
          col("passengers", "Seats", path("Properties.PassengerCount"), f_int),
          col("maxSI", "Max SI", path("Properties.MaxStructuralIntegrity"), f_int), S("weight"), S("maxTT"),
          col("durability", "Dur.", path("Properties.Economy.Durability"), f_int)}},
        {"pets",
         {col("rarity", "Rarity", path("Properties.Rarity"), f_str),
          col("effects", "Effects", count_of("Effects"), f_int), S("planet"),
          col("tamingLevel", "Taming", path("Properties.TamingLevel"), f_int),
          col("training", "Training", path("Properties.TrainingDifficulty"), f_str),
          col("exportable", "Export", path("Properties.ExportableLevel"), fmt_of(fmt_exportable)),
          col("nutrioCapacity", "Nutrio", path("Properties.NutrioCapacity"), fmt_of(fmt_nutrio))}},
        {"mobs",
         {col("hpPerLevel", "HP/Lvl", derived(mob_smallest_hp_per_level), fmt(1)),
          col("level", "Level", derived(mob_level_max), f_int),
          col("hp", "HP", derived(mob_health_max), f_int), col("cat4", "Cat 4", derived(is_cat4_mob), f_bool),
          col("damage", "Damage", derived(mob_damage_max), f_int),
          col("type", "Type", path("EntityType"), f_str), S("planet"),
          col("sweatable", "Sweat", path("Properties.IsSweatable"), f_bool),
          col("apm", "APM", path("Properties.AttacksPerMinute"), f_int),
          col("atkRange", "Range", path("Properties.AttackRange"), f_int)}},
        {"skills",
         {col("category", "Category", path("Category.Name"), f_str),
          col("hpIncrease", "HP+", derived(skill_hp_increase), fmt_trim(1)),
          col("professions", "Profs", count_of("Professions"), f_int),
          col("hidden", "Hidden", path("Properties.IsHidden"), f_bool),
          col("extractable", "Extract", path("Properties.IsExtractable"), f_bool)}},
        {"professions",
         {col("category", "Category", path("Category.Name"), f_str),
          col("skills", "Skills", count_of("Skills"), f_int),
          col("totalWeight", "Weight", derived(profession_total_weight), fmt(1)),
          col("unlocks", "Unlocks", count_of("Unlocks"), f_int)}},
        {"vendors",
         {S("planet"), col("category", "Category", path("Properties.Category"), f_str),
          col("offers", "Offers", count_of("Offers"), f_int),
          col("limited", "Limited", derived(vendor_limited_offers), f_int)}},
        {"mobs-maturities",
         {col("mob", "Mob", path("MobName"), f_str), col("maturity", "Maturity", path("MaturityName"), f_str),
          col("level", "Level", path("Level"), f_int), col("hp", "HP", path("HP"), f_int),
          col("hpPerLevel", "HP/Lvl", path("HpPerLevel"), fmt(2)),
          col("damage", "Damage", path("PrimaryDamage"), fmt(1)),
          col("defense", "Defense", path("Defense"), fmt(1)),
          ND(col("boss", "Boss", flag_of("Boss"), f_bool)), col("type", "Type", path("Type"), f_str),
          col("planet", "Planet", path("Planet"), f_str),
          ND(col("sweatable", "Sweat", flag_of("Sweatable"), f_bool)),
          ND(col("apm", "APM", path("APM"), fmt(1))),
          ND(col("atkRange", "Range", path("AttackRange"), fmt(1)))}},
        {"missions", {S("type"), S("planet"), col("chain", "Chain", path("MissionChain.Name"), f_str)}},
        {"missionchains",
         {S("type"), S("planet"), col("missionCount", "Missions", count_of("Missions"), f_int)}},
        {"locations",
         {S("type"), S("planet"),
          col("coordinates", "Coords", path("Properties.Coordinates.Longitude"), f_int),
          col("parent", "Parent", path("ParentLocation.Name"), f_str)}},
        {"weaponamplifiers",
         {col("damage", "Damage", derived(weapon_total_damage), fmt(1)), S("dpp"), S("eff"), S("type"),
          S("decay"), S("ammoBurn"), col("cost", "Cost/Use", derived(weapon_cost_per_use), fmt(4)),
          S("maxtt"), S("totalUses"), S("weight"), ND(S("dps"))}},
        {"items", {S("weight"), S("maxtt"), S("decay")}},
        {"medicaltools",
         {S("hps"), S("hpp"), S("interval"), S("upm"),
          col("cost", "Cost", derived(weapon_cost_per_use), fmt(4)), S("maxtt"), S("maxHeal"), S("decay"),
          S("sib"), S("minLevel"), S("maxLevel"), S("cooldown"), S("cooldownGroup"), S("weight")}},
        {"medicalchips",
         {S("hps"), S("hpp"), S("interval"), S("upm"),
          col("cost", "Cost", derived(weapon_cost_per_use), fmt(4)), S("maxtt"), S("maxHeal"), S("range"),
          S("decay"), S("ammo"), S("sib"), S("minLevel"), S("maxLevel"), S("cooldown"), S("cooldownGroup"),
          ND(S("weight"))}},
        {"finders",
         {S("upm"), S("decay"), S("depth"), S("range"), S("ammoBurn"),
          col("cost", "Cost/Use", derived(weapon_cost_per_use), fmt(4)), S("maxtt"), S("totalUses"), S("sib"),
          S("minLevel"), S("maxLevel"), ND(S("weight"))}},
        {"scanners",
         {S("upm"), S("decay"), S("range"), S("depth"), S("maxtt"), S("mintt"), S("totalUses"), S("weight")}},
        {"refiners", {S("upm"), S("decay"), S("maxtt"), S("mintt"), S("totalUses"), S("weight")}},
        {"excavators",
         {S("upm"), S("decay"), col("efficiency", "Effic.", path("Properties.Efficiency"), f_int),
          col("effPerPed", "Eff/PED", derived(excavator_eff_per_ped), fmt(1)), S("maxtt"), S("totalUses"),
          S("sib"), S("minLevel"), S("maxLevel"), S("weight")}},
        {"teleportationchips",
         {S("upm"), S("decay"), col("cost", "Cost/Use", derived(weapon_cost_per_use), fmt(4)), S("range"),
          S("ammoBurn"), S("maxtt"), S("sib"), S("minLevel"), S("maxLevel"), S("cooldown"),
          S("cooldownGroup")}},
        {"misctools",
         {S("upm"), S("decay"), S("maxtt"), S("mintt"), S("totalUses"), S("sib"), S("minLevel"),
          S("maxLevel"), S("weight")}},
        {"enhancers",
         {S("type"), col("tier", "Tier", first_set("Properties.Tier", "Tier"), f_int),
          col("tool", "Tool", path("Properties.Tool"), f_str),
          col("socket", "Socket", path("Properties.Socket"), f_int), S("maxtt"), S("weight"),
          ND(col("value", "Value", path("Properties.Economy.Value"), fmt(2)))}},
        {"mindforceimplants",
         {S("abs"), col("maxLevel", "Max Lvl", path("Properties.MaxProfessionLevel"), f_int),
          col("lvl", "Level", first_set("Properties.Mindforce.Level", "Properties.Level"), f_int), S("maxTT"),
          S("minTT"), S("weight")}},
        {"sightsscopes",
         {S("type"), col("eff", "Efficiency", path("Properties.Economy.Efficiency"), fmt(1)),
          col("zoom", "Zoom", path("Properties.Zoom"), fmt_of(fmt_zoom)), S("decay"),
          col("skillMod", "Skill Mod", path("Properties.SkillModification"), fmt_of(fmt_skill_pct)),
          col("skillBonus", "Skill Bonus", path("Properties.SkillBonus"), fmt_of(fmt_skill_pct)), S("maxTT"),
          S("weight")}},
        {"absorbers",
         {S("abs"), col("eff", "Efficiency", path("Properties.Economy.Efficiency"), fmt(1)), S("maxTT"),
          S("minTT"), S("weight")}},
        {"finderamplifiers",
         {S("decay"), col("finderEff", "Efficiency", path("Properties.Efficiency"), fmt(1)),
          col("minLevel", "Min Lvl", path("Properties.MinProfessionLevel"), f_int), S("maxTT"), S("minTT"),
          S("totalUses"), S("weight")}},
        {"armorplatings",
         {col("defense", "Total Def", derived(armor_total_defense), fmt(1)),
          col("durability", "Durability", path("Properties.Economy.Durability"), f_int), S("maxTT"),
          S("minTT"), S("weight")}},
        {"stimulants",
         {S("type"), col("effects", "Effects", count_of("EffectsOnConsume"), f_int), S("weight"),
          S("maxtt")}},
        {"capsules",
         {col("mob", "Mob", path("Mob.Name"), f_str), col("mobType", "Mob Type", path("Mob.Type"), f_str),
          S("profession"), S("minLevel"), S("maxtt")}},
        {"furniture", {S("type"), S("tt"), S("mintt"), S("weight")}},
        {"storagecontainers",
         {col("cap", "Items", path("Properties.ItemCapacity"), f_int),
          col("weightCap", "Wt. Cap", path("Properties.WeightCapacity"), fmt(1)), S("tt"), S("mintt"),
          S("weight")}},
        {"signs",
         {col("ratio", "Ratio", path("Properties.Display.AspectRatio"), f_str),
          col("itemPoints", "Points", path("Properties.ItemPoints"), f_int), S("tt"), S("mintt"),
          col("cost", "Cost", path("Properties.Economy.Cost"), fmt(2)), S("weight")}},
    };
}

// Two lists with one element per page type in the same order: all columns, and the keys of the
// default ones.
struct ColumnModel {
    std::vector<PageTypeColumns> pages;
    std::vector<std::pair<std::string, std::vector<std::string>>> defaults;
};

// Initialising a function-local static happens once, even when several threads arrive together.
// The model is constant afterwards, so references and pointers into it stay valid until the
// process shuts down.
const ColumnModel& column_model() {
    static const ColumnModel model = [] {
        ColumnModel built;
        // The loop keeps the returned list alive while it runs, and the non-const reference lets
        // the columns be moved out of it instead of copying their functions and texts.
        for (auto& [page_type, entries] : page_entries()) {
            PageTypeColumns page{page_type, {}};
            std::vector<std::string> keys;
            for (auto& entry : entries) {
                // The key has to be copied before the next line moves the column away; afterwards
                // its text could be empty.
                if (entry.is_default) keys.push_back(entry.column.key);
                page.columns.push_back(std::move(entry.column));
            }
            built.pages.push_back(std::move(page));
            built.defaults.emplace_back(page_type, std::move(keys));
        }
        return built;
    }();
    return model;
}

}  // namespace

const std::vector<PageTypeColumns>& COLUMN_DEFS() { return column_model().pages; }

// An unknown page type gives null, which is different from a page without columns, so callers must
// check before use.
const std::vector<WikiColumn>* page_columns(std::string_view page_type) {
    for (const auto& page : COLUMN_DEFS()) {
        if (page.page_type == page_type) return &page.columns;
    }
    return nullptr;
}

// Null means either an unknown page type or a key that the page lacks; the two cases cannot be
// told apart here. Keys are compared exactly, so "maxTT" does not find a column that its page
// lists as "maxtt".
const WikiColumn* find_column(std::string_view page_type, std::string_view key) {
    const auto* columns = page_columns(page_type);
    if (!columns) return nullptr;
    for (const auto& column : *columns) {
        if (column.key == key) return &column;
    }
    return nullptr;
}

const std::vector<std::string>& DEFAULT_COLUMNS(std::string_view page_type) {
    // A lasting empty list, so that an unknown page type can also be answered with a reference
    // that stays valid.
    static const std::vector<std::string> none;
    for (const auto& [type, keys] : column_model().defaults) {
        if (type == page_type) return keys;
    }
    return none;
}

// Whatever the getter returns goes straight to the formatter, null included, so a column's format
// has to cope with records that lack the value.
std::string cell_text(const WikiColumn& column, const Json& item) {
    return column.format(column.get_value(item));
}

const LeafData* find_leaf_data(std::string_view leaf) {
    // Iterating by reference matters here: the returned address must be that of the table's row,
    // not of a loop copy that ends with the pass.
    for (const auto& row : LEAF_DATA_MAP) {
        if (row.leaf == leaf) return &row;
    }
    return nullptr;
}

// Null means that the leaf has no row in the toggle table. With two rows for one leaf, the first
// would be returned.
const LeafToggle* find_leaf_toggle(std::string_view leaf) {
    for (const auto& row : LEAF_TOGGLE_MAP) {
        if (row.leaf == leaf) return &row;
    }
    return nullptr;
}

}  // namespace vardant::data
