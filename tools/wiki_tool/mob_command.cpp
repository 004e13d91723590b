/*
 * Answers one question about one mob by finding its record in the list and printing what the
 * shared data functions make of it. Results go to `out` and complaints to `err`, both supplied by
 * the caller, and the return value serves as the exit code. The mob is looked up before the
 * question is checked, so when both are wrong only the missing mob is reported.
 */
#include "tools/wiki_tool/mob_command.h"

#include <ostream>

#include "client/data/wiki_formats.h"
#include "client/data/wiki_mobs.h"
#include "client/data/wiki_record.h"

namespace vardant::tools {

namespace {

// Prints one line per damage group, such as "Primary (label)". An empty `attack` covers all three
// attacks, and an attack for which no groups come back prints nothing.
void print_groups(const Json& mob, const std::string& attack, std::ostream& out) {
    const Json& maturities = data::deep_get(mob, "Maturities");
    // The label depends on how many maturities the mob has in total, not just on those in the
    // group.
    const size_t total = maturities.is_array() ? maturities.size() : 0;
    for (const char* name : {"Primary", "Secondary", "Tertiary"}) {
        if (!attack.empty() && attack != name) continue;
        const auto groups = data::get_damage_groups(maturities, name);
        if (!groups) continue;
        for (const auto& group : *groups) {
            const std::string label = data::format_maturity_label(group.maturities, total);
            out << name << (label.empty() ? "" : " (" + label + ")") << "\n";
        }
    }
}

void print_stats(const Json& mob, std::ostream& out) {
    const data::MaturityStats stats = data::maturity_stats(mob);
    // A missing value prints "-", so the output has the same three lines for each mob.
    const auto range = [&out](const char* label, const std::optional<data::ValueRange>& value) {
        out << label << "\t"
            << (value ? data::fmt_int(value->lowest) + " - " + data::fmt_int(value->highest)
                      : std::string("-"))
            << "\n";
    };
    range("Level", stats.level);
    range("HP", stats.health);
    out << "Lowest HP/Lvl\t" << (stats.hp_per_level ? data::fv(*stats.hp_per_level, 2) : std::string("-"))
        << "\n";
}

}  // namespace

int print_mob_results(const std::string& question, const Json& mobs, const std::string& name,
                      const std::string& attack, std::ostream& out, std::ostream& err) {
    const Json* mob = nullptr;
    for (const Json& record : mobs) {
        // The search runs to the end, so of several mobs with this name the last is used.
        if (data::get_item_name(record) == name) mob = &record;
    }
    if (!mob) {
        err << "no mob named " << name << "\n";
        return 2;
    }
    const Json& spawns = data::deep_get(*mob, "Spawns");
    if (question == "groups") {
        print_groups(*mob, attack, out);
    } else if (question == "stats") {
        print_stats(*mob, out);
    } else if (question == "spawns" || question == "waypoint") {
        // A mob without a list of spawns prints nothing and still counts as done, returning 0.
        for (const Json& spawn : spawns.is_array() ? spawns : Json::array()) {
            if (question == "waypoint") {
                out << data::build_waypoint(spawn, name) << "\n";
                continue;
            }
            // The columns are the spawn's id, the maturities of this mob in it and the difficulty
            // text, with "N/A" where no difficulty can be told.
            const auto difficulty = data::spawn_difficulty(spawn);
            out << data::plain_text(data::deep_get(spawn, "Id")) << "\t"
                << data::spawn_maturities_for_mob(spawn, name) << "\t"
                << (difficulty ? difficulty->second : std::string("N/A")) << "\n";
        }
    } else {
        err << "mob answers groups, stats, spawns or waypoint\n";
        return 2;
    }
    return 0;
}

}  // namespace vardant::tools
