/*
 * Builds the page of one profession: picture and title, headline counts, a General card, the
 * description and up to two tables. The constructor runs build() once. The rows of both tables are
 * worked out early because the headline shows how many there are, and they are moved into the
 * tables only afterwards.
 */
#include "client/ui/pages/wiki/profession_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_info.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

namespace {

using data::deep_get;

}  // namespace

ProfessionDetailView::ProfessionDetailView(DetailViewArgs args, QWidget* parent)
    : InfoDetailView(std::move(args), parent) {
    build();
}

void ProfessionDetailView::build() {
    const Json& profession = item();
    const QString category = name_text(deep_get(profession, "Category"));
    add_picture_and_title("profession", badge_and_subtitle(category, {}));

    data::ProfessionShares shares = data::profession_shares(profession);
    // Kept as a number because shares.rows is moved into the table further down, after which its
    // size no longer tells the count.
    const size_t skill_count = shares.rows.size();
    Json unlocks = data::unlock_rows(deep_get(profession, "Unlocks"), "Skill", "Required Level");
    std::vector<std::pair<QString, QString>> headline{
        {QStringLiteral("Skills"), QString::number(skill_count)},
        {QStringLiteral("Total Weight"), plain_value(shares.total_weight)}};
    if (!unlocks.empty()) headline.emplace_back(QStringLiteral("Unlocks"), QString::number(unlocks.size()));
    add_headline(headline);

    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    general->add_stat_row(QStringLiteral("Category"), category.isEmpty() ? QStringLiteral("-") : category);
    size_t hidden = 0;
    const Json& skills = deep_get(profession, "Skills");
    if (skills.is_array()) {
        // Only a JSON boolean true counts. Of three skills flagged true, false and not at all,
        // hidden becomes 1.
        for (const Json& skill : skills)
            hidden += deep_get(skill, "Skill", "Properties", "IsHidden") == true ? 1 : 0;
    }
    if (hidden > 0) general->add_stat_row(QStringLiteral("Hidden Skills"), QString::number(hidden));
    add_section(general);
    add_description();

    // With no skills the article gets nullopt instead of a table, plus the sentence to use in its
    // place.
    add_table_article(
        QStringLiteral("Skill Components"), QString::number(skill_count) + " skills",
        skill_count == 0 ? std::nullopt
                         : std::optional(ArticleTable{{"Skill", "Weight", "%"},
                                                      std::move(shares.rows),
                                                      true,
                                                      std::pair{std::string("Weight"), std::string("DESC")}}),
        QStringLiteral("No skill data available."));
    // Unlike the skills, missing unlocks leave no article behind, matching the headline entry that
    // is skipped on the same condition.
    if (unlocks.empty()) return;
    // Read before the call, since C++ does not fix the order in which arguments are evaluated:
    // unlocks.size() among them could run after the move.
    const size_t unlock_count = unlocks.size();
    add_table_article(QStringLiteral("Skill Unlocks"), QString::number(unlock_count) + " unlocks",
                      ArticleTable{{"Skill", "Required Level"},
                                   std::move(unlocks),
                                   true,
                                   std::pair{std::string("Required Level"), std::string("ASC")}},
                      {});
}

}  // namespace vardant::ui
