/*
 * Builds the detail pages for mobs, locations, professions, skills, vendors and missions out of
 * their JSON records. Each builder opens a page with details_container, appends headings and rows
 * in the order they appear on screen, and returns the page through finish. Optional fields are
 * tested first, so a missing value usually drops its row, and some rows show a dash, a question
 * mark or N/A instead. Rows that lead to another entity carry a small Name and Type reference
 * together with the on_entity callback. The builders keep no state between calls.
 */
#include "client/overlay/item_card/detail_entity_details.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "client/data/wiki_formats.h"
#include "client/data/wiki_mobs.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/detail_item_details.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/ui/outside_text.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/mob_areas.h"

namespace vardant::overlay::item_card {

using data::deep_get;
using data::fmt_int;
using data::fv;

namespace {

void row(QVBoxLayout* layout, const std::string& label, const std::string& value, bool highlight = false) {
    layout->addWidget(stat_row(ui::qs(label), ui::qs(value), nullptr, highlight));
}
// The name serves both as the visible value and as the Name of the reference, so it must be the
// entity's plain name with no decoration. Callers check that it is not empty first.
void link_row(QVBoxLayout* layout, const std::string& label, const std::string& name, const char* type,
              const EntityClick& on_entity) {
    layout->addWidget(stat_row(ui::qs(label), ui::qs(name), nullptr, false,
                               Json{{"Name", name}, {"Type", type}}, on_entity));
}
std::string or_dash(const std::string& text) { return text.empty() ? "-" : text; }
// An entry whose Weight gives no number counts as 0, which lets by_weight order incomplete lists
// without a special case.
double weight_of(const Json& entry) { return data::number_value(deep_get(entry, "Weight")).value_or(0.0); }
// The value is rounded to one decimal by the formatter, and a Weight that is not truthy becomes a
// dash instead of a percentage.
std::string weight_text(const Json& entry) {
    const Json& weight = deep_get(entry, "Weight");
    return truthy(weight) ? fv(weight, 1) + "%" : "-";
}

}  // namespace

// Returns the entries heaviest first as pointers into the list, so the list must outlive the
// result and stay unmodified while it is used. Anything but an array gives an empty result.
std::vector<const Json*> by_weight(const Json& list) {
    std::vector<const Json*> entries;
    if (list.is_array())
        for (const Json& entry : list) entries.push_back(&entry);
    // A stable sort keeps entries of equal weight in record order: weights 5, 20, 5 come out as
    // 20, the first 5, the second 5.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Json* a, const Json* b) { return weight_of(*a) > weight_of(*b); });
    return entries;
}

// Lays out key stats, general facts, damage spreads and linked professions. The stats are worked
// out over the mob's maturities, so most of the numbers are ranges and not single values.
QWidget* build_mob_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    const std::string type = or_dash(string_or_number_text(deep_get(record, "Type")));
    // Asteroids skip the attack figures, the damage section and the skills section; the key stats
    // and the other general rows still appear for them.
    const bool asteroid = type == "Asteroid";
    const data::MaturityStats stats = data::maturity_stats(record);
    heading(layout, "Key Stats");
    // The pointer-like test comes first because the value is optional; an average of exactly 0 is
    // treated like a missing one and shows N/A.
    row(layout, "Avg HP/Lvl",
        stats.hp_per_level && *stats.hp_per_level != 0 ? fv(Json(*stats.hp_per_level), 2) : "N/A");
    // A missing range adds no row. Equal ends collapse to the singular label: 5 to 5 gives "Level"
    // with 5, while 5 to 12 gives "Level Range" with 5 - 12.
    auto range_row = [&](const std::optional<data::ValueRange>& range, const char* single,
                         const char* plural) {
        if (!range) return;
        if (range->lowest == range->highest)
            row(layout, single, fmt_int(range->lowest));
        else
            row(layout, plural, fmt_int(range->lowest) + " - " + fmt_int(range->highest));
    };
    range_row(stats.level, "Level", "Level Range");
    range_row(stats.health, "HP", "HP Range");
    heading(layout, "General");
    const std::string species = string_or_number_text(deep_get(record, "Species", "Name"));
    if (!species.empty()) row(layout, "Species", species);
    const std::string planet = string_or_number_text(deep_get(record, "Planet", "Name"));
    if (!planet.empty()) row(layout, "Planet", planet);
    row(layout, "Type", type);
    if (!asteroid) {
        // These three rows test for null and not for truthiness, so a recorded 0 is still shown.
        const Json& apm = deep_get(record, "Properties", "AttacksPerMinute");
        if (!apm.is_null()) row(layout, "APM", fv(apm, 1));
        const Json& attack = deep_get(record, "Properties", "AttackRange");
        if (!attack.is_null()) row(layout, "Attack Range", fv(attack, 1) + "m");
        const Json& aggro = deep_get(record, "Properties", "AggressionRange");
        if (!aggro.is_null()) row(layout, "Aggro Range", fv(aggro, 1) + "m");
    }
    // The flag may arrive as a boolean or as a number, so both true and 1 highlight the row.
    const Json& sweat = deep_get(record, "Properties", "IsSweatable");
    row(layout, "Sweatable", data::fmt_bool(sweat),
        (sweat.is_boolean() && sweat.get<bool>()) || data::number_value(sweat) == 1.0);
    const Json& maturities = deep_get(record, "Maturities");
    if (!asteroid && non_empty_list(maturities)) {
        // The heading waits for the first attack that has damage groups, so a mob with none gets
        // no empty Damage section, and later attacks don't repeat it.
        bool headed = false;
        for (const char* attack : {"Primary", "Secondary", "Tertiary"}) {
            const auto groups = data::get_damage_groups(maturities, attack);
            if (!groups) continue;
            if (!headed) heading(layout, "Damage");
            headed = true;
            for (const auto& group : *groups) {
                // The total number of maturities is passed along so the label can be judged
                // against the whole list. When it comes back empty, the caption is the bare attack
                // name; otherwise the label follows it in parentheses.
                const std::string label = data::format_maturity_label(group.maturities, maturities.size());
                const std::string caption = label.empty() ? attack : std::string(attack) + " (" + label + ")";
                layout->addWidget(overlay_damage_bars(group.spread, ui::qs(caption), true, false));
            }
        }
    }
    if (!asteroid) {
        const std::string defense = string_or_number_text(deep_get(record, "DefensiveProfession", "Name"));
        const std::string scanning =
            string_or_number_text(deep_get(record, "Species", "Properties", "ScanningProfession"));
        const std::string looting =
            string_or_number_text(deep_get(record, "Species", "Properties", "LootingProfession"));
        // One filled profession is enough for the heading; the empty ones are then skipped one by
        // one below.
        if (!defense.empty() || !scanning.empty() || !looting.empty()) {
            heading(layout, "Skills");
            if (!defense.empty()) link_row(layout, "Defense", defense, "Profession", on_entity);
            if (!scanning.empty()) link_row(layout, "Scanning", scanning, "Profession", on_entity);
            if (!looting.empty()) link_row(layout, "Looting", looting, "Profession", on_entity);
        }
    }
    return finish(page, layout);
}

