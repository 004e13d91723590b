#pragma once
// The bench of the information views' tests: records from the wiki fixtures
// (the planet lists of locations flattened), views built on the real data
// client over the fake, and their dumps against the goldens.
#include <memory>
#include <string>
#include <vector>

#include "client/api/http_client.h"
#include "client/ui/pages/wiki/detail_view.h"
#include "tests/ui/pages/wiki/wiki_test_support.h"

namespace vardant::ui {
class FancyTable;
}

namespace vardant::test {

class InfoViewsTest : public WikiTest {
protected:
    Json record(const std::string& list, const std::string& name);
    ui::DetailViewArgs view_args(Json item);
    std::unique_ptr<ui::WikiDetailView> make_view(const std::string& page_type, const std::string& list,
                                                  const std::string& name);
    // The dump equals tests/fixtures/wiki/golden/views/<golden>.txt.
    static void expect_golden(const ui::WikiDetailView& view, const std::string& golden);
    static bool has(const std::vector<std::string>& lines, const std::string& line);

    struct PictureCase {
        const char* page_type;
        const char* list;
        const char* name;
        const char* path;  // the picture request the view makes
    };
    // Each view asks once for its picture, of its own kind.
    void expect_pictures(const std::vector<PictureCase>& cases);

    std::shared_ptr<api::HttpClient> pictures_ = std::make_shared<api::HttpClient>();
};

// The texts of one column of a section table in display order (sort applied).
std::vector<std::string> displayed_column(const ui::FancyTable& table, int column);

}  // namespace vardant::test
