/*
 * Builds the Details pages of the types that need their own layout, and chooses the builder for
 * any page type id. Each builder takes a container and its layout, adds headings and rows in
 * display order, and hands both to finish, which yields the widget to return. Small helpers share
 * the common economy rows and the way units and missing values are shown. A table maps ids to
 * builders, several ids sharing one builder that branches on the id; ids outside the table fall
 * through to the generic builder. Nothing is kept between calls, so each page depends only on the
 * arguments.
 */
#include "client/overlay/item_card/detail_item_details.h"

#include <QLabel>
#include <QVBoxLayout>

#include <array>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/detail_entity_details.h"
#include "client/overlay/item_card/detail_generic_details.h"
#include "client/ui/utf8_text.h"

namespace vardant::overlay::item_card {

using data::deep_get;
using data::fmt_int;
using data::fv;

// Adds the unit whatever the value is, so a dash keeps its unit too: "-" with "%" gives "-%". Use
// bare_dash where a missing value should stand alone.
std::string with_unit(const std::string& value, std::string_view unit) { return value + std::string(unit); }
// The dash marks a missing value and is returned unchanged, while "12" with "m" becomes "12m".
// Only an exact "-" counts, so call this before adding other text.
std::string bare_dash(const std::string& value, std::string_view unit) {
    return value == "-" ? value : value + std::string(unit);
}

namespace {

// Adds the row even if the value is empty; unlike the generic builder there is no filter here.
// Callers that want a row left out must test the value first.
void row(QVBoxLayout* layout, const char* label, const std::string& value, bool highlight = false) {
    layout->addWidget(stat_row(label, ui::qs(value), nullptr, highlight));
}

bool non_empty_map(const Json& value) { return value.is_object() && !value.empty(); }
// False for null and for anything else that gives no number, so callers need no separate null
// check.
bool above_zero(const Json& value) {
    const auto number = data::number_value(value);
    return number && *number > 0;
}

void max_tt(QVBoxLayout* layout, const Json& record) {
    row(layout, "Max TT", bare_dash(fv(economy(record, "MaxTT"), 2), " PED"));
}
void min_tt(QVBoxLayout* layout, const Json& record) {
    row(layout, "Min TT", bare_dash(fv(economy(record, "MinTT"), 2), " PED"));
}
void decay(QVBoxLayout* layout, const Json& record) {
    row(layout, "Decay", bare_dash(fv(economy(record, "Decay"), 2), " PEC"));
}
// Zero is treated like a missing value: items that burn no ammo get no row instead of a 0.
void ammo_burn(QVBoxLayout* layout, const Json& record) {
    if (above_zero(economy(record, "AmmoBurn")))
        row(layout, "Ammo Burn", fmt_int(economy(record, "AmmoBurn")));
}
// Calculated from the record instead of read from a field. Four decimals keep small costs apart:
// 0.0125 would lose its last digits at the two decimals used for decay.
void cost_per_use(QVBoxLayout* layout, const Json& record) {
    row(layout, "Cost/Use", bare_dash(fv(data::weapon_cost_per_use(record), 4), " PEC"));
}
void efficiency(QVBoxLayout* layout, const Json& record) {
    row(layout, "Efficiency", with_unit(fv(economy(record, "Efficiency"), 1), "%"));
}
// The test comes before the heading, so a record without damage values gets neither heading nor
// bars.
void damage(QVBoxLayout* layout, const Json& record) {
    const Json& spread = deep_get(record, "Properties", "Damage");
    if (!non_empty_map(spread)) return;
    heading(layout, "Damage");
    layout->addWidget(overlay_damage_bars(spread, {}, false, true));
}
// Does not test the Defense map itself, so call it only after checking that the map has entries,
// as the armor and vehicle builders do.
void defense(QVBoxLayout* layout, const Json& record) {
    heading(layout, "Defense");
    layout->addWidget(overlay_damage_bars(deep_get(record, "Properties", "Defense"), {}, false, true));
}

}  // namespace

// The id and the click handler are unnamed because this layout neither varies by type nor links
// anywhere; they are there to fit the DetailsBuilder signature that the table stores.
QWidget* build_weapon_details(const Json& record, std::string_view, const EntityClick&) {
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    row(layout, "DPS", fv(data::weapon_dps(record), 2));
    row(layout, "DPP", fv(data::weapon_dpp(record), 2));
    efficiency(layout, record);
    heading(layout, "Performance");
    row(layout, "Eff. Damage", fv(data::weapon_effective_damage(record), 2));
    row(layout, "Range", bare_dash(fmt_int(deep_get(record, "Properties", "Range")), "m"));
    row(layout, "Uses/Min", fmt_int(deep_get(record, "Properties", "UsesPerMinute")));
    cost_per_use(layout, record);
    heading(layout, "Economy");
    max_tt(layout, record);
    decay(layout, record);
    // An absent ammo name leaves the row out, whereas the calculated figures around it always get
    // a row.
    const std::string ammo = string_or_number_text(deep_get(record, "Ammo", "Name"));
    if (!ammo.empty()) row(layout, "Ammo", ammo);
    ammo_burn(layout, record);
    row(layout, "Uses", fmt_int(data::weapon_total_uses(record)));
    damage(layout, record);
    add_skill_section(layout, record);
    return finish(page, layout);
}

// Reuses the weapon calculations on the amplifier's own record. Compared with the weapon page it
// adds total damage and has no range, ammo name or skill section.
QWidget* build_amplifier_details(const Json& record, std::string_view, const EntityClick&) {
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    efficiency(layout, record);
    row(layout, "DPS", fv(data::weapon_dps(record), 2));
    row(layout, "DPP", fv(data::weapon_dpp(record), 2));
    heading(layout, "Performance");
    row(layout, "Total Damage", fv(data::weapon_total_damage(record), 1));
    row(layout, "Eff. Damage", fv(data::weapon_effective_damage(record), 2));
    heading(layout, "Economy");
    max_tt(layout, record);
    decay(layout, record);
    ammo_burn(layout, record);
    cost_per_use(layout, record);
    row(layout, "Uses", fmt_int(data::weapon_total_uses(record)));
    damage(layout, record);
    return finish(page, layout);
}

QWidget* build_armor_details(const Json& record, std::string_view, const EntityClick&) {
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    row(layout, "Total Defense", fv(data::armor_total_defense(record), 1));
    row(layout, "Absorption", with_unit(fv(data::armor_total_absorption(record), 0), " HP"));
    // Checked here because defense would otherwise add its heading above an empty set of bars.
    if (non_empty_map(deep_get(record, "Properties", "Defense"))) defense(layout, record);
    heading(layout, "Economy");
    max_tt(layout, record);
    min_tt(layout, record);
    row(layout, "Durability", fv(economy(record, "Durability"), 1));
    row(layout, "Weight", bare_dash(fmt_int(deep_get(record, "Properties", "Weight")), " kg"));
    // Set effects take precedence: the piece count further down is shown only when there are none
    // to list.
    const Json& set_effects = deep_get(record, "SetEffects");
    if (non_empty_list(set_effects)) {
        heading(layout, "Set Effects");
        for (const Json& effect : set_effects) {
            const Json& pieces = deep_get(effect, "MinSetPieces");
            const Json& name = deep_get(effect, "Name");
            // The label is a temporary string. It lives until the whole call has ended, so the
            // pointer from c_str() is valid while row uses it; storing that pointer in a variable
            // first would leave it dangling.
            row(layout,
                ("  " + (pieces.is_null() ? std::string("?") : data::plain_text(pieces)) + "-piece").c_str(),
                name.is_null() ? "Unknown" : string_or_number_text(name));
        }
    } else if (non_empty_list(deep_get(record, "Armors"))) {
        // Counts the entries of Armors, so a set listing seven parts shows "7". The row has no
        // heading of its own and falls under Economy.
        row(layout, "Pieces", std::to_string(deep_get(record, "Armors").size()));
    }
    return finish(page, layout);
}

// Serves both "medicaltools" and "medicalchips". Chips also get the ammo burn row and the
// Mindforce section; the rest is the same for both.
QWidget* build_medical_details(const Json& record, std::string_view page_type_id, const EntityClick&) {
    const bool chip = page_type_id == "medicalchips";
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    row(layout, "HPS", fv(data::medical_hps(record), 1));
    row(layout, "HPP", fv(data::medical_hpp(record), 1));
    heading(layout, "Healing");
    row(layout, "Max Heal", fv(deep_get(record, "Properties", "MaxHeal"), 1));
    row(layout, "Min Heal", fv(deep_get(record, "Properties", "MinHeal"), 1));
    row(layout, "Uses/Min", fmt_int(deep_get(record, "Properties", "UsesPerMinute")));
    // The time between uses comes from the weapon reload calculation, applied here to the medical
    // record.
    row(layout, "Interval", bare_dash(fv(data::weapon_reload(record), 2), "s"));
    heading(layout, "Economy");
    max_tt(layout, record);
    decay(layout, record);
    if (chip) ammo_burn(layout, record);
    cost_per_use(layout, record);
    row(layout, "Uses", fmt_int(data::weapon_total_uses(record)));
    add_skill_section(layout, record);
    if (chip) {
        const Json& level = deep_get(record, "Properties", "Mindforce", "Level");
        const Json& concentration = deep_get(record, "Properties", "Mindforce", "Concentration");
        const Json& cooldown = deep_get(record, "Properties", "Mindforce", "Cooldown");
        const Json& range = deep_get(record, "Properties", "Range");
        // The heading appears only if at least one of the four values is present. Each row then
        // tests its own value, because the units are added directly and would otherwise turn up
        // beside a missing one.
        if (!level.is_null() || !concentration.is_null() || !cooldown.is_null() || !range.is_null()) {
            heading(layout, "Mindforce");
            if (!level.is_null()) row(layout, "Level", fmt_int(level));
            if (!concentration.is_null()) row(layout, "Concentration", fmt_int(concentration) + "s");
            if (!range.is_null()) row(layout, "Range", fmt_int(range) + "m");
            if (!cooldown.is_null()) row(layout, "Cooldown", fmt_int(cooldown) + "s");
        }
    }
    add_effects_section(layout, record, {"EffectsOnEquip", "EffectsOnUse"});
    return finish(page, layout);
}

// Serves six page type ids in three layouts: finders lead with depth and range, excavators with
// efficiency, and the remaining tools with uses per minute and Max TT.
QWidget* build_tool_details(const Json& record, std::string_view page_type_id, const EntityClick&) {
    const bool finder = page_type_id == "finders";
    const bool excavator = page_type_id == "excavators";
    const Json& depth = deep_get(record, "Properties", "Depth");
    const Json& range = deep_get(record, "Properties", "Range");
    const Json& eff = deep_get(record, "Properties", "Efficiency");
    const Json& per_minute = deep_get(record, "Properties", "UsesPerMinute");
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    if (finder) {
        // Finders always show both rows, even without a value, because these are their key
        // figures. The layout for other tools leaves such rows out.
        row(layout, "Depth", with_unit(fmt_int(depth), "m"));
        row(layout, "Range", with_unit(fmt_int(range), "m"));
    } else if (excavator) {
        row(layout, "Efficiency", fmt_int(eff));
        row(layout, "Eff/PED", fv(data::excavator_eff_per_ped(record), 1));
    } else {
        row(layout, "Uses/Min", fmt_int(per_minute));
        max_tt(layout, record);
        if (!per_minute.is_null() || !depth.is_null() || !range.is_null() || !eff.is_null()) {
            heading(layout, "Performance");
            if (!depth.is_null()) row(layout, "Depth", fmt_int(depth) + "m");
            if (!range.is_null()) row(layout, "Range", fmt_int(range) + "m");
            if (!eff.is_null()) row(layout, "Efficiency", fmt_int(eff));
        }
    }
    heading(layout, "Economy");
    // The remaining tools already have Max TT under Key Stats, so adding it here without the test
    // would show it twice.
    if (finder || excavator) max_tt(layout, record);
    min_tt(layout, record);
    decay(layout, record);
    ammo_burn(layout, record);
    // Tested for null so that tools without a cost get no row; the shared cost_per_use would show
    // a dash instead.
    const Json cost = data::weapon_cost_per_use(record);
    if (!cost.is_null()) row(layout, "Cost/Use", fv(cost, 4) + " PEC");
    row(layout, "Uses", fmt_int(data::weapon_total_uses(record)));
    add_skill_section(layout, record);
    const Json& cooldown = deep_get(record, "Properties", "Mindforce", "Cooldown");
    const Json& group = deep_get(record, "Properties", "Mindforce", "CooldownGroup");
    // Either value is enough to open the section, and each row is then added only if its own value
    // is present.
    if (!cooldown.is_null() || !group.is_null()) {
        heading(layout, "Mindforce");
        if (!cooldown.is_null()) row(layout, "Cooldown", fmt_int(cooldown) + "s");
        if (!group.is_null()) row(layout, "CD Group", fmt_int(group));
    }
    add_effects_section(layout, record, {"EffectsOnEquip", "EffectsOnUse"});
    return finish(page, layout);
}

// The one builder here that uses the click handler: product, profession and material rows can lead
// to the entity they name.
QWidget* build_blueprint_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    row(layout, "Cost", bare_dash(fv(data::blueprint_cost(record), 2), " PED"));
    row(layout, "Level", fmt_int(deep_get(record, "Properties", "Level")));
    heading(layout, "General");
    const std::string type = string_or_number_text(deep_get(record, "Properties", "Type"));
    row(layout, "Type", type.empty() ? "-" : type);
    const std::string product = string_or_number_text(deep_get(record, "Product", "Name"));
    // The link carries the name and type that identify the target. The product's type comes from
    // the record, while the profession link below uses the fixed type "Profession".
    if (!product.empty())
        layout->addWidget(stat_row("Product", ui::qs(product), nullptr, false,
                                   Json{{"Name", product}, {"Type", deep_get(record, "Product", "Type")}},
                                   on_entity));
    const std::string profession = string_or_number_text(deep_get(record, "Profession", "Name"));
    if (!profession.empty())
        layout->addWidget(stat_row("Profession", ui::qs(profession), nullptr, false,
                                   Json{{"Name", profession}, {"Type", "Profession"}}, on_entity));
    const Json& near = deep_get(record, "Properties", "NearSuccessRate");
    if (!near.is_null()) row(layout, "Near Success", fmt_int(near) + "%");
    const Json& start = deep_get(record, "Properties", "Skill", "LearningIntervalStart");
    const Json& end = deep_get(record, "Properties", "Skill", "LearningIntervalEnd");
    if (!start.is_null() || !end.is_null()) {
        auto part = [](const Json& value) { return value.is_null() ? std::string("?") : fmt_int(value); };
        row(layout, "Skill Interval", part(start) + " \u2013 " + part(end));
    }
    const Json& materials = deep_get(record, "Materials");
    if (non_empty_list(materials)) {
        heading(layout, "Materials");
        // Caps the list at ten rows. A blueprint with 12 materials shows the first ten in record
        // order, and one with 4 shows all four.
        const size_t shown = std::min<size_t>(materials.size(), 10);
        for (size_t i = 0; i < shown; ++i) {
            const Json& material = materials[i];
            const std::string name = string_or_number_text(deep_get(material, "Item", "Name"));
            const Json& amount = deep_get(material, "Amount");
            // A missing amount is shown as "0", so the material still gets its row.
            const std::string value = amount.is_null() ? "0" : fmt_int(amount);
            // Stays null unless there is both a name to look up and a handler to call. Note that a
            // material's type sits one level deeper than a product's, under Item and then
            // Properties.
            Json link;
            if (!name.empty() && on_entity)
                link = Json{{"Name", name}, {"Type", deep_get(material, "Item", "Properties", "Type")}};
            layout->addWidget(stat_row(ui::qs(name.empty() ? "Unknown" : name), ui::qs(value), nullptr, false,
                                       link, on_entity));
        }
    }
    return finish(page, layout);
}

