#pragma once
// The wiki's item views grabbed whole, 1100 px wide: weapon (also with tier 4
// chosen in its calculator), amplifier, armor set, vehicle, pet, blueprint,
// medical chip and excavator.
#include <QImage>
#include <string>

#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

// `which` is the part of the shot's name after "wiki-detail-".
QImage wiki_item_shot(ShotContext& context, const std::string& which);

}  // namespace vardant::tools
