#pragma once
// What the loadout editor does to records, apart from its widgets: the
// statistics panel's rows and texts, the gear sets, the accessories, and the
// records made by the page's actions. Pure functions, GUI-thread or not.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/loadout/loadout_stats.h"

namespace vardant::loadout {

// ---- statistics panel ----

enum class StatFormat { one_decimal, four_decimals, percent_one_decimal, whole, plain, text };

struct StatRow {
    std::string_view name;
    // "" for the three cells of the top box.
    std::string_view group;
    std::string_view suffix;
    StatFormat format;
    // The figure shown; Top Types (text) reads its text instead.
    double (*number)(const LoadoutStats&) = nullptr;
};

// The panel's rows, top box first, in display order.
const std::vector<StatRow>& loadout_stat_rows();
// The text of one row for `stats`; nothing (no evaluation yet) gives "-".
std::string loadout_stat_text(const StatRow& row, const LoadoutStats* stats);
std::string format_stat_value(double value, StatFormat format, std::string_view suffix);

// ---- gear sets ----

inline constexpr std::size_t MAX_SETS = 10;
inline constexpr std::string_view SET_SECTIONS[] = {"Weapon", "Armor", "Healing", "Accessories"};

// The section's gear and markup as a set stores them, taken from a record
// the editor built.
Json section_gear(const Json& built, std::string_view section);
Json section_markup(const Json& built, std::string_view section);
// Writes a set entry's gear and markup into the record's Gear and Markup
// (missing names null, counts 0, markups 100), so applying the record shows
// the set.
void put_set_into_record(Json& record, std::string_view section, const Json& entry);
// An empty "Set {n}" entry of the section, not default.
Json empty_set_entry(std::string_view section, std::size_t n);
// The set bar's text of entry i: its name (or "Set {i+1}"), " ★" for the default.
std::string set_entry_label(const Json& entry, std::size_t index);

// The set to make active when a record is applied: the default set when its
// stored section equals the record's (JSON values, key order ignored) or no
// entry equals it; otherwise the first entry that equals it. Index 0 without
// a default.
std::size_t active_set_on_apply(const Json& record, std::string_view section);
// Stores the live section of `built` into the entry `active` of the section
// (when in range); every save does this, so the stored set and Gear agree.
void store_live_section(Json& record, const Json& built, std::string_view section, std::size_t active);

// "+ Add Set" on the record (its Sets changed in place). Answers the new
// active index, or nothing when the record is at MAX_SETS.
std::optional<std::size_t> add_set(Json& record, const Json& built, std::string_view section,
                                   std::size_t active);
// Removes the active entry (only with two or more); answers the new active index.
std::optional<std::size_t> delete_set(Json& record, std::string_view section, std::size_t active);

// ---- accessories ----

// The clothing entries after choosing a ring on `side` ("Left" or "Right");
// an empty name only takes the old one off.
Json choose_ring(const Json& clothing, const Json& clothing_entities, std::string_view side,
                 std::string_view name);
// The clothing entries after adding a piece; nothing when the name is not a
// clothing entity or is a ring.
std::optional<Json> add_clothing(const Json& clothing, const Json& clothing_entities, std::string_view name);
// The first entry on `side` with a ring slot; "" when none.
std::string ring_on_side(const Json& clothing, std::string_view side);

struct AbilityView {
    std::string name;
    std::string key;
    std::vector<std::string> lines;  // strength, upkeep, unlock
};
// The Effects of the first pet named `pet`, as the abilities panel shows them.
std::vector<AbilityView> pet_abilities(const Json& pets, std::string_view pet);
// The chosen ability after a click on `ability`.
Json click_ability(const Json& chosen, const AbilityView& ability);
bool is_chosen_ability(const Json& chosen, const AbilityView& ability);

// ---- actions ----

// "N (copy)" (or the label plus " (copy)" for an empty name), the new Id,
// without share_code and public.
Json make_clone(const Json& record, const std::string& new_id);
// The code of a share text: after its last "/", stripped; "" when none.
std::string share_code_from_text(std::string_view text);
// The record of a get_shared_loadout answer, "Copy of {name}" with the new
// Id; nothing when it is not an object.
std::optional<Json> shared_record(const Json& answer, const std::string& new_id);
// An imported record as it joins the list: a new Id only when it has none,
// without share_code and public.
Json prepare_import(Json record, const std::string& new_id);
// The file name proposed for an export: "{label}.json" with characters no
// file system takes replaced, "loadout" when nothing is left.
std::string export_file_name(std::string_view label);
// "{base}/tools/loadouts/{code}", the code one encoded path segment.
std::string share_link(std::string_view site_base, std::string_view code);

}  // namespace vardant::loadout