QWidget* build_vehicle_details(const Json& record, std::string_view, const EntityClick&) {
    auto [page, layout] = details_container();
    heading(layout, "Key Stats");
    row(layout, "Max Speed", bare_dash(fmt_int(deep_get(record, "Properties", "MaxSpeed")), " km/h"));
    row(layout, "Passengers", fmt_int(deep_get(record, "Properties", "PassengerCount")));
    row(layout, "Max SI", fmt_int(deep_get(record, "Properties", "MaxStructuralIntegrity")));
    heading(layout, "General");
    const std::string type = string_or_number_text(deep_get(record, "Properties", "Type"));
    row(layout, "Type", type.empty() ? "-" : type);
    row(layout, "Weight", bare_dash(fmt_int(deep_get(record, "Properties", "Weight")), " kg"));
    // Left out when null, unlike Weight above, which keeps its row and shows a dash.
    const Json& spawned = deep_get(record, "Properties", "SpawnedWeight");
    if (!spawned.is_null()) row(layout, "Spawned Wt.", fmt_int(spawned) + " kg");
    heading(layout, "Economy");
    max_tt(layout, record);
    min_tt(layout, record);
    // A map with entries is not enough, since all of them may be zero. The total must also be
    // above zero, or the section would show only empty bars.
    if (non_empty_map(deep_get(record, "Properties", "Defense")) &&
        above_zero(data::armor_total_defense(record)))
        defense(layout, record);
    return finish(page, layout);
}

