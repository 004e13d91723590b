#pragma once
// The Skills page's shots: the page in each tab and view, a card, and the
// page's boxes.
#include <QImage>

#include <string_view>

namespace vardant::tools {

struct ShotContext;

// The shot of that name ("loading", "skills_grid", ...); a null image for an unknown name.
QImage skills_shot(ShotContext& context, std::string_view name);

}  // namespace vardant::tools
