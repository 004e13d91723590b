#pragma once
// The weapon calculator of the item detail card: the tab in a stand-in for
// the card with its stats panel beside it, the search field's drop-down, and
// the panel alone. The lists come from an in-process fake of their own (the
// calculator fixtures, or the loadout fixtures for the ranged weapon); the
// calculator runs the contract scripts with the helper of --js-host, and
// without a usable helper the figures are fixed ones.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class CalcShotView {
    ranged,
    melee,
    popup,
    stats_default,
};

QImage itemoverlay_calc_shot(ShotContext& context, CalcShotView view);

// The tier and construction cost calculators in the card stand-in, on the
// markup fixtures' own fake, with stored markups in a private package folder.
enum class CostShotView {
    tiers_custom,
    tiers_market,
    construction,
};

QImage itemoverlay_cost_shot(ShotContext& context, CostShotView view);

}  // namespace vardant::tools
