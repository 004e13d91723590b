/*
 * Builds the Details page for a page type id by walking a static table of headings and rows, where
 * each row holds a small function that turns the record into text. The lookup picks the table
 * entry, or a fallback when none matches; the builder then adds the sections, optional defence
 * bars, effects and, for clothing, the set the item belongs to. Row functions report a missing
 * value through their text, which the builder checks before it creates a widget. Both the table
 * and the fallback are function-local statics, so they are built on first use and references to
 * them stay valid while the program runs.
 */
#include "client/overlay/item_card/detail_generic_details.h"

#include <QLabel>
#include <QVBoxLayout>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/detail_item_details.h"
#include "client/ui/utf8_text.h"

namespace vardant::overlay::item_card {

using data::deep_get;
using data::fmt_int;
using data::fv;

namespace {

// A number row without unit; "" (left out) when the value is null.
std::string int_at(const Json& value) { return value.is_null() ? std::string() : fmt_int(value); }

// The unit is part of the returned text, so the row filter in build_generic_details, which drops
// only "" and "-", keeps this row for every record. The same goes for the other functions here
// that add their unit unconditionally.
std::string max_tt(const Json& r) { return fv(economy(r, "MaxTT"), 2) + " PED"; }
std::string min_tt(const Json& r) { return fv(economy(r, "MinTT"), 2) + " PED"; }
std::string weight(const Json& r) { return fmt_int(deep_get(r, "Properties", "Weight")) + " kg"; }
std::string type(const Json& r) { return string_or_number_text(deep_get(r, "Properties", "Type")); }
std::string efficiency(const Json& r) { return fv(economy(r, "Efficiency"), 1) + "%"; }
std::string decay_2(const Json& r) { return fv(economy(r, "Decay"), 2) + " PEC"; }
std::string uses(const Json& r) { return int_at(data::weapon_total_uses(r)); }
// The record's value is treated as a fraction and shown as a percentage: 0.25 is multiplied to 25
// and shown as "25%". When no number can be read from the value the result is "", which leaves the
// row out.
std::string absorption(const Json& r) {
    const Json& value = economy(r, "Absorption");
    const auto number = data::number_value(value);
    return number ? fv(Json(*number * 100.0), 0) + "%" : std::string();
}

// Entries nest as page type id, sections, effects keys and, last, the defence flag, which stays
// false when omitted. The lambdas must not capture anything, because GenericValue is a plain
// function pointer. Keep each id unique: the lookup stops at the first match, so a second entry
// would never be reached.
const std::vector<GenericEntry>& configs() {
    static const std::vector<GenericEntry> table{
        {"clothing",
         {{{"Properties",
            {{"Type", &type},
             {"Slot", [](const Json& r) { return string_or_number_text(deep_get(r, "Properties", "Slot")); }},
             {"Gender",
              [](const Json& r) { return string_or_number_text(deep_get(r, "Properties", "Gender")); }}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}, {"Weight", &weight}}}},
          {"EffectsOnEquip", "Effects"}}},
        {"materials",
         {{{"Properties", {{"Type", &type}, {"Weight", &weight}}},
           {"Economy", {{"Value", [](const Json& r) { return fv(economy(r, "MaxTT"), 2) + " PED"; }}}}},
          {}}},
        {"enhancers",
         {{{"Properties",
            {{"Type", &type},
             {"Tier",
              [](const Json& r) {
                  // The tier under Properties wins. If it is not truthy, the record's top-level
                  // Tier is used instead, and if that one is null the row is left out.
                  const Json& tier = deep_get(r, "Properties", "Tier");
                  return truthy(tier) ? fmt_int(tier) : int_at(deep_get(r, "Tier"));
              }},
             {"Tool", [](const Json& r) { return string_or_number_text(deep_get(r, "Properties", "Tool")); }},
             {"Socket", [](const Json& r) { return int_at(deep_get(r, "Properties", "Socket")); }}}},
           {"Economy",
            {{"Max TT", &max_tt},
             {"Value", [](const Json& r) { return fv(economy(r, "Value"), 2) + " PED"; }},
             {"Weight", &weight}}}},
          {}}},
        {"stimulants",
         {{{"Properties", {{"Type", &type}, {"Weight", &weight}}}, {"Economy", {{"Max TT", &max_tt}}}},
          {"EffectsOnConsume"}}},
        {"capsules",
         {{{"Properties",
            {{"Mob", [](const Json& r) { return string_or_number_text(deep_get(r, "Mob", "Name")); }},
             {"Mob Type", [](const Json& r) { return string_or_number_text(deep_get(r, "Mob", "Type")); }},
             {"Profession",
              [](const Json& r) { return string_or_number_text(deep_get(r, "Profession", "Name")); }}}},
           {"Economy", {{"Max TT", &max_tt}}}},
          {}}},
        {"furniture",
         {{{"Properties", {{"Type", &type}, {"Weight", &weight}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}}}},
          {}}},
        {"storagecontainers",
         {{{"Capacity",
            {{"Item Capacity",
              [](const Json& r) { return int_at(deep_get(r, "Properties", "ItemCapacity")); }},
             {"Weight Capacity",
              [](const Json& r) { return fv(deep_get(r, "Properties", "WeightCapacity"), 1) + " kg"; }}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}, {"Weight", &weight}}}},
          {}}},
        {"signs",
         {{{"Display",
            {{"Aspect Ratio",
              [](const Json& r) {
                  return string_or_number_text(deep_get(r, "Properties", "Display", "AspectRatio"));
              }},
             {"Item Points", [](const Json& r) { return int_at(deep_get(r, "Properties", "ItemPoints")); }}}},
           {"Economy",
            {{"Max TT", &max_tt},
             {"Cost", [](const Json& r) { return fv(economy(r, "Cost"), 2) + " PED"; }}}}},
          {}}},
        {"sightsscopes",
         {{{"Performance",
            {{"Zoom",
              [](const Json& r) {
                  // Tested before the "x" is added; otherwise the suffix would hide the missing
                  // value from the row filter.
                  const Json& zoom = deep_get(r, "Properties", "Zoom");
                  return truthy(zoom) ? fv(zoom, 1) + "x" : std::string();
              }},
             {"Efficiency", &efficiency}}},
           {"Economy", {{"Max TT", &max_tt}, {"Decay", &decay_2}, {"Uses", &uses}}}},
          {"EffectsOnEquip"}}},
        {"absorbers",
         {{{"Performance", {{"Efficiency", &efficiency}, {"Absorption", &absorption}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}}}},
          {"EffectsOnEquip"}}},
        {"finderamplifiers",
         {{{"Performance",
            {{"Efficiency",
              [](const Json& r) {
                  // Read from Properties and shown without a percent sign, unlike the shared
                  // efficiency function, which reads the economy value and adds one.
                  const Json& value = deep_get(r, "Properties", "Efficiency");
                  return value.is_null() ? std::string() : fv(value, 1);
              }},
             {"Decay", [](const Json& r) { return fv(economy(r, "Decay"), 4) + " PEC"; }}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}, {"Uses", &uses}}}},
          {"EffectsOnEquip"}}},
        {"armorplatings",
         {{{"Key Stats",
            {{"Total Defense",
              [](const Json& r) {
                  // The total is calculated and returned as a new value, not read from a field of
                  // the record; a null total leaves the row out.
                  const Json total = data::armor_total_defense(r);
                  return total.is_null() ? std::string() : fv(total, 1);
              }},
             {"Durability", [](const Json& r) { return int_at(economy(r, "Durability")); }}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}}}},
          {"EffectsOnEquip"},
          true}},
        {"mindforceimplants",
         {{{"Properties",
            {{"Max Prof. Level",
              [](const Json& r) { return int_at(deep_get(r, "Properties", "MaxProfessionLevel")); }},
             {"Weight", &weight}}},
           {"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}, {"Absorption", &absorption}}}},
          {"EffectsOnEquip"}}},
    };
    return table;
}

}  // namespace

