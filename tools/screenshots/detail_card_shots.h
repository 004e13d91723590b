#pragma once
#include <QImage>

#include <string>

namespace vardant::tools {

struct ShotContext;

// The item detail card of {name, type} without a manager over the game's
// stand-in, on `tab` (empty: Details), once its fetches went quiet.
QImage detail_card_shot(ShotContext& context, const std::string& name, const std::string& type,
                        const std::string& tab = {}, bool minified = false, bool expanded = false);

}  // namespace vardant::tools
