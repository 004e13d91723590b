/*
 * Turns an item's JSON into badge, headline values and cards, steered by a configuration chosen
 * from the page type. config_for() returns labels paired with functions that read and format one
 * value; build() runs them once against the item, then adds the defence, effects and set cards
 * where the configuration asks for them and the data has them. The finished layout is handed to
 * build_item_layout() as the last step. A new page type needs a branch in config_for() and, for a
 * picture, an entry in generic_image_kind().
 */
#include "client/ui/pages/wiki/generic_item_view.h"

#include <QLabel>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "client/core/numbers.h"
#include "client/data/wiki_columns.h"
#include "client/data/wiki_links.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

using data::deep_get;
using ValueFn = std::function<QString(const Json&)>;
using Row = std::pair<QString, ValueFn>;

// The branches fill this by position, so the order of the fields matters: the fifth value in the
// clothing entry is show_set_info. A field added in the middle would shift the values after it.
struct TypeConfig {
    // May be empty, which means no badge; build() checks before calling it.
    std::function<QString(const Json&)> badge_getter;
    std::vector<Row> tier1;
    std::vector<std::pair<QString, std::vector<Row>>> sections;
    // Names of effect arrays at the top level of the item, in the order they are shown.
    std::vector<std::string> effects_keys;
    bool show_set_info = false;
    bool show_acquisition = true;
    bool defense_grid = false;
};

// Returns a reference, not a copy, so the result must not be kept longer than the item it was read
// from.
const Json& props(const Json& item, std::string_view key) { return deep_get(item, "Properties", key); }
const Json& economy(const Json& item, std::string_view key) {
    return deep_get(item, "Properties", "Economy", key);
}

ValueFn economy_ped(std::string key) {
    // The key is captured by value because the function is stored in the configuration and runs
    // after this call has returned.
    return [key](const Json& item) { return qs(data::fv(economy(item, key), 2) + " PED"); };
}
ValueFn economy_pec(std::string key, int decimals = 2) {
    return [key, decimals](const Json& item) { return qs(data::fv(economy(item, key), decimals) + " PEC"); };
}
ValueFn weight_kg() {
    return [](const Json& item) { return qs(data::fmt_int(props(item, "Weight")) + " kg"); };
}
// Null and the empty string both become "-", while a zero or false is a real value and is still
// shown.
ValueFn text_of(std::function<const Json&(const Json&)> get) {
    return [get](const Json& item) {
        const Json& value = get(item);
        if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()))
            return QString("-");
        return qs(data::plain_text(value));
    };
}
ValueFn prop_text(std::string key) {
    // The return type must be spelled out. Left to deduction the lambda would return a copy, and
    // text_of() would hold a reference to a temporary that is already gone.
    return text_of([key](const Json& item) -> const Json& { return props(item, key); });
}
// Unlike text_of(), this takes the value by copy, because some getters compute a new number and
// have nothing in the item to refer to.
ValueFn int_of(std::function<Json(const Json&)> get) {
    return [get](const Json& item) { return qs(data::fmt_int(get(item))); };
}
ValueFn prop_int(std::string key) {
    return int_of([key](const Json& item) { return props(item, key); });
}
// A fraction as a whole percentage, halves to even.
std::string fraction_percent(const Json& value) {
    const auto number = data::number_value(value);
    // Anything that does not yield a number is shown as "-%", so the unit stays even for a gap.
    if (!number) return "-%";
    // Rounding comes before formatting, so the formatter gets a whole number: 0.125 becomes 12.5
    // and then 12, while 0.375 becomes 37.5 and then 38.
    return data::fv(Json(std::nearbyint(*number * 100.0)), 0) + "%";
}
ValueFn economy_fraction(std::string key) {
    return [key](const Json& item) { return qs(fraction_percent(economy(item, key))); };
}
// Efficiency is already stored as a percentage and is not multiplied: 62.5 is shown as 62.5%,
// whereas economy_fraction() turns 0.25 into 25%. Swapping the two would be wrong by a factor of
// 100.
ValueFn economy_efficiency() {
    return [](const Json& item) { return qs(data::fv(economy(item, "Efficiency"), 1) + "%"); };
}
ValueFn derived_int(Json (*fn)(const Json&)) { return int_of(fn); }

// A type that is missing or not a string gives an empty text, which shows_title_badge() turns
// down.
QString badge_type(const Json& item) {
    const Json& value = props(item, "Type");
    return value.is_string() ? qs(value.get<std::string>()) : QString();
}

// These rows are shared by many page types, so changing a label or a key here changes it on all of
// them.
Row max_tt() { return {"Max TT", economy_ped("MaxTT")}; }
Row min_tt() { return {"Min TT", economy_ped("MinTT")}; }
Row decay() { return {"Decay", economy_pec("Decay")}; }
Row weight() { return {"Weight", weight_kg()}; }
Row type_row() { return {"Type", prop_text("Type")}; }

