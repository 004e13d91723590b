#pragma once
// The one table from a page type to its detail view. The views of their own
// (weapons, armour sets, tools, mobs ...) replace their rows as they arrive;
// until then those rows build the generic item view. Nothing registers itself.
#include <string_view>

#include "client/ui/pages/wiki/detail_view.h"

namespace vardant::ui {

WikiDetailView* make_detail_view(std::string_view page_type_id, DetailViewArgs args,
                                 QWidget* parent = nullptr);

}  // namespace vardant::ui