QWidget* build_pet_details(const Json& record, std::string_view, const EntityClick&) {
    auto [page, layout] = details_container();
    heading(layout, "General");
    const std::string type = string_or_number_text(deep_get(record, "Properties", "Type"));
    row(layout, "Type", type.empty() ? "-" : type);
    const std::string rarity = string_or_number_text(deep_get(record, "Properties", "Rarity"));
    if (!rarity.empty()) row(layout, "Rarity", rarity);
    const std::string training = string_or_number_text(deep_get(record, "Properties", "Training"));
    if (!training.empty()) row(layout, "Training", training);
    // The null test has to come first, because the unit is added directly to the formatted value.
    if (!economy(record, "MaxTT").is_null()) row(layout, "Max TT", fv(economy(record, "MaxTT"), 2) + " PED");
    // A pointer, because a reference cannot be switched to another list later. Effects is
    // preferred, and EffectsOnEquip is used only when the first is missing or empty.
    const Json* effects = &deep_get(record, "Effects");
    if (!non_empty_list(*effects)) effects = &deep_get(record, "EffectsOnEquip");
    if (non_empty_list(*effects)) {
        heading(layout, "Effects");
        for (const Json& effect : *effects) {
            const Json& name = deep_get(effect, "Name");
            const Json& level = deep_get(effect, "UnlockLevel");
            // An unlock level of 5 shows as "Lvl 5"; without a level the value is empty and the
            // row shows just the name. The temporary behind c_str() lives until the call ends.
            row(layout, name.is_null() ? "Unknown" : string_or_number_text(name).c_str(),
                truthy(level) ? "Lvl " + fmt_int(level) : std::string());
        }
    }
    return finish(page, layout);
}

