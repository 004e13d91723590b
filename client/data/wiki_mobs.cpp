/*
 * Turns mob and spawn records into the ranges, groups, labels and commands a view shows. Fields
 * are read through deep_get, which yields a shared null for a gap, so the code tests the type of
 * what it got and falls back. Spawn texts follow a fixed path: entries are picked by owner,
 * reduced to MaturityEntry, sorted, then folded into runs, and the folding relies on that sort.
 * Damage groups depend on order in the same way, since only neighbours merge. Nothing is kept
 * between calls, and style lookups return pointers into constant tables.
 */
#include "client/data/wiki_mobs.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "client/core/unicode_text.h"
#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

namespace {

// A boss flag as the spawn lists give it: true, or a number other than 0.
bool is_true(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    return false;
}

// Returns one of the given references or the shared null, so the choices must outlive the use of
// the result. A lone 0 or "" is falsy too and comes back as null.
const Json& first_set(std::initializer_list<const Json*> choices) {
    for (const Json* choice : choices) {
        if (!is_falsy(*choice)) return *choice;
    }
    return null_json();
}

const Json& spawn_maturity_properties(const Json& entry) { return deep_get(entry, "Maturity", "Properties"); }

// Compares as doubles but stores the Json itself, so an integer level stays an integer. Levels 12,
// 5, 20 give 12-12, then 5-12, then 5-20; anything but a number leaves the range as it was.
void widen(std::optional<ValueRange>& range, const Json& value) {
    if (!value.is_number()) return;
    if (!range) {
        range = ValueRange{value, value};
        return;
    }
    if (value.get<double>() < range->lowest.get<double>()) range->lowest = value;
    if (value.get<double>() > range->highest.get<double>()) range->highest = value;
}

}  // namespace

const DensityStyle* density_style(const Json& density) {
    const auto number = number_value(density);
    if (!number) return nullptr;
    for (const auto& style : DENSITY_STYLES) {
        // The comparison is between doubles, so a recorded 2.0 finds density 2 while 2.5 finds
        // nothing.
        if (*number == style.density) return &style;
    }
    return nullptr;
}

const FrequencyStyle* frequency_style(std::string_view frequency) {
    for (const auto& style : FREQUENCY_STYLES) {
        if (style.frequency == frequency) return &style;
    }
    return nullptr;
}

int frequency_rank(std::string_view frequency) {
    const FrequencyStyle* style = frequency_style(frequency);
    // The fallback of 99 lies above the listed ranks 0 to 8, so unlisted text comes last in an
    // ascending sort.
    return style ? style->rank : UNLISTED_FREQUENCY_RANK;
}

MaturityStats maturity_stats(const Json& mob) {
    MaturityStats stats;
    for (const Json& maturity : list_or_empty(deep_get(mob, "Maturities"))) {
        const Json& level = deep_get(maturity, "Properties", "Level");
        const Json& health = deep_get(maturity, "Properties", "Health");
        // The ranges widen before the check below, so a maturity with a level but no health still
        // counts for the level range.
        widen(stats.level, level);
        widen(stats.health, health);
        const auto lvl = number_value(level);
        const auto hp = number_value(health);
        // The level must be above 0 before it divides. With 100 health at level 10 and 240 at
        // level 20 the ratios are 10 and 12, and 10 is kept.
        if (!lvl || !hp || *hp == 0.0 || !(*lvl > 0.0)) continue;
        const double ratio = *hp / *lvl;
        if (!stats.hp_per_level || ratio < *stats.hp_per_level) stats.hp_per_level = ratio;
    }
    return stats;
}

