/*
 * Turns fields of an item record into display text and builds infobox cards and the tiers section
 * from them. The small formatters decide how an absent value reads, with or without its unit, and
 * the card builders run looked-up values through them and add the rows with add_row. Nothing here
 * keeps state between calls. Cards and sections are made under the given parent and returned, and
 * the caller places them in the view.
 */
#include "client/ui/pages/wiki/item_view_rows.h"

#include <QFrame>
#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/detail_view.h"
#include "client/ui/pages/wiki/tiers_widget.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

using data::deep_get;

const Json& prop(const Json& item, std::string_view key) { return deep_get(item, "Properties", key); }

const Json& economy_value(const Json& item, std::string_view key) {
    return deep_get(item, "Properties", "Economy", key);
}

QString fv_unit(const Json& value, int decimals, std::string_view unit) {
    return qs(data::fv(value, decimals) + std::string(unit));
}

QString fv_or_dash(const Json& value, int decimals, std::string_view unit) {
    return value.is_null() ? QStringLiteral("-") : fv_unit(value, decimals, unit);
}

QString int_unit(const Json& value, std::string_view unit) {
    return qs(data::fmt_int(value) + std::string(unit));
}

QString int_or_dash(const Json& value, std::string_view unit) {
    return value.is_null() ? QStringLiteral("-") : int_unit(value, unit);
}

QString text_or_dash(const Json& value) {
    // The type is tested before get_ref, which throws on a value that is not a string. The number
    // 0 is neither null nor an empty text, so it is shown and not replaced by "-".
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) {
        return QStringLiteral("-");
    }
    return qs(data::plain_text(value));
}

QString name_or_unknown(const Json& entry) {
    const Json& name = deep_get(entry, "Name");
    // Only null gives "Unknown"; a Name that is present but empty stays empty.
    return name.is_null() ? QStringLiteral("Unknown") : qs(data::plain_text(name));
}

bool truthy(const Json& value) {
    // Booleans are settled here, before number_value is asked. Whatever it finds no number in
    // counts as false.
    if (value.is_boolean()) return value.get<bool>();
    const auto number = data::number_value(value);
    return number && *number != 0.0;
}

bool above_zero(const Json& value) {
    const auto number = data::number_value(value);
    // The optional is tested before it is read, so a value without a number is false, as are zero
    // and negative numbers.
    return number && *number > 0.0;
}

// The header only forward-declares StatRowOptions, so a default argument could not be built there;
// this overload supplies the default options instead.
StatRow* add_row(InfoboxSection* card, const QString& label, const QString& value) {
    return add_row(card, label, value, StatRowOptions{});
}

StatRow* add_row(InfoboxSection* card, const QString& label, const QString& value,
                 const StatRowOptions& options) {
    return card->add_stat_row(label, value, options);
}

void add_tt_and_decay_rows(InfoboxSection* card, const Json& item, bool with_decay) {
    add_row(card, QStringLiteral("Max TT"), fv_or_dash(economy_value(item, "MaxTT"), 2, " PED"));
    add_row(card, QStringLiteral("Min TT"), fv_or_dash(economy_value(item, "MinTT"), 2, " PED"));
    if (with_decay)
        add_row(card, QStringLiteral("Decay"), fv_or_dash(economy_value(item, "Decay"), 2, " PEC"));
}

InfoboxSection* make_effects_block(const Json& item, QWidget* parent) {
    const std::pair<const char*, QString> lists[] = {{"EffectsOnEquip", QStringLiteral("On Equip")},
                                                     {"EffectsOnUse", QStringLiteral("On Use")}};
    // Created at the first list that has entries, so an item without effects returns null and no
    // empty card. Two equip effects and no use effects give one sub-heading and two rows; if both
    // lists have entries, they share the card.
    InfoboxSection* card = nullptr;
    for (const auto& [key, heading] : lists) {
        const Json& effects = deep_get(item, key);
        if (!effects.is_array() || effects.empty()) continue;
        if (!card) card = new InfoboxSection(QStringLiteral("Effects"), false, parent);
        card->add_widget(sub_heading_label(heading));
        StatRowOptions options;
        options.indent = true;
        for (const Json& effect : effects) add_row(card, name_or_unknown(effect), QString(), options);
    }
    return card;
}

