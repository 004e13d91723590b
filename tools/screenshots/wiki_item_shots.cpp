/*
 * Maps the short name of an item shot to a page type, a fixture list and a record name, and has
 * wiki_detail_shot draw that record. A name missing from the table gives a null image. One entry,
 * the weapon at tier 4, also passes a step that acts on the loaded view before it is grabbed.
 */
#include "tools/screenshots/wiki_item_shots.h"

#include <array>

#include "client/ui/pages/wiki/detail_view.h"
#include "client/ui/pages/wiki/tiers_widget.h"
#include "tools/screenshots/wiki_shots.h"

namespace vardant::tools {

namespace {

struct ItemShot {
    std::string_view which;
    const char* page_type;
    const char* list;
    const char* name;
};

// The first entry with a matching `which` wins, so these names must stay unique. Two entries may
// share a record, as the two weapon shots do.
constexpr std::array<ItemShot, 9> kItemShots{{
    {"weapon", "weapons", "weapons", "Sample Rifle"},
    {"weapon-tier4", "weapons", "weapons", "Sample Rifle"},
    {"amplifier", "weaponamplifiers", "weaponamplifiers", "Sample Amp"},
    {"armorset", "armorsets", "armorsets", "Sample Armor"},
    {"vehicle", "vehicles", "vehicles", "Sample Quad"},
    {"pet", "pets", "pets", "Sample Pet"},
    {"blueprint", "blueprints", "blueprints", "Sample Blueprint"},
    {"medicalchip", "medicalchips", "medicalchips", "Sample Heal Chip"},
    {"excavator", "excavators", "excavators", "Sample Excavator"},
}};

}  // namespace

QImage wiki_item_shot(ShotContext& context, const std::string& which) {
    for (const ItemShot& shot : kItemShots) {
        if (shot.which != which) continue;
        std::function<void(ui::WikiDetailView&)> prepare;
        if (which == "weapon-tier4") {
            prepare = [](ui::WikiDetailView& view) {
                // A view without a tiers widget is left as it is, and the shot then shows it
                // unchanged.
                if (auto* tiers = view.findChild<ui::TiersWidget*>()) tiers->select_tier(4);
            };
        }
        return wiki_detail_shot(context, shot.page_type, shot.list, shot.name, prepare);
    }
    return {};
}

}  // namespace vardant::tools