// Compares the page type with each known name and builds the configuration afresh on every call.
// The functions in it hold keys, not item data, so they can be run against any item.
TypeConfig config_for(std::string_view page_type) {
    if (page_type == "clothing") {
        // Clothing takes its badge from the slot and not from the type. It is also the one entry
        // that turns on the set card, through the final true.
        return {[](const Json& item) {
                    const Json& slot = props(item, "Slot");
                    return slot.is_string() ? qs(slot.get<std::string>()) : QString();
                },
                {max_tt()},
                {{"Properties", {type_row(), {"Slot", prop_text("Slot")}, {"Gender", prop_text("Gender")}}},
                 {"Economy", {max_tt(), min_tt(), weight()}}},
                {"EffectsOnEquip", "Effects"},
                true};
    }
    if (page_type == "materials") {
        // Materials show their MaxTT amount under the label "Value", and the same row serves the
        // headline and the Economy card.
        const Row value{"Value", economy_ped("MaxTT")};
        return {badge_type, {value}, {{"Properties", {type_row(), weight()}}, {"Economy", {value}}}, {}};
    }
    if (page_type == "enhancers") {
        // The tier under "Properties" wins, and the top-level one is used only when that is null:
        // an item with "Tier": 3 and empty "Properties" shows 3.
        const ValueFn tier = int_of([](const Json& item) {
            const Json& own = props(item, "Tier");
            return own.is_null() ? deep_get(item, "Tier") : own;
        });
        // The empty second list means enhancers have no headline values.
        return {badge_type,
                {},
                {{"Properties",
                  {type_row(), {"Tier", tier}, {"Tool", prop_text("Tool")}, {"Socket", prop_int("Socket")}}},
                 {"Economy", {max_tt(), {"Value", economy_ped("Value")}, weight()}}},
                {}};
    }
    if (page_type == "stimulants") {
        return {badge_type,
                {max_tt()},
                {{"Properties", {type_row(), weight()}}, {"Economy", {max_tt()}}},
                {"EffectsOnConsume"}};
    }
    if (page_type == "capsules") {
        // Reads a field of a nested object, such as "Name" inside "Mob". The explicit reference
        // return is needed here for the same reason as in prop_text().
        auto top_text = [](std::string a, std::string b) {
            return text_of([a, b](const Json& item) -> const Json& { return deep_get(item, a, b); });
        };
        // The nullptr becomes an empty badge_getter. Calling that would throw, which is why
        // build() tests it first.
        return {nullptr,
                {max_tt()},
                {{"Properties",
                  {{"Mob", top_text("Mob", "Name")},
                   {"Mob Type", top_text("Mob", "Type")},
                   {"Profession", top_text("Profession", "Name")},
                   {"Min Level", derived_int(data::get_min_level)}}},
                 {"Economy", {max_tt()}}},
                {}};
    }
    if (page_type == "furniture") {
        return {badge_type,
                {max_tt()},
                {{"Properties", {type_row(), weight()}}, {"Economy", {max_tt(), min_tt()}}},
                {}};
    }
    if (page_type == "storagecontainers") {
        // The weight limit keeps one decimal, while the item count beside it is a whole number.
        const ValueFn capacity = [](const Json& item) {
            return qs(data::fv(props(item, "WeightCapacity"), 1) + " kg");
        };
        return {nullptr,
                {max_tt()},
                {{"Capacity", {{"Item Capacity", prop_int("ItemCapacity")}, {"Weight Capacity", capacity}}},
                 {"Economy", {max_tt(), min_tt(), weight()}}},
                {}};
    }
    if (page_type == "signs") {
        return {nullptr,
                {max_tt()},
                {{"Display",
                  {{"Aspect Ratio", text_of([](const Json& item) -> const Json& {
                        // The ratio lies one level deeper than prop_text() reaches, so it has a
                        // getter of its own.
                        return deep_get(item, "Properties", "Display", "AspectRatio");
                    })},
                   {"Item Points", prop_int("ItemPoints")}}},
                 {"Economy", {max_tt(), min_tt(), {"Cost", economy_ped("Cost")}, weight()}}},
                {}};
    }
    if (page_type == "sightsscopes") {
        const ValueFn zoom = [](const Json& item) { return qs(data::fv(props(item, "Zoom"), 1) + "x"); };
        auto skill = [](std::string key) {
            // The stored number gets a percent sign without scaling, so 5 reads "5%" and a null
            // reads "-%".
            return ValueFn([key](const Json& item) {
                const Json& value = props(item, key);
                return qs((value.is_null() ? std::string("-") : data::plain_text(value)) + "%");
            });
        };
        return {
            badge_type,
            {{"Efficiency", economy_efficiency()}, {"Zoom", zoom}},
            {{"General", {weight()}},
             {"Economy", {max_tt(), min_tt(), decay(), {"Total Uses", derived_int(data::weapon_total_uses)}}},
             {"Skill", {{"Skill Mod", skill("SkillModification")}, {"Skill Bonus", skill("SkillBonus")}}}},
            {"EffectsOnEquip"}};
    }
    if (page_type == "absorbers") {
        // One row used in both the headline and the General card, so the two places cannot show
        // different figures.
        const Row absorption{"Absorption", economy_fraction("Absorption")};
        return {nullptr,
                {{"Efficiency", economy_efficiency()}, absorption},
                {{"General", {weight(), absorption}},
                 {"Economy", {{"Efficiency", economy_efficiency()}, max_tt(), min_tt()}}},
                {"EffectsOnEquip"}};
    }
    if (page_type == "finderamplifiers") {
        // Here the efficiency is read directly from "Properties", not from "Economy", and is shown
        // without a percent sign, so economy_efficiency() cannot be used.
        const ValueFn efficiency = [](const Json& item) {
            return qs(data::fv(props(item, "Efficiency"), 1));
        };
        // Decay is given four decimals here instead of the usual two, so small amounts do not all
        // round to 0.00.
        return {nullptr,
                {{"Efficiency", efficiency}, {"Decay", economy_pec("Decay", 4)}},
                {{"General", {weight()}},
                 {"Economy", {max_tt(), min_tt(), {"Total Uses", derived_int(data::weapon_total_uses)}}},
                 {"Skill", {{"Min. Prof. Level", prop_int("MinProfessionLevel")}}}},
                {"EffectsOnEquip"}};
    }
    if (page_type == "armorplatings") {
        const Row durability{"Durability",
                             int_of([](const Json& item) { return economy(item, "Durability"); })};
        // The total is calculated from the whole item by armor_total_defense(), as is the
        // absorption below by its own function; neither is a plain field lookup.
        const ValueFn total = [](const Json& item) {
            return qs(data::fv(data::armor_total_defense(item), 1));
        };
        const ValueFn absorption = [](const Json& item) {
            return qs(data::fv(data::armor_total_absorption(item), 1) + " HP");
        };
        TypeConfig config{nullptr,
                          {{"Total Defense", total}, durability},
                          {{"General", {weight()}},
                           {"Economy", {max_tt(), min_tt(), durability, {"Total Absorption", absorption}}}},
                          {"EffectsOnEquip"}};
        // Set by name after construction, because by position the flags in front of it would have
        // to be written out too.
        config.defense_grid = true;
        return config;
    }
    if (page_type == "mindforceimplants") {
        const Row absorption{"Absorption", economy_fraction("Absorption")};
        // "TT Value" in the headline and "Max TT" in the Economy card are the same MaxTT amount
        // under two labels.
        return {nullptr,
                {{"TT Value", economy_ped("MaxTT")}, absorption},
                {{"General", {weight(), {"Max Prof. Level", prop_int("MaxProfessionLevel")}}},
                 {"Economy", {max_tt(), min_tt(), absorption}}},
                {"EffectsOnEquip"}};
    }
    // "items" and every page type without a configuration of its own.
    return {badge_type,
            {max_tt()},
            {{"Economy", {max_tt(), min_tt(), decay(), weight()}}},
            {"EffectsOnEquip", "EffectsOnUse"}};
}