std::optional<std::vector<DamageGroup>> get_damage_groups(const Json& maturities,
                                                          std::string_view attack_name) {
    // Sorting pointers leaves the caller's list in its own order and copies no records.
    std::vector<const Json*> ordered;
    for (const Json& maturity : list_or_empty(maturities)) ordered.push_back(&maturity);
    // Pairs compare the flag first and false sorts before true, so bosses come last. A missing
    // health or level makes the product 0 and puts that maturity at the front of its half.
    const auto sort_key = [](const Json* maturity) {
        const bool boss = deep_get(*maturity, "Properties", "Boss") == true;
        const double health = number_value(deep_get(*maturity, "Properties", "Health")).value_or(0.0);
        const double level = number_value(deep_get(*maturity, "Properties", "Level")).value_or(0.0);
        return std::make_pair(boss, health * level);
    };
    // Equal keys keep the record's order, which decides whose spread a group shows.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Json* a, const Json* b) { return sort_key(a) < sort_key(b); });

    std::vector<DamageGroup> groups;
    // Only the newest group is compared, so spreads that run X, Y, X make three groups rather than
    // two.
    std::vector<double> last_key;
    for (const Json* maturity : ordered) {
        const Json& name_value = deep_get(*maturity, "Name");
        const std::string name = name_value.is_string() ? name_value.get<std::string>() : "Unknown";
        for (const Json& attack : list_or_empty(deep_get(*maturity, "Attacks"))) {
            const Json& damage = deep_get(attack, "Damage");
            if (deep_get(attack, "Name") != attack_name || !damage.is_object() || damage.empty()) continue;
            Json spread = Json::object();
            std::vector<double> key;
            for (std::string_view type : DAMAGE_TYPES) {
                const Json& value = deep_get(damage, type);
                // The spread keeps the recorded numbers while the key holds rounded ones: 9.6 and
                // 10.4 both become 10 and share a group that shows the first value. Non-numbers
                // count 0 in both.
                spread[std::string(type)] = value.is_number() ? value : Json(0);
                key.push_back(std::nearbyint(number_value(value).value_or(0.0)));
            }
            if (!groups.empty() && key == last_key) {
                groups.back().maturities.push_back(name);
            } else {
                groups.push_back({std::move(spread), {name}});
                last_key = std::move(key);
            }
        }
    }
    if (groups.empty()) return std::nullopt;
    return groups;
}

std::string format_maturity_label(const std::vector<std::string>& names, size_t total_count) {
    // Counts are compared, not names, so total_count must count the same maturities the groups
    // were built from. Tested first, it makes 1 name of 1 give "" while 1 of 3 gives the name.
    if (names.size() == total_count) return {};
    if (names.empty()) return {};
    if (names.size() <= 2) {
        std::string text = names.front();
        if (names.size() == 2) text += ", " + names.back();
        return text;
    }
    // The names between the two ends are dropped, so this reads correctly only for names in the
    // order get_damage_groups leaves them.
    return names.front() + " \u2013 " + names.back();
}

std::vector<std::string> parse_mob_area_name(std::string_view name) {
    std::vector<std::string> mobs;
    size_t start = 0;
    while (start <= name.size()) {
        size_t comma = name.find(',', start);
        // Without a further comma the piece reaches the end of the text, and the next start of
        // size + 1 ends the loop. For "A, B" start goes 0, 2, 5 against a size of 4.
        if (comma == std::string_view::npos) comma = name.size();
        const std::string_view piece = strip_white_space(name.substr(start, comma - start));
        if (!piece.empty()) {
            // The dash needs a space on both sides, so a hyphen inside a mob's own name does not
            // cut it.
            const size_t dash = piece.find(" - ");
            mobs.emplace_back(dash == std::string_view::npos ? piece
                                                             : strip_white_space(piece.substr(0, dash)));
        }
        start = comma + 1;
    }
    return mobs;
}

std::string format_maturity_range(const std::vector<MaturityEntry>& sorted_mats) {
    if (sorted_mats.empty()) return {};
    if (sorted_mats.size() == 1) return sorted_mats.front().name;
    std::string text;
    const auto add = [&text](const std::string& piece) { text += (text.empty() ? "" : ", ") + piece; };
    size_t run_start = 0;
    // Runs one step past the end so that the last run is written as well; the bounds test below
    // must come first for that step.
    for (size_t i = 1; i <= sorted_mats.size(); ++i) {
        if (i < sorted_mats.size() && sorted_mats[i].boss == sorted_mats[run_start].boss) continue;
        if (i - run_start >= 3) {
            add(sorted_mats[run_start].name + "-" + sorted_mats[i - 1].name);
        } else {
            for (size_t j = run_start; j < i; ++j) add(sorted_mats[j].name);
        }
        run_start = i;
    }
    return text;
}

