#pragma once
// One detail view for finders, excavators, scanners, refiners, teleportation
// and effect chips and misc tools: the headline and badge follow the page
// type; performance, economy, skill, mindforce, effects and properties
// cards, the tier calculator and the acquisition and usage cards. GUI thread.
#include <string_view>

#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

struct ToolTypeInfo {
    std::string_view badge;
    std::string_view image_kind;
};
// The badge and picture kind of a tool page type ("Tool", "tool" for any other).
ToolTypeInfo TOOL_TYPE_INFO(std::string_view page_type);

class ToolDetailView : public ItemDetailView {
    Q_OBJECT
public:
    // An empty page type is "finders".
    explicit ToolDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
