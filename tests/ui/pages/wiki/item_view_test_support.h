#pragma once
// The item views' test bench: the wiki bench with a private package folder
// (so the markup stores live in a temporary folder), a signed-out client
// beside the signed-in one, and views built from the fixture lists.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/ui/pages/wiki/item_view_layout.h"
#include "tests/ui/pages/wiki/wiki_test_support.h"

namespace vardant::test {

class ItemViewTest : public WikiTest {
protected:
    ItemViewTest();

    Json record(const std::string& list, const std::string& name);
    ui::DetailViewArgs view_args(Json item, std::shared_ptr<api::VardantClient> client = nullptr);
    // The view of a page type, shown, once both article cards are filled.
    std::unique_ptr<ui::ItemDetailView> loaded_view(const std::string& page_type, const std::string& list,
                                                    const std::string& name,
                                                    std::shared_ptr<api::VardantClient> client = nullptr);
    std::filesystem::path package_dir() const { return dir_.path() / "package"; }
    // The stored file as JSON; null while it is missing.
    Json stored(const std::filesystem::path& path) const;
    // The account value of a preference key; null without one.
    Json account_value(const std::string& key);
    ui::WikiTiming fast_timing() const;

    ScopedAppPaths paths_;
    FixedTokenSource no_token_{std::nullopt};
    std::shared_ptr<api::VardantClient> signed_out_;
};

bool has_line(const std::vector<std::string>& lines, const std::string& line);
// Cells joined by "|", as the view dump writes them.
std::string joined_cells(const std::vector<QString>& cells);
std::vector<std::string> joined_rows(const std::vector<std::vector<QString>>& rows);

}  // namespace vardant::test
