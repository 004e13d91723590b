/*
 * Takes the wiki's pictures in two ways. The window shots switch the shared main window to the
 * wiki page, drive that page and grab the whole window once the context is quiet. The detail shots
 * build a separate view from a fixture record in a host of their own and grab only the view.
 * Content arrives through the event loop, so each step waits for a visible result or a signal, and
 * a required wait that runs out gives a null image.
 */
#include "tools/screenshots/wiki_shots.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "client/api/http_client.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/item_view_layout.h"
#include "client/ui/pages/wiki/mission_chain_view.h"
#include "client/ui/pages/wiki/wiki_page.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"

namespace vardant::tools {

namespace {

// The sidebar switch comes first, so that the wiki is the page on show when the window is grabbed;
// callers must handle a null result.
ui::WikiPage* wiki_page(ShotContext& context) {
    context.window.sidebar_->set_active(ui::PAGE_WIKI);
    return context.window.findChild<ui::WikiPage*>();
}

QImage grab_window(ShotContext& context) {
    context.wait_until_quiet();
    return context.window.grab().toImage();
}

}  // namespace

QImage wiki_window_shot(ShotContext& context, const QStringList& path) {
    ui::WikiPage* page = wiki_page(context);
    if (!page) return {};
    page->navigate_to(path);
    if (!path.isEmpty() && !test::run_events_until([&] { return page->current_content() != nullptr; }, 10000))
        return {};
    // Only a two-part path waits for its leaf's table here. A one-part path is done once the page
    // has content, which is why wiki_maturities_shot awaits the "Mobs" table itself.
    if (path.size() == 2 &&
        !test::run_events_until([&] { return page->leaf_table(path.back()) != nullptr; }, 10000))
        return {};
    return grab_window(context);
}

QImage wiki_maturities_shot(ShotContext& context) {
    ui::WikiPage* page = wiki_page(context);
    if (!page) return {};
    page->navigate_to({QStringLiteral("Mobs")});
    if (!test::run_events_until([&] { return page->leaf_table(QStringLiteral("Mobs")) != nullptr; }, 10000))
        return {};
    // The spy must exist before the toggle is chosen, or a load that finishes at once would go
    // uncounted and the wait would run out.
    QSignalSpy loaded(page, &ui::WikiPage::alt_data_loaded);
    page->choose_toggle(QStringLiteral("Mobs"), true);
    if (!test::run_events_until([&] { return loaded.count() > 0; }, 10000)) return {};
    QImage image = grab_window(context);
    // The main window is shared between shots, so the toggle goes back once the image is taken;
    // otherwise later shots would find the maturities chosen.
    page->choose_toggle(QStringLiteral("Mobs"), false);
    return image;
}

QImage wiki_search_shot(ShotContext& context) {
    ui::WikiPage* page = wiki_page(context);
    if (!page) return {};
    const Json hits = Json::parse(R"json([
        {"Name": "Sample Rifle", "Type": "Weapon"}, {"Name": "Atrox", "Type": "Mob"},
        {"Name": "Practice Pistol (L)", "Type": "Weapon"}, {"Name": "Sample Armor", "Type": "ArmorSet"},
        {"Name": "Lysterium Ingot", "Type": "Material"}])json");
    // The hits are handed straight to the page, so the picture does not depend on a search request
    // or its ranking.
    page->show_search_results(QStringLiteral("Sample"), hits);
    return grab_window(context);
}

QImage wiki_detail_shot(ShotContext& context, const std::string& page_type, const std::string& list,
                        const std::string& name, const std::function<void(ui::WikiDetailView&)>& prepare) {
    Json record;
    const Json fixture = context.fake.fixture("pub/" + list);
    // Locations come as planet → records.
    for (const auto& [key, value] : fixture.items()) {
        // A flat list yields single records here; each is wrapped in an array of one, so both
        // shapes run through the same inner loop.
        for (const Json& entry : value.is_array() ? value : Json::array({value})) {
            // There is no early exit: if a name occurs twice, the last record is the one shown.
            if (entry.value("Name", "") == name) record = entry;
        }
    }
    // Other fixture sets lack the record: the view of its bare name still shows the layout.
    if (record.is_null()) record = Json{{"Name", name}};
    AppServices& services = context.shell.services();
    ui::DetailViewArgs args;
    args.item = record;
    args.vardant_base_url = site_base_url(services.settings());
    args.data_client = services.data_client();
    args.pictures = std::make_shared<api::HttpClient>();
    // The view's background comes from a host styled before the view is made:
    // a style sheet set on the filled view would restyle all of it.
    auto host = std::make_unique<QWidget>();
    host->setStyleSheet(QStringLiteral("vardant--ui--WikiDetailView { background: #1a1a1a; }"));
    auto* host_layout = new QVBoxLayout(host.get());
    host_layout->setContentsMargins(0, 0, 0, 0);
    // The host is the view's parent and deletes it, so the host has to live until the grab at the
    // end.
    auto* view = ui::make_detail_view(page_type, std::move(args), host.get());
    host_layout->addWidget(view);
    // Views that fetch more than their picture are shot once that is in.
    std::function<bool()> filled = [] { return true; };
    if (auto* item_view = qobject_cast<ui::ItemDetailView*>(view)) {
        // The spy is shared because std::function needs a copyable callable and a QSignalSpy
        // cannot be copied. It is connected before the event loop runs again, so a load finishing
        // during the waits below is counted.
        auto usage = std::make_shared<QSignalSpy>(item_view, &ui::ItemDetailView::usage_loaded);
        filled = [usage] { return usage->count() > 0; };
    } else if (auto* chain = qobject_cast<ui::MissionChainDetailView*>(view)) {
        filled = [chain] { return chain->filled(); };
    }
    view->setAttribute(Qt::WA_StyledBackground);
    view->setFixedWidth(1100);
    host->show();
    // Missing content fails the shot, whereas the result of the picture wait below is dropped: a
    // slow picture still leaves a usable view.
    if (!test::run_events_until(filled, 10000)) return {};
    // Records without a picture start no download.
    (void)test::run_events_until([&] { return !view->picture_loading(); }, SHOT_WAIT_MS);
    context.wait_until_quiet();
    if (prepare) prepare(*view);
    // The height is taken after `prepare`, since a choice made there can change how much the view
    // has to show. The short event run that follows lets the layout settle at the new size before
    // the grab.
    view->setFixedHeight(view->sizeHint().height());
    test::run_events_for(50);
    return view->grab().toImage();
}

}  // namespace vardant::tools