// Shows the rows common to all locations, then a few that depend on Properties.Type, then
// facilities and, for mob areas, the mobs. A type without a branch of its own simply gets the
// common rows.
QWidget* build_location_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    const std::string planet = string_or_number_text(deep_get(record, "Planet", "Name"));
    const std::string loc_type = string_or_number_text(deep_get(record, "Properties", "Type"));
    heading(layout, "General");
    row(layout, "Type", or_dash(loc_type));
    if (!planet.empty()) row(layout, "Planet", planet);
    add_coordinate_rows(layout, planet, deep_get(record, "Properties", "Coordinates"),
                        string_or_number_text(deep_get(record, "Name")), deep_get(record, "Id"));
    const std::string parent = string_or_number_text(deep_get(record, "ParentLocation", "Name"));
    if (!parent.empty()) link_row(layout, "Parent", parent, "Location", on_entity);
    if (loc_type == "Teleporter") {
        const std::string destination =
            string_or_number_text(deep_get(record, "Properties", "Destination", "Name"));
        if (!destination.empty()) link_row(layout, "Destination", destination, "Location", on_entity);
        const Json& fee = deep_get(record, "Properties", "Fee");
        if (!fee.is_null()) row(layout, "Fee", fv(fee, 2) + " PED");
    } else if (loc_type == "Estate") {
        const std::string estate = string_or_number_text(deep_get(record, "Properties", "EstateType"));
        if (!estate.empty()) row(layout, "Estate Type", estate);
        const std::string owner = string_or_number_text(deep_get(record, "Owner", "Name"));
        if (!owner.empty()) row(layout, "Owner", owner);
    } else if (loc_type == "WaveEvent") {
        const Json& waves = deep_get(record, "Waves");
        if (non_empty_list(waves)) row(layout, "Waves", std::to_string(waves.size()));
    } else if (loc_type == "Area") {
        const std::string area = string_or_number_text(deep_get(record, "Properties", "AreaType"));
        if (!area.empty()) row(layout, "Area Type", area);
    }
    const Json& facilities = deep_get(record, "Facilities");
    if (non_empty_list(facilities)) {
        heading(layout, "Facilities");
        // Shows at most the first eight in record order, with nothing to mark the rest: a list of
        // 11 gives eight rows. An entry without a name falls back to its type, then to a question
        // mark.
        for (size_t i = 0; i < std::min<size_t>(facilities.size(), 8); ++i) {
            std::string name = string_or_number_text(deep_get(facilities[i], "Name"));
            if (name.empty()) name = string_or_number_text(deep_get(facilities[i], "Type"));
            row(layout, name.empty() ? "?" : name, "");
        }
    }
    const Json& maturities = deep_get(record, "Maturities");
    // This choice decides whether the section appears at all; the rows themselves come from
    // format_mob_area_maturities, which reads the whole record. Spawns are consulted when
    // Maturities is not a non-empty list.
    const Json& mobs = non_empty_list(maturities) ? maturities : deep_get(record, "Spawns");
    if (string_or_number_text(deep_get(record, "Properties", "AreaType")) == "MobArea" &&
        non_empty_list(mobs)) {
        // Label and badge share one widget so that they sit on one line. The zero margins keep it
        // flush with its surroundings, and the trailing stretch holds both to the left.
        auto* head = new QWidget();
        auto* head_layout = new QHBoxLayout(head);
        head_layout->setContentsMargins(0, 0, 0, 0);
        head_layout->setSpacing(6);
        head_layout->addWidget(section_label("Mobs"));
        if (const auto difficulty = ui::mob_area_difficulty(record)) {
            head_layout->addWidget(difficulty_badge(difficulty->band, difficulty->label));
        }
        head_layout->addStretch(1);
        layout->addWidget(head);
        for (const auto& mob : ui::format_mob_area_maturities(record))
            layout->addWidget(stat_row(ui::qs(mob.mob), ui::qs(mob.display), nullptr, false,
                                       Json{{"Name", mob.mob}, {"Type", "Mob"}}, on_entity));
    }
    return finish(page, layout);
}

