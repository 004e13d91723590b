#pragma once
// The wiki page's shots: the window at the overview, a grid, two leaves and
// the search results, and detail views grabbed whole.
#include <QImage>
#include <QStringList>
#include <functional>
#include <string>

#include "tools/screenshots/shot_table.h"

namespace vardant {
namespace ui {
class WikiDetailView;
}
}  // namespace vardant

namespace vardant::tools {

// The main window on the wiki at `path` (leaves wait for their table).
QImage wiki_window_shot(ShotContext& context, const QStringList& path);
QImage wiki_maturities_shot(ShotContext& context);
QImage wiki_search_shot(ShotContext& context);
// The detail view of one record, 1100 px wide and as high as it needs;
// `prepare` acts on the view once it has loaded (a click, a choice).
QImage wiki_detail_shot(ShotContext& context, const std::string& page_type, const std::string& list,
                        const std::string& name,
                        const std::function<void(ui::WikiDetailView&)>& prepare = {});

}  // namespace vardant::tools