InfoboxSection* make_damage_card(const Json& item, QWidget* parent) {
    auto* card = new InfoboxSection(QStringLiteral("Damage"), false, parent);
    const Json& damage = prop(item, "Damage");
    // The card comes back with its title alone, not as null, so callers can add it without a
    // check.
    if (!damage.is_object() || damage.empty()) return card;
    double total = 0.0;
    // Only the types in DAMAGE_TYPES are summed, and a missing one counts as 0: 10 and 5.5 with
    // the rest absent give 15.5. Other keys in the record add nothing.
    for (const auto type : data::DAMAGE_TYPES)
        total += data::number_value(deep_get(damage, type)).value_or(0.0);
    // The total and the line that divides it from the types appear together or not at all.
    if (total > 0.0) {
        add_row(card, QStringLiteral("Total"), qs(data::fv(Json(total), 1)));
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1; margin: 4px 0;").arg(theme::BORDER));
        card->add_widget(line);
    }
    // Rows follow the order of DAMAGE_TYPES, not the order of keys in the record.
    for (const auto type : data::DAMAGE_TYPES) {
        const Json& value = deep_get(damage, type);
        if (!above_zero(value)) continue;
        StatRowOptions options;
        options.label_color = QString(theme::damage_color(type, theme::TEXT_MUTED));
        add_row(card, qs(std::string(type)), qs(data::fv(value, 1)), options);
    }
    return card;
}

InfoboxSection* make_mindforce_card(const Json& item, bool with_range, QWidget* parent) {
    auto* card = new InfoboxSection(QStringLiteral("Mindforce"), false, parent);
    const Json& mindforce = prop(item, "Mindforce");
    // The "s" is added only to a present value, so a missing time reads as a bare "-".
    const auto seconds = [](const Json& value) {
        return value.is_null() ? QStringLiteral("-") : qs(data::plain_text(value) + "s");
    };
    add_row(card, QStringLiteral("Level"), qs(data::fmt_int(deep_get(mindforce, "Level"))));
    add_row(card, QStringLiteral("Concentration"), seconds(deep_get(mindforce, "Concentration")));
    // Range sits directly under Properties, not under Mindforce. Its row is dropped when the value
    // is missing, while the other rows of this card stay.
    if (with_range && !prop(item, "Range").is_null()) {
        add_row(card, QStringLiteral("Range"), int_unit(prop(item, "Range"), "m"));
    }
    add_row(card, QStringLiteral("Cooldown"), seconds(deep_get(mindforce, "Cooldown")));
    add_row(card, QStringLiteral("CD Group"), text_or_dash(deep_get(mindforce, "CooldownGroup")));
    return card;
}

InfoboxSection* make_tool_skill_card(const Json& item, QWidget* parent) {
    auto* card = new InfoboxSection(QStringLiteral("Skill"), false, parent);
    const Json& sib = deep_get(item, "Properties", "Skill", "IsSiB");
    StatRowOptions highlight;
    // The same truth test decides the Level Range row below, so that row appears only beside a
    // highlighted SiB.
    highlight.highlight = truthy(sib);
    add_row(card, QStringLiteral("SiB"), qs(data::fmt_bool(sib)), highlight);
    const Json& profession = deep_get(item, "Profession", "Name");
    if (!profession.is_null()) add_row(card, QStringLiteral("Profession"), qs(data::plain_text(profession)));
    // Each bound is looked up by itself, so the start may come from Skill and the end from
    // Skill.Hit. The explicit reference return type matters: a deduced one would copy the value.
    const auto bound = [&item](const char* key) -> const Json& {
        const Json& own = deep_get(item, "Properties", "Skill", key);
        return own.is_null() ? deep_get(item, "Properties", "Skill", "Hit", key) : own;
    };
    const Json& start = bound("LearningIntervalStart");
    const Json& end = bound("LearningIntervalEnd");
    // One known bound is enough for the row, and the other is then shown as fmt_int writes null.
    // Bounds 10 and 20 read "10 - 20".
    if (truthy(sib) && (!start.is_null() || !end.is_null())) {
        StatRowOptions indent;
        indent.indent = true;
        add_row(card, QStringLiteral("Level Range"), qs(data::fmt_int(start) + " - " + data::fmt_int(end)),
                indent);
    }
    return card;
}

DataSection* make_tiers_section(const Json& item, const std::string& family, const DetailViewArgs& args,
                                QWidget* parent) {
    // Limited items are told by the end of the name alone: "Blade (L)" gives null, "Blade (L) Mk2"
    // does not. Callers must handle the null.
    if (data::get_item_name(item).ends_with("(L)")) return nullptr;
    const Json& tiers = deep_get(item, "Tiers");
    // Unlike the limited case this returns a section, so the reader sees that tier data is absent.
    if (!tiers.is_array() || tiers.empty()) {
        auto* section = new DataSection(QStringLiteral("Tiers"), QStringLiteral("No data"), true, parent);
        section->set_content(no_data_label(QStringLiteral("No tier information available.")));
        return section;
    }
    auto* section =
        new DataSection(QStringLiteral("Tiers"), QStringLiteral("%1 tiers").arg(tiers.size()), true, parent);
    section->set_content(new TiersWidget(tiers, family, args.vardant_client, args.timing, section->body()));
    return section;
}

}  // namespace vardant::ui