// The values follow the field order of MaturityEntry. The level stays optional so that sorting can
// tell an absent level from 0.
MaturityEntry spawn_maturity_entry(const Json& entry) {
    const Json& properties = spawn_maturity_properties(entry);
    const Json& name = deep_get(entry, "Maturity", "Name");
    return {name.is_string() ? name.get<std::string>() : std::string(),
            number_value(deep_get(properties, "Level")),
            number_value(deep_get(properties, "Health")).value_or(0.0),
            is_true(deep_get(properties, "Boss"))};
}

// Two absent levels fall through to health. The boss flag is no part of the order, so a boss
// stands where its level puts it and can split a run of others in format_maturity_range.
void sort_maturity_entries(std::vector<MaturityEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const MaturityEntry& a, const MaturityEntry& b) {
        if (a.level.has_value() != b.level.has_value()) return a.level.has_value();
        if (a.level && *a.level != *b.level) return *a.level < *b.level;
        return a.health < b.health;
    });
}

std::string spawn_maturities_for_mob(const Json& spawn, std::string_view mob_name) {
    std::vector<MaturityEntry> entries;
    for (const Json& entry : list_or_empty(deep_get(spawn, "Maturities"))) {
        const Json& maturity = deep_get(entry, "Maturity");
        const Json& mob = deep_get(maturity, "Mob");
        // `Mob` may be the name itself or a map with a `Name`; entries of other mobs in the same
        // spawn are skipped.
        const Json& owner = mob.is_string() ? mob : deep_get(mob, "Name");
        if (!owner.is_string() || owner.get_ref<const std::string&>() != mob_name) continue;
        entries.push_back(spawn_maturity_entry(entry));
    }
    if (entries.empty()) return "All";
    sort_maturity_entries(entries);
    std::string text = format_maturity_range(entries);
    // Entries can match and still carry no name, which leaves an empty text and also reads as
    // "All".
    return text.empty() ? "All" : text;
}

std::optional<std::pair<int, std::string>> spawn_difficulty(const Json& spawn) {
    const Json& entries = list_or_empty(deep_get(spawn, "Maturities"));
    if (entries.empty()) return std::nullopt;
    size_t bosses = 0;
    double level_sum = 0;
    size_t levels = 0;
    for (const Json& entry : entries) {
        const Json& properties = spawn_maturity_properties(entry);
        if (is_true(deep_get(properties, "Boss"))) ++bosses;
        if (const auto level = number_value(deep_get(properties, "Level"))) {
            level_sum += *level;
            ++levels;
        }
    }
    // Comes before the level check so that a spawn of bosses without levels still gets band 5. The
    // early return for an empty list keeps 0 == 0 from passing here.
    if (bosses == entries.size()) return std::make_pair(5, std::string(DIFFICULTY_BANDS[5].label));
    if (levels == 0) return std::nullopt;
    const double mean = level_sum / static_cast<double>(levels);
    // A bound belongs to the band below it: a mean of 15 is above 5 but not above 15 and gives
    // band 1, while 71 passes all four bounds. The limit of 4 also keeps the index inside the
    // bounds table.
    int band = 0;
    while (band < 4 && mean > DIFFICULTY_UPPER_LEVELS[band]) ++band;
    return std::make_pair(band, std::string(DIFFICULTY_BANDS[band].label));
}

std::string build_waypoint(const Json& spawn, std::string_view mob_name) {
    const Json& given = deep_get(spawn, "Properties", "Coordinates");
    // An empty `Coordinates` map counts as absent, so `Data` is read instead.
    const Json& coordinates = is_falsy(given) ? deep_get(spawn, "Properties", "Data") : given;
    const auto number = [&coordinates](std::string_view key, std::string_view other = {}) {
        // A 0 under the first key is falsy, so the second key is tried; when neither holds a value
        // the text is "0".
        const Json& value = first_set(
            {&deep_get(coordinates, key), other.empty() ? &null_json() : &deep_get(coordinates, other)});
        return value.is_null() ? std::string("0") : plain_text(value);
    };
    const Json& planet = first_set(
        {&deep_get(spawn, "Planet", "Properties", "TechnicalName"), &deep_get(spawn, "Planet", "Name")});
    return "/wp [" + (planet.is_null() ? std::string() : plain_text(planet)) + ", " +
           number("Longitude", "x") + ", " + number("Latitude", "y") + ", " + number("Altitude") + ", " +
           std::string(mob_name) + "]";
}

}  // namespace vardant::data
