/*
 * Pictures the search bar in each of its views, and three other overlays side by side. The bar
 * gets a scripted search function in place of a service, so typing "Blade" or "zzz" leads to a
 * known result. Each view is reached by acting on the real widgets and then running events until
 * the expected state appears. Focus matters throughout, because an open result list closes when
 * the field loses it.
 */
#include "tools/screenshots/search_bar_shots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "client/core/config.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/overlay/search_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

// 25 hits that all match "Blade", so the list is cut at ten.
Json scripted_hits(const std::string& query) {
    Json hits = Json::array();
    // The one query without hits, used by the view that shows what the bar offers when nothing is
    // found.
    if (query == "zzz") return hits;
    const char* kinds[] = {"Weapon", "Armor", "Mob", "Blueprint", "Material"};
    for (int i = 0; i < 25; ++i) {
        // The letter and the number both follow i, so every name is distinct: "Blade A Mk 0" is a
        // Weapon and the last, "Blade Y Mk 24", a Material (24 % 5 = 4). Above 25 the letter would
        // run past Z.
        hits.push_back(
            Json{{"Name", "Blade " + std::string(1, static_cast<char>('A' + i)) + " Mk " + std::to_string(i)},
                 {"Type", kinds[i % 5]}});
    }
    return hits;
}

}  // namespace

QImage search_bar_shot(ShotContext& context, SearchBarView view) {
    AppConfig& config = context.shell.config();
    config.set_search_overlay_position({100, 100});
    QPointer<overlay::SearchOverlayWidget> bar = new overlay::SearchOverlayWidget(
        overlay::SearchOverlayArgs{config, context.shell.config_path(), nullptr, nullptr, scripted_hits,
                                   std::chrono::milliseconds(1), nullptr});
    if (!test::run_events_until_exposed(bar)) return {};
    // Shown, the bar is activated and its field takes the focus, selecting its
    // text: what is typed comes after that.
    (void)test::run_events_until([&] { return bar->isActiveWindow() && bar->field()->hasFocus(); }, 2000);
    std::vector<QWidget*> windows{bar.data()};
    std::unique_ptr<overlay::CategoryPickerDialog> picker;
    // Views record a failed wait here and do not return, so the picker and the bar are still
    // released at the end.
    bool ready = true;
    switch (view) {
        case SearchBarView::idle:
            break;
        case SearchBarView::focused:
            bar->focus_search();
            ready = test::run_events_until([&] { return bar->field()->hasFocus(); }, 2000);
            break;
        case SearchBarView::results:
            bar->focus_search();
            bar->field()->setText("Blade");
            // Ten rows out of 25 hits show that the list is filled and cut. The Down keys come
            // only after that, since before it there are no rows to move through.
            ready = test::run_events_until([&] { return bar->row_widgets().size() == 10; }, 5000);
            QTest::keyClick(bar->field(), Qt::Key_Down);
            QTest::keyClick(bar->field(), Qt::Key_Down);
            break;
        case SearchBarView::menu:
            QTest::mouseClick(bar->menu_button(), Qt::LeftButton);
            break;
        case SearchBarView::not_found:
            bar->field()->setText("zzz");
            // Waits for the label's presence by its object name, as an empty result has no rows to
            // count.
            ready =
                test::run_events_until([&] { return bar->findChild<QLabel*>("addToWiki") != nullptr; }, 5000);
            break;
        case SearchBarView::unread:
            bar->set_unread_count(3);
            break;
        case SearchBarView::category_picker:
            picker = std::make_unique<overlay::CategoryPickerDialog>(site_base_url(config));
            picker->move(500, 100);
            picker->show();
            ready = test::run_events_until_exposed(picker.get());
            // Added after the bar, so the picker is painted above it wherever they overlap.
            windows.push_back(picker.get());
            break;
    }
    // The shot's only window is activated on show, which the game never lets happen.
    // The views of an open result list keep the focus: the list closes with it.
    const bool list_open = view == SearchBarView::focused || view == SearchBarView::results ||
                           view == SearchBarView::menu || view == SearchBarView::not_found;
    if (!list_open) bar->field()->clearFocus();
    // Checked last, after the focus handling, so a menu that has closed in the meantime gives no
    // picture.
    if (view == SearchBarView::menu) ready = ready && bar->menu_open();
    QCoreApplication::processEvents();
    // The windows are grabbed while both still exist; `windows` only borrows them, and they are
    // destroyed right after.
    QImage image = ready ? compose_overlay_shot(windows) : QImage();
    picker.reset();
    delete bar;
    return image;
}

QImage standins_shot(ShotContext& context) {
    AppConfig& config = context.shell.config();
    const auto path = context.shell.config_path();
    config.set_detail_overlay_position({40, 60});
    config.set_map_overlay_position({400, 60});
    config.set_exchange_overlay_position({730, 60});
    // Owns the three overlays, so they are also destroyed when a wait below fails and the function
    // returns early.
    std::vector<std::unique_ptr<QWidget>> overlays;
    overlays.emplace_back(new overlay::item_card::DetailOverlayWidget(
        {Json{{"Name", "Arctic Long Blade, Mk 2"}, {"Type", "Weapon"}}, config, path, nullptr, nullptr,
         nullptr}));
    // Static, so it outlives each overlay that this function creates.
    static platform::RecordingUrlOpener map_links;
    auto* map = new overlay::MapOverlay({.config = config,
                                         .config_path = path,
                                         .data_client = nullptr,
                                         .manager = nullptr,
                                         .url_opener = map_links});
    map->open_at_location("Calypso", 42);
    overlays.emplace_back(map);
    auto* exchange =
        new overlay::ExchangeOverlay({config, path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    exchange->set_wants_visible(true);
    overlays.emplace_back(exchange);
    // Borrowed pointers in the order of creation, which is also the painting order. With left
    // edges at 40, 400 and 730 and the same top of 60, the overlays stand in a row.
    std::vector<QWidget*> windows;
    for (auto& overlay : overlays) {
        if (!test::run_events_until_exposed(overlay.get())) return {};
        windows.push_back(overlay.get());
    }
    // One more turn for all three together, since an overlay exposed early may have received
    // events while the others were waited for.
    QCoreApplication::processEvents();
    return compose_overlay_shot(windows);
}

}  // namespace vardant::tools
