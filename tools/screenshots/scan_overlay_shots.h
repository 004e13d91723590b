#pragma once
// The scan overlays' shots: the summary panel (running, collapsed, complete),
// the highlight window with and without its debug outlines, and the question
// Mark Complete asks before a value drops.
#include <QImage>

#include <string_view>

namespace vardant::tools {

struct ShotContext;

// The shot of that name ("scan_summary", ...); a null image for an unknown name.
QImage scan_overlay_shot(ShotContext& context, std::string_view name);

}  // namespace vardant::tools