namespace {
// Ids must match the page type ids exactly. The array size is written out, so raise it when adding
// an entry; if it were larger than the list, the spare slots would hold an empty id and a null
// builder.
constexpr std::array<TypeBuilder, 20> TYPE_BUILDERS{{
    {"weapons", &build_weapon_details},
    {"weaponamplifiers", &build_amplifier_details},
    {"armorsets", &build_armor_details},
    {"mobs", &build_mob_details},
    {"medicaltools", &build_medical_details},
    {"medicalchips", &build_medical_details},
    {"finders", &build_tool_details},
    {"excavators", &build_tool_details},
    {"scanners", &build_tool_details},
    {"refiners", &build_tool_details},
    {"teleportationchips", &build_tool_details},
    {"misctools", &build_tool_details},
    {"blueprints", &build_blueprint_details},
    {"vehicles", &build_vehicle_details},
    {"pets", &build_pet_details},
    {"locations", &build_location_details},
    {"professions", &build_profession_details},
    {"skills", &build_skill_details},
    {"vendors", &build_vendor_details},
    {"missions", &build_mission_details},
}};
}  // namespace

// Returns null for an id without a builder of its own, which lets a caller tell such types apart.
// Use details_builder_for to get a builder in every case.
DetailsBuilder type_builder(std::string_view page_type_id) {
    for (const auto& entry : TYPE_BUILDERS)
        if (entry.page_type_id == page_type_id) return entry.builder;
    return nullptr;
}

// Never returns null, so the result can be called directly. A type in the table above takes
// precedence over any entry for the same id in the generic configs.
DetailsBuilder details_builder_for(std::string_view page_type_id) {
    DetailsBuilder builder = type_builder(page_type_id);
    return builder != nullptr ? builder : &build_generic_details;
}

}  // namespace vardant::overlay::item_card
