/*
 * Turns wiki fixture records into live detail views and checks what they show and fetch. A record
 * is found by name in a fixture list, packed into view arguments together with the shared data
 * client, the opener and the picture client, and handed to the view factory, which picks the
 * widget by page type. The finished view is then dumped and compared with a golden text, or
 * watched until its picture has come. A free helper reads a table column in the order the user
 * sees it.
 */
#include "tests/ui/pages/wiki/info_views_support.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/widgets/fancy_table.h"
#include "client/ui/widgets/fancy_table_row.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/pages/wiki/view_dump.h"

namespace vardant::test {

Json InfoViewsTest::record(const std::string& list, const std::string& name) {
    const Json fixture = fake_.fixture("pub/" + list);
    // Pointers into fixture, which must outlive them. An object of two planets gives two lists to
    // search, a plain array gives one; the first record with the name wins.
    std::vector<const Json*> lists;
    if (fixture.is_object()) {
        for (const auto& [planet, records] : fixture.items()) lists.push_back(&records);
    } else {
        lists.push_back(&fixture);
    }
    for (const Json* records : lists) {
        for (const Json& entry : *records) {
            if (entry.value("Name", "") == name) return entry;
        }
    }
    // A function with a return value cannot use ASSERT, so a missing record marks the test failed
    // and an empty object goes back to the caller.
    ADD_FAILURE() << name << " is not in " << list;
    return Json::object();
}

ui::DetailViewArgs InfoViewsTest::view_args(Json item) {
    ui::DetailViewArgs args;
    args.item = std::move(item);
    args.vardant_base_url = fake_.site_base();
    args.data_client = data_;
    args.url_opener = &opener_;
    args.pictures = pictures_;
    args.timing.copy_icon_restore = std::chrono::milliseconds(50);
    return args;
}

std::unique_ptr<ui::WikiDetailView> InfoViewsTest::make_view(const std::string& page_type,
                                                             const std::string& list,
                                                             const std::string& name) {
    std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view(page_type, view_args(record(list, name))));
    view->resize(1052, 900);
    view->show();
    return view;
}

void InfoViewsTest::expect_golden(const ui::WikiDetailView& view, const std::string& golden) {
    std::ifstream in(fixture_path("wiki/golden/views") / (golden + ".txt"));
    // ASSERT leaves this function only; the calling test runs on.
    ASSERT_TRUE(in) << golden;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    EXPECT_EQ(dump_view(view), expected) << golden;
}

bool InfoViewsTest::has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void InfoViewsTest::expect_pictures(const std::vector<PictureCase>& cases) {
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.path);
        auto view = make_view(c.page_type, c.list, c.name);
        // Counts signals from here on, after the view is already shown, so the picture has to
        // finish later, inside wait_for.
        QSignalSpy finished(view.get(), &ui::WikiDetailView::picture_finished);
        ASSERT_TRUE(wait_for([&] { return finished.count() == 1; }));
        EXPECT_EQ(requests_to("GET", c.path), 1u);
    }
}

std::vector<std::string> displayed_column(const ui::FancyTable& table, int column) {
    auto list = table.body()->widget()->findChildren<ui::FancyTableRow*>();
    std::vector<ui::FancyTableRow*> rows;
    for (auto* row : list) {
        // Judged relative to the table, so rows hidden by a filter drop out even if the window
        // itself is not shown.
        if (row->isVisibleTo(&table)) rows.push_back(row);
    }
    // findChildren follows the object tree, which says nothing about sorting.
    std::sort(rows.begin(), rows.end(),
              [](auto* a, auto* b) { return a->display_position() < b->display_position(); });
    std::vector<std::string> texts;
    for (auto* row : rows) texts.push_back(row->text(column).toStdString());
    return texts;
}

}  // namespace vardant::test
