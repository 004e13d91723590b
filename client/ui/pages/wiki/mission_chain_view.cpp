/*
 * Builds the mission chain page in two passes. build() shows what the chain record already holds
 * and puts loading states in the rest; fill() then replaces them with the mission count, the
 * missions table and the dependencies table. With a data client, fill() is driven by
 * chain_detail_loaded, which the worker's reply emits; without one, fill_empty() calls it
 * directly.
 */
#include "client/ui/pages/wiki/mission_chain_view.h"

#include <QPointer>
#include <nlohmann/json.hpp>

#include "client/api/data_client.h"
#include "client/core/thread.h"
#include "client/data/wiki_info.h"
#include "client/data/wiki_record.h"
#include "client/ui/gui_post.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"
#include "client/ui/worker_fetch.h"

namespace vardant::ui {

namespace {

using data::deep_get;

const QString kNoMissions = QStringLiteral("No missions in this chain yet.");
const QString kNoDependencies = QStringLiteral("No dependency information available.");

QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

}  // namespace

MissionChainDetailView::MissionChainDetailView(DetailViewArgs args, QWidget* parent)
    : InfoDetailView(std::move(args), parent) {
    build();
}

void MissionChainDetailView::build() {
    const Json& chain = item();
    const QString planet = name_text(deep_get(chain, "Planet"));
    add_picture_and_title("missionchain", badge_and_subtitle(QStringLiteral("Mission Chain"), planet));
    add_headline({{QStringLiteral("Type"), or_dash(plain_value(deep_get(chain, "Properties", "Type")))},
                  {QStringLiteral("Planet"), planet.isEmpty() ? QStringLiteral("N/A") : planet}});
    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    missions_row_ = general->add_stat_row(QStringLiteral("Missions"), QStringLiteral("Loading..."));
    add_section(general);
    add_description();

    missions_ = new DataSection(QStringLiteral("Missions in Chain"), {}, true, this);
    missions_->set_loading();
    add_article_section(missions_);
    dependencies_ = new DataSection(QStringLiteral("Mission Dependencies"), {}, false, this);
    dependencies_->set_loading();
    add_article_section(dependencies_);

    // Connected before the fetch starts so that no reply goes unheard, and after the row and both
    // sections exist, since fill() uses them without a null check.
    connect(this, &MissionChainDetailView::chain_detail_loaded, this, &MissionChainDetailView::fill);
    auto client = args().data_client;
    if (!client) {
        fill_empty();
        return;
    }
    fetch_then_post(
        "chain-detail", QPointer<MissionChainDetailView>(this),
        [client, chain_name = data::get_item_name(chain)] {
            // No answer and an answer that is not an object both become an empty object, so fill()
            // has one shape to deal with and reports 0 missions for it.
            const std::optional<Json> detail = client->get_mission_chain_detail(chain_name);
            return detail && detail->is_object() ? *detail : Json::object();
        },
        [](MissionChainDetailView& view, const Json& answer) { emit view.chain_detail_loaded(answer); });
}

// The two sections are filled independently: a chain with three missions but no edges shows a
// table of three rows above and the text about missing dependency information below.
void MissionChainDetailView::fill(const Json& chain) {
    // The first call wins, even when it brought an empty object; later ones leave the page as it
    // is.
    if (filled_) return;
    filled_ = true;
    const Json& missions = deep_get(chain, "Missions");
    // A missing Missions value, or one that is not an array, counts as 0 and so takes the no-data
    // branch.
    const size_t count = missions.is_array() ? missions.size() : 0;
    missions_row_->set_value(QString::number(count));
    if (count > 0) {
        Json rows = Json::array();
        for (const Json& mission : missions) {
            const std::string name = data::get_item_name(mission);
            rows.push_back(
                {{"Mission", name},
                 {"Type", or_dash(plain_value(deep_get(mission, "Properties", "Type"))).toStdString()},
                 {"Planet", or_dash(name_text(deep_get(mission, "Planet"))).toStdString()},
                 {"Cooldown", data::format_cooldown(deep_get(mission, "Properties", "CooldownDuration"))}});
        }
        missions_->set_subtitle(QString::number(count) + " missions");
        missions_->set_content(info_table(QStringLiteral("Missions in Chain"),
                                          {"Mission", "Type", "Planet", "Cooldown"}, std::move(rows), true,
                                          std::nullopt, 0, missions_->body()));
    } else {
        missions_->set_subtitle(QStringLiteral("No data"));
        missions_->set_content(no_data_label(kNoMissions));
    }
    Json edges = data::chain_edge_rows(deep_get(chain, "Graph"));
    if (!edges.empty()) {
        // The size has to be read before edges is moved into the table below.
        dependencies_->set_subtitle(QString::number(edges.size()) + " dependencies");
        dependencies_->set_content(info_table(QStringLiteral("Mission Dependencies"),
                                              {"Prerequisite", "Unlocks"}, std::move(edges), false,
                                              std::nullopt, 0, dependencies_->body()));
    } else {
        dependencies_->set_subtitle(QStringLiteral("No data"));
        dependencies_->set_content(no_data_label(kNoDependencies));
    }
}

void MissionChainDetailView::fill_empty() {
    // fill() goes first because it writes a count of 0 into the missions row, which "N/A" then
    // replaces; in the other order the page would claim 0 missions without having asked.
    fill(Json::object());
    missions_row_->set_value(QStringLiteral("N/A"));
}

}  // namespace vardant::ui
