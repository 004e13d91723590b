#pragma once
// The loadout editor page's shots: each builds the page on the tool's
// services, with its cache inside the tool's temporary folder and the
// calculator on the contract scripts (helper from --js-host).
#include <QImage>

#include <filesystem>
#include <string>

namespace vardant::tools {

// The calculator scripts of the loadout shots and the item card's weapon calculator.
inline constexpr char CONTRACT_SCRIPTS[] = VARDANT_SOURCE_DIR "/tests/fixtures/loadout/scripts/contract";

struct ShotContext;

// The calculator helper of the shots: --js-host (VARDANT_JS_HOST), else the
// build folder's vardant-js-host.
std::filesystem::path shot_js_host();

enum class LoadoutView {
    weapon_ranged,
    weapon_melee,
    armor,
    healing,
    settings,
    accessories,
    sets,
    no_scripts,
    suggestions,
    menu_more,
    question_unsaved,
    question_conflict,
    question_delete,
    dialog_import,
    dialog_share,
};

QImage loadout_shot(ShotContext& context, LoadoutView view);

}  // namespace vardant::tools