// A key without a heading of its own is shown as it is, so a newly configured effect list still
// gets a heading.
QString effects_heading(const std::string& key) {
    if (key == "EffectsOnEquip") return "On Equip";
    if (key == "EffectsOnUse") return "On Use";
    if (key == "EffectsOnConsume") return "On Consume";
    if (key == "Effects") return "Effects";
    return qs(key);
}

InfoboxSection* defense_card(const Json& defense, QWidget* parent) {
    auto* card = new InfoboxSection(QStringLiteral("Defense"), false, parent);
    card->add_widget(new DefenseBreakdownWidget(defense));
    return card;
}

}  // namespace

// Looks the page type up in a fixed list whose views point to string literals and so stay valid
// for the whole run. The kind is not always the singular of the type: "sightsscopes" gives "scope"
// and "mindforceimplants" gives "implant". "items" is not listed and gives an empty text.
std::string generic_image_kind(std::string_view page_type) {
    static const std::vector<std::pair<std::string_view, std::string_view>> kinds{
        {"clothing", "clothing"},
        {"materials", "material"},
        {"enhancers", "enhancer"},
        {"stimulants", "stimulant"},
        {"capsules", "capsule"},
        {"furniture", "furniture"},
        {"storagecontainers", "storagecontainer"},
        {"signs", "sign"},
        {"sightsscopes", "scope"},
        {"absorbers", "absorber"},
        {"finderamplifiers", "finderamplifier"},
        {"armorplatings", "armorplating"},
        {"mindforceimplants", "implant"},
    };
    for (const auto& [type, kind] : kinds) {
        if (type == page_type) return std::string(kind);
    }
    return {};
}

