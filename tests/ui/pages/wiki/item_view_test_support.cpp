/*
 * Supplies item view tests with loaded views, fixture records and readers for what a view saved. A
 * view is built from a named record and optional account client, then held back until its usage
 * data has arrived, so tests start from filled cards. What a view stores can be read back from a
 * file or from the account's preferences. Small text helpers put dumps and table rows into
 * comparable lines.
 */
#include "tests/ui/pages/wiki/item_view_test_support.h"

#include <QSignalSpy>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/data/markup_stores.h"
#include "client/ui/pages/wiki/detail_dispatch.h"

namespace vardant::test {

// no_token_ is declared before signed_out_, so it exists by the time the client is built from it.
ItemViewTest::ItemViewTest()
    : paths_(AppPaths{dir_.path() / "package", std::nullopt}),
      signed_out_(std::make_shared<api::VardantClient>(config_, no_token_)) {}

Json ItemViewTest::record(const std::string& list, const std::string& name) {
    // Takes flat lists: value() throws on an entry that is not an object.
    for (const Json& entry : fake_.fixture("pub/" + list)) {
        if (entry.value("Name", "") == name) return entry;
    }
    ADD_FAILURE() << name << " is not in " << list;
    return Json::object();
}

ui::WikiTiming ItemViewTest::fast_timing() const {
    ui::WikiTiming timing;
    // Shortens the save delay so that tests waiting for a stored value finish quickly.
    timing.save_debounce = std::chrono::milliseconds(20);
    return timing;
}

ui::DetailViewArgs ItemViewTest::view_args(Json item, std::shared_ptr<api::VardantClient> client) {
    ui::DetailViewArgs args;
    args.item = std::move(item);
    args.vardant_base_url = fake_.site_base();
    args.data_client = data_;
    args.vardant_client = std::move(client);
    args.url_opener = &opener_;
    args.timing = fast_timing();
    return args;
}

std::unique_ptr<ui::ItemDetailView> ItemViewTest::loaded_view(const std::string& page_type,
                                                              const std::string& list,
                                                              const std::string& name,
                                                              std::shared_ptr<api::VardantClient> client) {
    std::unique_ptr<ui::ItemDetailView> view(qobject_cast<ui::ItemDetailView*>(
        ui::make_detail_view(page_type, view_args(record(list, name), std::move(client)))));
    // The cast gives null when the page type makes another kind of view. EXPECT records that and
    // null is returned, so callers need their own check before using the view.
    EXPECT_NE(view, nullptr);
    if (!view) return view;
    // Has to be connected before the event loop runs again, or the one signal waited for could be
    // missed.
    QSignalSpy usage(view.get(), &ui::ItemDetailView::usage_loaded);
    EXPECT_TRUE(wait_for([&] { return usage.count() == 1; }));
    view->resize(1100, 900);
    view->show();
    return view;
}

Json ItemViewTest::stored(const std::filesystem::path& path) const {
    return data::read_json_file(path).value_or(Json());
}

Json ItemViewTest::account_value(const std::string& key) {
    const auto preferences = site_->get_preferences();
    // A failed request and an absent key both read as null.
    if (!preferences || !preferences->contains(key)) return Json();
    return (*preferences)[key];
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined_cells(const std::vector<QString>& cells) {
    std::string line;
    // The bar goes in before a cell once the line has text: "Torso", "", "4.00" become
    // "Torso||4.00".
    for (const QString& cell : cells) line += (line.empty() ? "" : "|") + cell.toStdString();
    return line;
}

std::vector<std::string> joined_rows(const std::vector<std::vector<QString>>& rows) {
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(joined_cells(row));
    return lines;
}

}  // namespace vardant::test