const std::vector<GenericEntry>& GENERIC_CONFIGS() { return configs(); }

// Used for page type ids the table does not list. It asks for both equip and use effects, since
// nothing is known about the type.
const GenericConfig& GENERIC_DEFAULT() {
    static const GenericConfig fallback{
        {{"Economy", {{"Max TT", &max_tt}, {"Min TT", &min_tt}, {"Decay", &decay_2}, {"Weight", &weight}}}},
        {"EffectsOnEquip", "EffectsOnUse"}};
    return fallback;
}

// A linear search with an exact, case-sensitive match. It always returns a usable config, so
// callers need no null check, and they may keep the reference.
const GenericConfig& generic_config(std::string_view page_type_id) {
    for (const auto& entry : configs())
        if (entry.page_type_id == page_type_id) return entry.config;
    return GENERIC_DEFAULT();
}

// The click handler is unnamed because no row built here links to another entity; the parameter
// keeps the signature equal to that of the other builders.
QWidget* build_generic_details(const Json& record, std::string_view page_type_id, const EntityClick&) {
    const GenericConfig& config = generic_config(page_type_id);
    auto [page, layout] = details_container();
    for (const auto& section : config.sections) {
        // Added before the rows are evaluated, so the heading stays even when every row below it
        // is left out.
        layout->addWidget(section_label(section.heading));
        for (const auto& row : section.rows) {
            const std::string value = row.value(record);
            if (value.empty() || value == "-") continue;
            layout->addWidget(stat_row(row.label, ui::qs(value)));
        }
    }
    const Json& defense = deep_get(record, "Properties", "Defense");
    // Needs both the config's flag, which only "armorplatings" sets, and a non-empty Defense
    // object; without values there would be a heading with no bars.
    if (config.defense_grid && defense.is_object() && !defense.empty()) {
        layout->addWidget(section_label("Defense"));
        layout->addWidget(overlay_damage_bars(defense, {}, false, true));
    }
    add_effects_section(layout, record, config.effects_keys);
    const Json& set = deep_get(record, "Set");
    // Only clothing shows its set here; a Set in another type's record is ignored.
    if (page_type_id == "clothing" && truthy(set)) {
        layout->addWidget(section_label("Set"));
        const std::string name = string_or_number_text(deep_get(set, "Name"));
        if (!name.empty()) layout->addWidget(stat_row("Set", ui::qs(name)));
        const Json& effects = deep_get(set, "EffectsOnSetEquip");
        if (effects.is_array()) {
            for (const Json& effect : effects) {
                // Gives one indented row per set effect: with MinSetPieces 3 the label reads "
                // 3-piece" and the value is the effect's name. A missing count shows as "?" and a
                // missing name as "Unknown", so an incomplete effect still gets its row.
                const Json& pieces = deep_get(effect, "MinSetPieces");
                const Json& effect_name = deep_get(effect, "Name");
                layout->addWidget(
                    stat_row(ui::qs("  " + (pieces.is_null() ? std::string("?") : data::plain_text(pieces)) +
                                    "-piece"),
                             ui::qs(effect_name.is_null() ? std::string("Unknown")
                                                          : string_or_number_text(effect_name))));
            }
        }
    }
    // The stretch takes up the spare height, which keeps the rows together at the top of the page.
    layout->addStretch(1);
    return page;
}

}  // namespace vardant::overlay::item_card
