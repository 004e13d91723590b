/*
 * Turns one armor set record into its detail page: headline figures, cards for defense, economy
 * and set effects, and a table of the pieces. build() runs once from the constructor, gathers the
 * parts in an ItemViewLayout and hands it over at the end. Parts with no data behind them are left
 * out, so a record without pieces or set effects still gives a valid page. The two helpers above
 * the class methods each build one such part from a JSON array that the caller has already
 * checked.
 */
#include "client/ui/pages/wiki/armor_set_view.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

using data::deep_get;

namespace {

// Effects grouped by their piece count, ascending; a count that is missing or
// not a number counts 0, and a fraction groups under its whole part.
InfoboxSection* set_effects_card(const Json& effects, QWidget* parent) {
    // The pointers refer to elements of effects, so they hold only while the record is unchanged;
    // they are used up before this function returns. The map keeps its keys sorted, which gives
    // the ascending order of the headings.
    std::map<int64_t, std::vector<const Json*>> groups;
    for (const Json& effect : effects) {
        const double pieces = data::number_value(deep_get(effect, "MinSetPieces")).value_or(0.0);
        // Infinity and NaN are caught first, as casting them to an integer is undefined. A count
        // of 2.7 joins the "2-Piece Bonus", and an effect without a count appears under "0-Piece
        // Bonus".
        groups[std::isfinite(pieces) ? static_cast<int64_t>(std::floor(pieces)) : 0].push_back(&effect);
    }
    auto* card = new InfoboxSection(QStringLiteral("Set Effects"), false, parent);
    StatRowOptions indent;
    indent.indent = true;
    for (const auto& [pieces, group] : groups) {
        card->add_widget(sub_heading_label(QStringLiteral("%1-Piece Bonus").arg(pieces)));
        // Only the effect's name is shown; the value side of the row stays empty.
        for (const Json* effect : group) add_row(card, name_or_unknown(*effect), QString(), indent);
    }
    return card;
}

// Copies what the table needs out of the pieces as ready-made text, so the table does not depend
// on the nested record. A missing field becomes an empty cell, and its row stays, which keeps the
// row count equal to the "%1 pieces" heading.
DataSection* pieces_section(const Json& pieces, QWidget* parent) {
    std::vector<ColumnDef> columns = section_columns({"Slot", "Name", "Gender", "Weight", "Max TT"});
    const char* keys[] = {"slot", "name", "gender", "weight", "maxtt"};
    // The keys tie each column to the fields of the rows below. Titles and keys pair up by
    // position, so a new column needs an entry in both lists and a field in the row; a title
    // without a key would read past the array.
    for (size_t i = 0; i < columns.size(); ++i) columns[i].key = keys[i];
    columns[0].main = false;
    // The main mark belongs to the name, though the slot is the first column.
    columns[1].main = true;
    Json rows = Json::array();
    const auto text = [](const Json& value) {
        // Null is tested first, so a missing field shows as nothing and not as a word or a dash.
        return value.is_null() ? std::string() : data::plain_text(value);
    };
    for (const Json& piece : pieces) {
        const Json& weight = deep_get(piece, "Properties", "Weight");
        const Json& max_tt = deep_get(piece, "Properties", "Economy", "MaxTT");
        // The weight gets its unit here, so that cell is text such as "2 kg" and no longer a
        // number.
        rows.push_back({{"slot", text(deep_get(piece, "Properties", "Slot"))},
                        {"name", text(deep_get(piece, "Name"))},
                        {"gender", text(deep_get(piece, "Properties", "Gender"))},
                        {"weight", weight.is_null() ? std::string() : data::fmt_int(weight) + " kg"},
                        {"maxtt", max_tt.is_null() ? std::string() : data::fv(max_tt, 2)}});
    }
    auto* section = new DataSection(QStringLiteral("Set Pieces"),
                                    QStringLiteral("%1 pieces").arg(pieces.size()), true, parent);
    // columns and rows are moved into the table and must not be used after this line.
    auto* table = make_section_table(std::move(columns), std::move(rows), section->body());
    table->setObjectName(QStringLiteral("Set Pieces"));
    section->set_content(table);
    return section;
}

}  // namespace

ArmorSetDetailView::ArmorSetDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    build();
}

void ArmorSetDetailView::build() {
    const Json& item = this->item();
    const Json& pieces = deep_get(item, "Armors");
    // Decides on both the subtitle with the count and the pieces table, so they appear or stay
    // away together. Anything but a filled array counts as no pieces.
    const bool has_pieces = pieces.is_array() && !pieces.empty();

    ItemViewLayout layout;
    layout.image_kind = "armorset";
    layout.badge = QStringLiteral("Armor Set");
    if (has_pieces) layout.subtitles = {QStringLiteral("%1 pieces").arg(pieces.size())};
    layout.tier1 = {{QStringLiteral("Defense"), qs(data::fv(data::armor_total_defense(item), 1))},
                    {QStringLiteral("Absorption"), fv_unit(data::armor_total_absorption(item), 0, " HP")}};

    const Json& defense = prop(item, "Defense");
    // The breakdown widget is built only for an object with entries; a missing or empty one yields
    // no card at all.
    if (defense.is_object() && !defense.empty()) {
        auto* card = new InfoboxSection(QStringLiteral("Defense"), false, infobox());
        card->add_widget(new DefenseBreakdownWidget(defense));
        layout.sections.push_back(card);
    }
    auto* economy = new InfoboxSection(QStringLiteral("Economy"), false, infobox());
    add_tt_and_decay_rows(economy, item, false);
    add_row(economy, QStringLiteral("Durability"), qs(data::fv(economy_value(item, "Durability"), 1)));
    add_row(economy, QStringLiteral("Weight"), int_or_dash(prop(item, "Weight"), " kg"));
    layout.sections.push_back(economy);
    const Json& set_effects = deep_get(item, "EffectsOnSetEquip");
    if (set_effects.is_array() && !set_effects.empty())
        layout.sections.push_back(set_effects_card(set_effects, infobox()));

    if (has_pieces) layout.articles.push_back(pieces_section(pieces, this));
    // A null result means no tier calculator, and the article is skipped.
    if (auto* tiers = make_tiers_section(item, "ArmorSet", args(), this)) layout.articles.push_back(tiers);
    layout.exchange_type = "ArmorSet";
    layout.fetch_thread = "armor-data-fetch";
    // Last step: the layout is moved away, so later additions to it would not reach the page.
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
