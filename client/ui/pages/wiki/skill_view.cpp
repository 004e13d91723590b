/*
 * Builds a skill's page in one pass from its JSON record: picture and title, headline figures,
 * infobox cards, the description, then the tables of professions and unlocks. The two row arrays
 * are made before the headline, because the headline, the cards and the tables all draw on them.
 * They are moved into the tables at the end, so any use of their contents has to come before that.
 * An empty list of professions still gets its article with a fallback text, while an empty list of
 * unlocks gets none.
 */
#include "client/ui/pages/wiki/skill_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_info.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

namespace {

using data::deep_get;

}  // namespace

SkillDetailView::SkillDetailView(DetailViewArgs args, QWidget* parent)
    : InfoDetailView(std::move(args), parent) {
    build();
}

void SkillDetailView::build() {
    const Json& skill = item();
    const QString category = name_text(deep_get(skill, "Category"));
    add_picture_and_title("skill", badge_and_subtitle(category, {}));

    const Json& hp_increase = deep_get(skill, "Properties", "HpIncrease");
    // A missing or non-numeric HpIncrease counts as 0. Zero and below show "N/A" in the headline
    // and leave out the Health Points card.
    const bool gives_health = data::number_value(hp_increase).value_or(0.0) > 0.0;
    Json professions = Json::array();
    const Json& listed = deep_get(skill, "Professions");
    if (listed.is_array()) {
        for (const Json& entry : listed) {
            // The name is looked up under "Profession" first and under "Name" when that gives no
            // text, so both record shapes fill the same column.
            QString name = name_text(deep_get(entry, "Profession"));
            if (name.isEmpty()) name = name_text(deep_get(entry, "Name"));
            // "_ref" and "_type" are not among the table's headers; they travel with the row as
            // the name and kind of the entity it stands for.
            professions.push_back({{"Profession", name.toStdString()},
                                   {"Weight", deep_get(entry, "Weight")},
                                   {"_ref", name.toStdString()},
                                   {"_type", "Profession"}});
        }
    }
    Json unlocks = data::unlock_rows(deep_get(skill, "Unlocks"), "Profession", "Level");
    add_headline(
        {{QStringLiteral("Points/HP"), gives_health ? plain_value(hp_increase) : QStringLiteral("N/A")},
         {QStringLiteral("Professions"), QString::number(professions.size())}});

    auto* card = new InfoboxSection(QStringLiteral("Properties"), false, infobox());
    card->add_stat_row(QStringLiteral("Category"), category.isEmpty() ? QStringLiteral("-") : category);
    // Comparing the JSON value with true makes a missing or non-boolean flag read as false, so
    // such a skill shows as Visible.
    const bool hidden = deep_get(skill, "Properties", "IsHidden") == true;
    card->add_stat_row(QStringLiteral("Visibility"),
                       hidden ? QStringLiteral("Hidden") : QStringLiteral("Visible"));
    const bool extractable = deep_get(skill, "Properties", "IsExtractable") == true;
    StatRowOptions highlighted;
    highlighted.highlight = extractable;
    card->add_stat_row(QStringLiteral("Extractable"),
                       extractable ? QStringLiteral("Yes") : QStringLiteral("No"), highlighted);
    if (!unlocks.empty()) card->add_stat_row(QStringLiteral("Unlock Required"), QStringLiteral("Yes"));
    add_section(card);
    if (gives_health) {
        auto* health = new InfoboxSection(QStringLiteral("Health Points"), false, infobox());
        health->add_stat_row(QStringLiteral("Points per HP"), plain_value(hp_increase));
        add_section(health);
    }
    add_description();

    // Counted beforehand because C++ does not fix the order in which arguments are evaluated: a
    // size() inside the call could run after the move and give 0.
    const size_t profession_count = professions.size();
    add_table_article(
        QStringLiteral("Affected Professions"), QString::number(profession_count) + " professions",
        professions.empty()
            ? std::nullopt
            : std::optional(ArticleTable{{"Profession", "Weight"},
                                         std::move(professions),
                                         true,
                                         std::pair{std::string("Weight"), std::string("DESC")}}),
        QStringLiteral("No profession data available."));
    // Nothing may follow the unlock article without minding this early return.
    if (unlocks.empty()) return;
    const size_t unlock_count = unlocks.size();
    add_table_article(QStringLiteral("Unlocked By"), QString::number(unlock_count) + " unlocks",
                      ArticleTable{{"Profession", "Level"},
                                   std::move(unlocks),
                                   true,
                                   std::pair{std::string("Level"), std::string("ASC")}},
                      {});
}

}  // namespace vardant::ui
