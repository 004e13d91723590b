#pragma once
// A wiki detail view as lines of text, read through its blocks' own
// accessors: "tier1|LABEL|VALUE", "CARD|LABEL|VALUE", "section|TITLE|SUBTITLE",
// "TITLE|rowN|cells…" for the tables inside article cards (a plain table's
// badges as their texts, its copy button as the waypoint), "CARD|LABEL" for
// a damage grid, "CARD|waypoint|/wp […]" for a waypoint button, and
// "desc|visible" or "desc|hidden". Shared by the view tests and the wiki tool.
#include <string>
#include <vector>

namespace vardant::ui {
class WikiDetailView;
}

namespace vardant::test {

std::vector<std::string> dump_view(const ui::WikiDetailView& view);

}  // namespace vardant::test