GenericItemDetailView::GenericItemDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    // Runs after the base is constructed, since build() reads item() and args(). The parameter has
    // been moved from by now and must not be read here.
    build();
}

void GenericItemDetailView::build() {
    const Json& record = item();
    // An empty page type counts as "items". The conditional yields a temporary string, which the
    // reference keeps alive until build() returns.
    const std::string& page_type = args().page_type_id.empty() ? std::string("items") : args().page_type_id;
    const TypeConfig config = config_for(page_type);

    // Cards appear in the order they are pushed: configured sections, then defence, effects and
    // set.
    ItemViewLayout layout;
    layout.image_kind = generic_image_kind(page_type);
    if (config.badge_getter) layout.badge = config.badge_getter(record);
    // The getters run once, here. The layout receives finished texts, so a later change to the
    // item would not show up.
    for (const auto& [label, fn] : config.tier1) layout.tier1.emplace_back(label, fn(record));
    for (const auto& [title, rows] : config.sections) {
        auto* card = new InfoboxSection(title, false, infobox());
        for (const auto& [label, fn] : rows) {
            const QString value = fn(record);
            // An empty text becomes "-", so a card row is never blank. The headline values above
            // are passed on without this step.
            card->add_stat_row(label, value.isEmpty() ? QStringLiteral("-") : value);
        }
        layout.sections.push_back(card);
    }
    const Json& defense = deep_get(record, "Properties", "Defense");
    // An empty object counts as no defence data, so no card with nothing in it is made.
    if (config.defense_grid && defense.is_object() && !defense.empty())
        layout.sections.push_back(defense_card(defense, infobox()));

    // Holds pointers into the record instead of copies of the arrays. That works because the
    // record belongs to the view and is not changed while build() runs.
    std::vector<std::pair<std::string, const Json*>> effects;
    for (const auto& key : config.effects_keys) {
        const Json& list = deep_get(record, key);
        // Empty lists are left out here so that the later count covers only lists with something
        // to show.
        if (list.is_array() && !list.empty()) effects.emplace_back(key, &list);
    }
    if (!effects.empty()) {
        auto* card = new InfoboxSection(QStringLiteral("Effects"), false, infobox());
        for (const auto& [key, list] : effects) {
            // Sub-headings appear only when two or more lists have entries. An item with equip
            // effects and an empty "EffectsOnUse" gets a plain list.
            if (effects.size() > 1) card->add_widget(sub_heading_label(effects_heading(key)));
            for (const Json& effect : *list) {
                const Json& strength = deep_get(effect, "Strength");
                // An effect with a null or zero strength is shown by name alone, since such a
                // number says nothing. The test covers numeric zero only, so a text "0" is still
                // printed.
                const bool shown =
                    !strength.is_null() && !(strength.is_number() && strength.get<double>() == 0.0);
                StatRowOptions options;
                options.indent = true;
                card->add_stat_row(name_or_unknown(effect),
                                   shown ? qs(data::plain_text(strength)) : QString(), options);
            }
        }
        layout.sections.push_back(card);
    }
    const Json& set = deep_get(record, "Set");
    if (config.show_set_info && set.is_object() && !set.empty()) {
        auto* card = new InfoboxSection(QStringLiteral("Set"), false, infobox());
        const Json& set_name = deep_get(set, "Name");
        // A set without a name still gets its card; only this row is left out.
        if (!set_name.is_null()) card->add_stat_row(QStringLiteral("Set"), qs(data::plain_text(set_name)));
        const Json& set_effects = deep_get(set, "EffectsOnSetEquip");
        if (set_effects.is_array()) {
            // Each row has the number of pieces as its label and the effect's name as its value: a
            // "MinSetPieces" of 3 gives "3-piece", and a null gives "?-piece".
            for (const Json& effect : set_effects) {
                const Json& pieces = deep_get(effect, "MinSetPieces");
                StatRowOptions options;
                options.indent = true;
                card->add_stat_row(
                    qs((pieces.is_null() ? std::string("?") : data::plain_text(pieces)) + "-piece"),
                    name_or_unknown(effect), options);
            }
        }
        layout.sections.push_back(card);
    }
    // Uses the resolved page type, so an item that came without one is looked up as "items".
    layout.exchange_type = data::exchange_type_for(page_type, record);
    layout.fetch_thread = "generic-data-fetch";
    // Has to stay last, because the layout is moved away and nothing can be added to it
    // afterwards.
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
