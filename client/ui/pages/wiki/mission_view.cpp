/*
 * Lays out a mission page in one pass over the mission's JSON: picture and headline, a General
 * card, the description, then the Steps, Rewards and Dependencies articles. Each article is first
 * gathered as a JSON array of rows, whose size gives the subtitle and whose emptiness decides what
 * is passed on. Nothing is fetched and no state is kept here, so the order of the calls in build()
 * is the order in which the parts are added.
 */
#include "client/ui/pages/wiki/mission_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_info.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

namespace {

using data::deep_get;

}  // namespace

MissionDetailView::MissionDetailView(DetailViewArgs args, QWidget* parent)
    : InfoDetailView(std::move(args), parent) {
    build();
}

void MissionDetailView::build() {
    const Json& mission = item();
    const QString type = plain_value(deep_get(mission, "Properties", "Type"));
    const QString planet = name_text(deep_get(mission, "Planet"));
    add_picture_and_title("mission", badge_and_subtitle(type, planet));
    add_headline({{QStringLiteral("Type"), type.isEmpty() ? QStringLiteral("N/A") : type},
                  {QStringLiteral("Planet"), planet.isEmpty() ? QStringLiteral("N/A") : planet}});

    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    const QString chain = name_text(deep_get(mission, "MissionChain"));
    // Chain, event and cooldown rows are left out when there is no value, unlike the headline,
    // which shows "N/A" for a missing type or planet.
    if (!chain.isEmpty())
        general->add_row(
            linked_stat_row(QStringLiteral("Mission Chain"), chain, "MissionChain", {}, general));
    const QString event = name_text(deep_get(mission, "Event"));
    if (!event.isEmpty()) general->add_stat_row(QStringLiteral("Event"), event);
    const Json& cooldown = deep_get(mission, "Properties", "CooldownDuration");
    // An object goes through format_cooldown(), while another truthy value is shown as plain text.
    if (!data::is_falsy(cooldown)) {
        general->add_stat_row(QStringLiteral("Cooldown"),
                              cooldown.is_object() ? QString::fromStdString(data::format_cooldown(cooldown))
                                                   : plain_value(cooldown));
    }
    add_section(general);
    add_description();

    const Json& steps = deep_get(mission, "Steps");
    Json step_rows = Json::array();
    if (steps.is_array()) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Json& step = steps[i];
            QString objective = plain_value(deep_get(step, "Objective"));
            // The step's Type stands in for a missing Objective, and a dash for both; the "#"
            // column counts from 1, so steps[0] is shown as step 1.
            if (objective.isEmpty()) objective = plain_value(deep_get(step, "Type"));
            const QString target = name_text(deep_get(step, "Target"));
            const Json& amount = deep_get(step, "Amount");
            step_rows.push_back(
                {{"#", i + 1},
                 {"Objective", objective.isEmpty() ? std::string("-") : objective.toStdString()},
                 {"Target", target.isEmpty() ? std::string("-") : target.toStdString()},
                 {"Amount", data::is_falsy(amount) ? Json("-") : amount}});
        }
    }
    // Read before the call because step_rows is moved inside one of its arguments, and C++ does
    // not fix the order in which arguments are evaluated. The rewards and links below follow the
    // same pattern.
    const size_t step_count = step_rows.size();
    add_table_article(
        QStringLiteral("Steps"), QString::number(step_count) + " steps",
        step_rows.empty()
            ? std::nullopt
            : std::optional(ArticleTable{
                  {"#", "Objective", "Target", "Amount"}, std::move(step_rows), false, std::nullopt, 1}),
        QStringLiteral("No step information available."));

    Json rewards = data::mission_reward_rows(mission);
    const size_t reward_count = rewards.size();
    add_table_article(QStringLiteral("Rewards"), QString::number(reward_count) + " rewards",
                      rewards.empty()
                          ? std::nullopt
                          : std::optional(ArticleTable{{"Reward", "Amount", "Type"}, std::move(rewards)}),
                      QStringLiteral("No reward information available."));

    Json links = data::mission_dependency_rows(mission);
    // A mission without links gets no Dependencies article at all, whereas Steps and Rewards pass
    // a text for the empty case. This return skips nothing else only as long as Dependencies stays
    // last.
    if (links.empty()) return;
    const size_t link_count = links.size();
    add_table_article(QStringLiteral("Dependencies"), QString::number(link_count) + " links",
                      ArticleTable{{"Mission", "Relation"}, std::move(links)}, {}, false);
}

}  // namespace vardant::ui
