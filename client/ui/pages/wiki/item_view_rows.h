#pragma once
// Row values and cards that several item views share: numbers with units or
// "-", the effects block, the damage card, the skill and mindforce cards and
// the "Tiers" article section. GUI thread only.
#include <QString>
#include <string>
#include <string_view>

#include "client/core/json.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

class DataSection;
class InfoboxSection;
class StatRow;
struct DetailViewArgs;
struct StatRowOptions;

const Json& prop(const Json& item, std::string_view key);
const Json& economy_value(const Json& item, std::string_view key);

// fv(value, decimals) + unit: "-%" for nothing, as the tables write it.
QString fv_unit(const Json& value, int decimals, std::string_view unit);
// The same, but a bare "-" for nothing.
QString fv_or_dash(const Json& value, int decimals, std::string_view unit);
// fmt_int(value) + unit ("-m" for nothing).
QString int_unit(const Json& value, std::string_view unit);
// fmt_int(value) + unit, a bare "-" for nothing.
QString int_or_dash(const Json& value, std::string_view unit);
// The value's text, "-" for nothing or an empty text.
QString text_or_dash(const Json& value);
// An entry's `Name`, "Unknown" when missing.
QString name_or_unknown(const Json& entry);
// True for true or a non-zero number.
bool truthy(const Json& value);
// The value is a number above 0.
bool above_zero(const Json& value);

StatRow* add_row(InfoboxSection* card, const QString& label, const QString& value);
StatRow* add_row(InfoboxSection* card, const QString& label, const QString& value,
                 const StatRowOptions& options);

// "Max TT" and "Min TT" in PED, "Decay" in PEC, each "-" when missing.
void add_tt_and_decay_rows(InfoboxSection* card, const Json& item, bool with_decay = true);

// "Effects": per non-empty list of EffectsOnEquip and EffectsOnUse a
// sub-heading and one indented row per effect, without strengths. Null when
// both lists are empty.
InfoboxSection* make_effects_block(const Json& item, QWidget* parent);

// "Damage": the total and one row per type above 0 in its colour; only the
// title without damage.
InfoboxSection* make_damage_card(const Json& item, QWidget* parent);

// "Mindforce" from Properties.Mindforce; `with_range` adds the medical
// chip's "Range" row.
InfoboxSection* make_mindforce_card(const Json& item, bool with_range, QWidget* parent);

// "Skill" of the medical and tool views: SiB, Profession and the level range
// from Skill, else Skill.Hit.
InfoboxSection* make_tool_skill_card(const Json& item, QWidget* parent);

// "Tiers" (nothing for a limited "(L)" item): the calculator of the item's
// Tiers with `family`, or "No tier information available.".
DataSection* make_tiers_section(const Json& item, const std::string& family, const DetailViewArgs& args,
                                QWidget* parent);

}  // namespace vardant::ui