// Lists the profession's skills by weight, with hidden ones counted separately in the summary and
// marked in the list.
QWidget* build_profession_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    const Json& skills = deep_get(record, "Skills");
    auto hidden = [](const Json& entry) {
        return truthy(deep_get(entry, "Skill", "Properties", "IsHidden"));
    };
    heading(layout, "General");
    const std::string category = string_or_number_text(deep_get(record, "Properties", "Category"));
    if (!category.empty()) row(layout, "Category", category);
    size_t hidden_count = 0;
    const size_t total = skills.is_array() ? skills.size() : 0;
    if (skills.is_array())
        for (const Json& entry : skills) hidden_count += hidden(entry) ? 1 : 0;
    // With 12 skills of which 3 are hidden this reads "9 + 3 hidden"; with none hidden it is just
    // "12". A record without a skill array shows 0.
    row(layout, "Skills",
        hidden_count > 0
            ? std::to_string(total - hidden_count) + " + " + std::to_string(hidden_count) + " hidden"
            : std::to_string(total));
    if (total > 0) {
        data::NumberSum sum;
        for (const Json& entry : skills) sum.add(deep_get(entry, "Weight"));
        // The total is left out unless it is positive, so a list without weights doesn't show a
        // meaningless 0.
        if (sum.as_double() > 0) row(layout, "Total Weight", fv(Json(sum.as_double()), 1));
        heading(layout, "Skills");
        for (const Json* entry : by_weight(skills)) {
            std::string name = string_or_number_text(deep_get(*entry, "Skill", "Name"));
            if (name.empty()) name = string_or_number_text(deep_get(*entry, "Name"));
            if (name.empty()) name = "?";
            // The hidden marker goes into the visible label alone; the reference below keeps the
            // plain name, since a click has to identify the skill by it.
            const std::string label = hidden(*entry) ? name + "  \u2022 hidden" : name;
            layout->addWidget(stat_row(ui::qs(label), ui::qs(weight_text(*entry)), nullptr, false,
                                       Json{{"Name", name}, {"Type", "Skill"}}, on_entity));
        }
    }
    return finish(page, layout);
}

QWidget* build_skill_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    heading(layout, "General");
    const std::string category = string_or_number_text(deep_get(record, "Properties", "Category"));
    if (!category.empty()) row(layout, "Category", category);
    row(layout, "Visibility", truthy(deep_get(record, "Properties", "IsHidden")) ? "Hidden" : "Visible");
    row(layout, "Extractable", truthy(deep_get(record, "Properties", "IsExtractable")) ? "Yes" : "No");
    const Json& hp = deep_get(record, "Properties", "HealthPointsPerLevel");
    // A missing, non-numeric or zero value drops the whole section, heading included.
    if (data::number_value(hp).value_or(0) > 0) {
        heading(layout, "Health");
        row(layout, "HP/Point", fv(hp, 4));
    }
    const Json& professions = deep_get(record, "Professions");
    if (non_empty_list(professions)) {
        heading(layout, "Professions");
        // Sorting before the cut makes the eight rows the heaviest professions and not the first
        // eight in the record.
        const auto ordered = by_weight(professions);
        for (size_t i = 0; i < std::min<size_t>(ordered.size(), 8); ++i) {
            std::string name = string_or_number_text(deep_get(*ordered[i], "Profession", "Name"));
            if (name.empty()) name = string_or_number_text(deep_get(*ordered[i], "Name"));
            if (name.empty()) name = "?";
            layout->addWidget(stat_row(ui::qs(name), ui::qs(weight_text(*ordered[i])), nullptr, false,
                                       Json{{"Name", name}, {"Type", "Profession"}}, on_entity));
        }
    }
    return finish(page, layout);
}

QWidget* build_vendor_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    const std::string planet = string_or_number_text(deep_get(record, "Planet", "Name"));
    const Json& offers = deep_get(record, "Offers");
    heading(layout, "General");
    if (!planet.empty()) row(layout, "Planet", planet);
    const std::string location = string_or_number_text(deep_get(record, "Location", "Name"));
    if (!location.empty()) link_row(layout, "Location", location, "Location", on_entity);
    // Counts the offers flagged as limited; these are also part of the Offers total, so 10 offers
    // with 3 limited give rows of 10 and 3. The total is shown even when it is 0, the limited
    // count is not.
    size_t limited = 0;
    if (offers.is_array())
        for (const Json& offer : offers) limited += truthy(deep_get(offer, "IsLimited")) ? 1 : 0;
    row(layout, "Offers", std::to_string(offers.is_array() ? offers.size() : 0));
    if (limited > 0) row(layout, "Limited", std::to_string(limited));
    add_coordinate_rows(layout, planet, deep_get(record, "Properties", "Coordinates"),
                        string_or_number_text(deep_get(record, "Name")), deep_get(record, "Id"));
    return finish(page, layout);
}

QWidget* build_mission_details(const Json& record, std::string_view, const EntityClick& on_entity) {
    auto [page, layout] = details_container();
    const std::string planet = string_or_number_text(deep_get(record, "Planet", "Name"));
    heading(layout, "General");
    row(layout, "Type", or_dash(string_or_number_text(deep_get(record, "Properties", "Type"))));
    if (!planet.empty()) row(layout, "Planet", planet);
    const std::string area = string_or_number_text(deep_get(record, "Area", "Name"));
    if (!area.empty()) link_row(layout, "Area", area, "Area", on_entity);
    const Json& steps = deep_get(record, "Steps");
    // Objectives stand in when Steps is not a non-empty list, and the count appears under the same
    // label either way.
    const Json& counted = non_empty_list(steps) ? steps : deep_get(record, "Objectives");
    if (non_empty_list(counted)) row(layout, "Steps", std::to_string(counted.size()));
    const std::string chain = string_or_number_text(deep_get(record, "MissionChain", "Name"));
    if (!chain.empty()) link_row(layout, "Chain", chain, "MissionChain", on_entity);
    const Json& start = deep_get(record, "StartLocation");
    // A pointer is used because the source may change: a reference can't be rebound, and assigning
    // to it would mean copying over the record. Coordinates directly on the start location take
    // precedence over those under its Properties.
    const Json* coordinates = &deep_get(start, "Coordinates");
    if (coordinates->is_null()) coordinates = &deep_get(start, "Properties", "Coordinates");
    // Both values are required, so a start location with just one of them gets no section, and its
    // name is not shown either.
    if (!deep_get(*coordinates, "Longitude").is_null() && !deep_get(*coordinates, "Latitude").is_null()) {
        heading(layout, "Start Location");
        const std::string start_name = string_or_number_text(deep_get(start, "Name"));
        if (!start_name.empty()) link_row(layout, "Location", start_name, "Location", on_entity);
        const Json& id = deep_get(start, "Id");
        // An unnamed start location borrows the mission's own name for the coordinate rows, and an
        // id that is not truthy is passed as null. The planet is the mission's, since none is read
        // from the start location.
        add_coordinate_rows(layout, planet, *coordinates,
                            start_name.empty() ? string_or_number_text(deep_get(record, "Name")) : start_name,
                            truthy(id) ? id : Json());
    }
    return finish(page, layout);
}

}  // namespace vardant::overlay::item_card
