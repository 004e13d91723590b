/*
 * Lists the pictures to take, each with a name, a description, a fixture folder and a function
 * that returns the image, and holds the helpers behind the main-window and title-bar entries.
 * shot_table() builds the list once; no window is touched until an entry's function is called with
 * a context. Entries with the same fixture folder can run one after another on the same window, so
 * the functions here first bring the window to the state they need and then remove what they
 * added. An empty image means that the view could not be reached.
 */
#include "tools/screenshots/shot_table.h"
#include "tools/screenshots/card_shots.h"
#include "tools/screenshots/dashboard_shots.h"
#include "tools/screenshots/detail_card_shots.h"
#include "tools/screenshots/exchange_shots.h"
#include "tools/screenshots/hunt_shots.h"
#include "tools/screenshots/inventory_shots.h"
#include "tools/screenshots/itemoverlay_shots.h"
#include "tools/screenshots/loadout_shots.h"
#include "tools/screenshots/maps_page_shots.h"
#include "tools/screenshots/maps_shots.h"
#include "tools/screenshots/overlay_shots.h"
#include "tools/screenshots/scan_overlay_shots.h"
#include "tools/screenshots/search_bar_shots.h"
#include "tools/screenshots/settings_shots.h"
#include "tools/screenshots/skills_shots.h"
#include "tools/screenshots/startup_shots.h"
#include "tools/screenshots/table_shots.h"
#include "tools/screenshots/wiki_item_shots.h"
#include "tools/screenshots/wiki_shots.h"

#include "client/ui/shell/main_window.h"
#include "client/ui/shell/search_popup.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/title_bar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>
#include "tests/support/ui/event_waits.h"

namespace vardant::tools {

// Shows the window, waits until the platform has exposed it, and grabs it. The window stays shown
// afterwards, so hiding or destroying it is left to the caller. An empty image is returned when
// the exposure does not come within the time the wait allows.
QImage shown_window_image(QWidget& window) {
    // show() only asks for the window; the exposure can arrive later through the event loop, which
    // is why a wait has to follow.
    window.show();
    if (!test::run_events_until_exposed(&window)) return QImage();
    // One more turn of the event loop handles what the exposure left queued, such as layout
    // requests, which could still change the picture.
    QCoreApplication::processEvents();
    // grab() renders the widget with its child widgets; a popup or dialog that is a window of its
    // own would not be in the picture.
    return window.grab().toImage();
}

namespace {

// Notes that a widget was shown, however briefly.
class ShowWatch : public QObject {
public:
    // Watching starts here, so a show before this point goes unseen. Qt drops an event filter when
    // the filter object is destroyed, so a watch on the stack needs no removal by hand. The widget
    // must not be null.
    explicit ShowWatch(QWidget* widget) { widget->installEventFilter(this); }
    // Goes from false to true and is not reset, so each wait needs a watch of its own.
    bool shown = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The event is noted at the moment of showing. Asking isVisible() from time to time would
        // miss a popup that is shown and hidden again between two checks.
        if (event->type() == QEvent::Show) shown = true;
        // False lets the event go on to the widget; true would swallow it and the popup would not
        // react to being shown.
        return false;
    }
};

// The shared way to take the main window once a page is chosen: first the running work settles,
// then the loading texts go away, then comes the grab. Callers must have set up the page before,
// since nothing here selects one.
QImage window_image(ShotContext& context) {
    // Comes first, since a page may put up its loading label only while this work is handled;
    // looking for labels at once could find none yet and end the wait too early.
    context.wait_until_quiet();
    (void)test::run_events_until([&] { return done_loading(context.window); }, SHOT_WAIT_MS);
    // Taken whatever the wait above brought: after SHOT_WAIT_MS a page that still loads is grabbed
    // with its loading text, whereas search_shot() gives an empty image when its popup does not
    // open.
    return context.window.grab().toImage();
}

// The fixture folders the shots are taken with.
constexpr char SERVICE[] = "service";
// These texts are paths below the fixtures root: run_parts() joins the two for the "--fixtures"
// argument. They are also the keys by which shot_parts() groups the shots, so two shots share a
// part only when their texts are equal. Changing the folder of one entry can therefore move it to
// another part.
constexpr char EXCHANGE[] = "exchange/service";
constexpr char HUNT[] = "hunt/service";
constexpr char INVENTORY[] = "inventory/service";
constexpr char ITEMOVERLAY[] = "itemoverlay/service";
// For the melee and popup views of the calculator. The ranged view takes LOADOUT and the default
// stats take SERVICE, so the calculator's shots are spread over several parts.
constexpr char CALCULATOR[] = "itemoverlay/calculator";
// For the views made with itemoverlay_cost_shot(): the two tier views and the construction view.
constexpr char MARKUPS[] = "itemoverlay/markups";
// Besides the Loadout page shots, the ranged view of the item card's calculator is taken with this
// one.
constexpr char LOADOUT[] = "loadout/service";
// For the map canvas, the maps_page_shot() views and the map overlay. The plain Maps page entry
// near the top of the table takes SERVICE.
constexpr char MAPS[] = "maps/service";
// Serves more than the news: the profile and society cards are taken with it too.
constexpr char NEWS[] = "news/service";
constexpr char SKILLS[] = "skills/service";
constexpr char WIKI[] = "wiki/service";

// Builds the table entry for one page of the main window. The index becomes part of the shot's
// name, so index 3 with the name "foo" gives "main-3-foo"; a changed page index therefore renames
// the shot. The page is not opened here but when the entry's function runs.
Shot page_shot(int index, const char* name, const char* view, const char* fixture) {
    return {std::string("main-") + std::to_string(index) + "-" + name, view, fixture,
            [index](ShotContext& context) {
                // The index is captured by value, because this runs long after page_shot() has
                // returned. Going through the sidebar is what has to switch the page stack, which
                // the next line checks.
                context.window.sidebar_->set_active(index);
                // Sidebar and page stack use the same numbers. If the stack did not follow, the
                // old page is still in front; an empty image then stands for the failure, so that
                // the picture of another page is not passed off under this name.
                if (context.window.pages_->currentIndex() != index)
                    return QImage();  // the page failed to build
                return window_image(context);
            }};
}

// The window with the results popup (a window of its own) painted where it
// stands on the screen.
QImage search_shot(ShotContext& context, const QString& query) {
    // The steps run in a fixed order: background page, empty field, hidden popup, focus, watch,
    // text. Each shot thus starts from the same state, whether the window is new or another search
    // has been taken on it.
    ui::MainWindow& window = context.window;
    window.sidebar_->set_active(ui::PAGE_DASHBOARD);
    QLineEdit* field = window.title_bar_->search_;
    // QLineEdit reports a text change only when the new text differs from the old. A field that
    // still held "lo" would stay silent when set to "lo" again, and the search would have no
    // change to react to.
    field->clear();
    // An already visible popup would get no new Show event, and the wait further down would run
    // out.
    window.title_bar_->search_popup_->hide();
    // A widget has the keyboard focus only while its window is active, so the window is activated
    // before the field asks for it.
    window.activateWindow();
    field->setFocus();
    QWidget* popup = window.title_bar_->search_popup_;
    // Set up before the text is entered, so that the popup cannot open unseen between the two.
    ShowWatch watch(popup);
    // Setting the text from code emits textChanged but not textEdited, so a search wired to the
    // latter would not start here.
    field->setText(query);
    // Up to 10 seconds for the popup to open. The query without results goes through here as well,
    // so the popup has to open for it too. When it does not, the empty image tells the caller, and
    // the query left in the field is cleared by the next search shot.
    if (!test::run_events_until([&] { return watch.shown; }, 10000)) return QImage();
    context.wait_until_quiet();
    // The offscreen platform activates every window it shows, and the main
    // window's deactivation hides the popup again; place it once more, as it
    // stands on a desktop.
    window.title_bar_->position_popup();
    // Holds the main window alone; the popup is added below, after position_popup() has set its
    // place.
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    // The popup's top left corner is turned into screen coordinates and from there into the
    // window's own. With the window at (100, 50) and the popup at (400, 90) it is painted at (300,
    // 40). What reaches beyond the window's edges is cut off, as the image does not grow. grab()
    // also renders a hidden widget, so it does not matter that the popup may have been hidden
    // again.
    painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    // Ended by hand, so that no painter is still active on the image when it is handed back.
    painter.end();
    // The popup would otherwise still be open when the next shot starts; its picture is already in
    // the image.
    popup->hide();
    // Empties the field so that the title bar in later shots shows no query.
    field->clear();
    return image;
}

}  // namespace

// True when no visible label below `root` shows a loading text, which also holds for a widget
// without labels. It only looks at the present state and does not wait; window_image() repeats the
// question through run_events_until().
bool done_loading(const QWidget& root) {
    // The search goes through all levels below the widget, not only its direct children, and the
    // list is made anew on each call, since pages may add and remove labels while they load.
    const auto labels = root.findChildren<QLabel*>();
    return std::none_of(labels.begin(), labels.end(), [](const QLabel* label) {
        // A label counts only when it and its parents are visible, so a loading text on a page
        // hidden in the stack does not hold up the shot. The text must begin with the word in this
        // spelling: "Loading items" counts, "Still loading" does not. A visible label that begins
        // this way for good would make each wait run its full time.
        return label->isVisible() && label->text().startsWith(QStringLiteral("Loading"));
    });
}

// The entries keep their written order, and shot_parts() preserves it within a fixture folder.
// Callers get a reference and may keep pointers to the entries, as the parts do: the vector is
// built once and is not changed afterwards.
const std::vector<Shot>& shot_table() {
    // Built on the first call and kept until the program ends. Names have to differ: a shot is
    // picked by name with "--only", and run_parts() merges the clip reports by name, where a
    // second entry of the same name would replace the first. A function that takes just the
    // context is named directly; where other arguments are needed, a small lambda passes them on.
    // The lambdas written here capture nothing, so they depend on nothing that could be gone when
    // they run.
    static const std::vector<Shot> table{
        {"main-0-dashboard", "Main window: Dashboard page", NEWS, dashboard_overview_shot},
        page_shot(ui::PAGE_WIKI, "wiki", "Main window: Wiki page, overview", WIKI),
        page_shot(ui::PAGE_MAPS, "maps", "Main window: Maps page", SERVICE),
        page_shot(ui::PAGE_SKILLS, "skills", "Main window: Skills page", SERVICE),
        page_shot(ui::PAGE_LOADOUT, "loadout", "Main window: Loadout page", LOADOUT),
        page_shot(ui::PAGE_INVENTORY, "inventory", "Main window: Inventory page", INVENTORY),
        page_shot(ui::PAGE_EXCHANGE, "exchange", "Main window: Exchange page", SERVICE),
        page_shot(ui::PAGE_SETTINGS, "settings", "Main window: Settings page", SERVICE),
        {"main-badges", "Main window: unread and update badges", SERVICE,
         [](ShotContext& context) {
             ui::MainWindow& window = context.window;
             window.sidebar_->set_active(ui::PAGE_DASHBOARD);
             // A count of three digits, so the picture shows how the badge deals with a wide
             // number.
             window.sidebar_->set_unread_count(100);
             // Only the indicator is asked for, with a fixed version text, so the picture does not
             // depend on the version of the program itself.
             window.title_bar_->show_update_available(QStringLiteral("1.5.0"));
             // The image is held in a variable, since the badges must be there while it is taken
             // and gone when the function returns.
             QImage image = window_image(context);
             // From here on the window is put back. Other SERVICE shots can follow in the same
             // process, and a count left behind would show up in their pictures.
             window.sidebar_->set_unread_count(0);
             window.title_bar_->hide_update_indicator();
             return image;
         }},
        {"search-popup", "Title-bar search: results for \"lo\"", SERVICE,
         [](ShotContext& context) { return search_shot(context, QStringLiteral("lo")); }},
        {"search-popup-empty", "Title-bar search: no result for \"zz\"", SERVICE,
         [](ShotContext& context) { return search_shot(context, QStringLiteral("zz")); }},
        {"fancy-table", "Table widget", SERVICE, [](ShotContext&) { return fancy_table_shot(); }},
        {"dialog-columns", "Table widget: column dialog", SERVICE,
         [](ShotContext&) { return column_dialog_shot(); }},
        {"overlay-toasts", "Toasts overlay", SERVICE, toasts_shot},
        {"overlay-notifications", "Notification history overlay", SERVICE,
         [](ShotContext& context) { return notifications_shot(context, false); }},
        {"overlay-notifications-unfolded", "Notification history overlay, entry unfolded", SERVICE,
         [](ShotContext& context) { return notifications_shot(context, true); }},
        {"overlay-confirm", "Confirmation overlay", SERVICE,
         [](ShotContext& context) { return confirm_shot(context, false); }},
        {"overlay-confirm-long", "Confirmation overlay, long text", SERVICE,
         [](ShotContext& context) { return confirm_shot(context, true); }},
        {"overlay-search-bar", "In-game search bar", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::idle); }},
        {"overlay-search-focused", "In-game search bar, focused", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::focused); }},
        {"overlay-search-results", "In-game search bar: results", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::results); }},
        {"overlay-search-menu", "In-game search bar: menu open", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::menu); }},
        {"overlay-search-not-found", "In-game search bar: nothing found", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::not_found); }},
        {"overlay-search-unread", "In-game search bar: unread badge", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::unread); }},
        {"overlay-category-picker", "In-game search bar: category picker", SERVICE,
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::category_picker); }},
        {"overlay-standins", "Overlay stand-ins: detail, map and exchange", SERVICE, standins_shot},
        {"itemoverlay-weapon", "Item detail card: weapon", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Long Blade", "Weapon"); }},
        {"itemoverlay-armor", "Item detail card: armor", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Guard Set", "ArmorSet"); }},
        {"itemoverlay-blueprint", "Item detail card: blueprint", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Long Blade Blueprint", "Blueprint"); }},
        {"itemoverlay-mob", "Item detail card: mob", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob"); }},
        {"itemoverlay-mob-damage", "Item detail card: mob damage", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Three Strikes", "Mob", "", false, true); }},
        {"itemoverlay-mob-maturities", "Item detail card: mob maturities", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob", "maturities"); }},
        {"itemoverlay-mob-loots", "Item detail card: mob loots", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob", "loots"); }},
        {"itemoverlay-mob-locations", "Item detail card: mob locations", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob", "locations"); }},
        {"itemoverlay-location", "Item detail card: location", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Hunting Ground", "Area"); }},
        {"itemoverlay-location-map", "Item detail card: location map", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Port Atlantis", "Location", "map"); }},
        {"itemoverlay-mission", "Item detail card: mission", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Hunt", "Mission"); }},
        {"itemoverlay-mission-rewards", "Item detail card: mission rewards", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Choice", "Mission", "rewards"); }},
        {"itemoverlay-vendor-offers", "Item detail card: vendor offers", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Trader", "Vendor", "offers"); }},
        {"itemoverlay-skill", "Item detail card: skill", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Aim", "Skill"); }},
        {"itemoverlay-strongbox", "Item detail card: strongbox", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Strongbox", "Strongbox"); }},
        {"itemoverlay-acquisition", "Item detail card: acquisition", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Foo Ingot", "Material", "acquisition"); }},
        {"itemoverlay-minified", "Item detail card: minified", ITEMOVERLAY,
         [](ShotContext& c) { return detail_card_shot(c, "Long Blade", "Weapon", "", true); }},
        {"itemoverlay-expanded", "Item detail card: expanded", ITEMOVERLAY,
         [](ShotContext& c) {
             // The last two arguments are flags that the shorter calls leave at their defaults.
             // The first of them is set for the minified card and the second for the expanded one,
             // so an expanded card has to pass false for the first to get at the second. The
             // damage view of a mob does the same.
             return detail_card_shot(c, "Foo Ingot", "Material", "acquisition", false, true);
         }},
        {"dialog-terms", "Terms of use dialog", SERVICE, [](ShotContext&) { return terms_dialog_shot(); }},
        {"splash", "Sign-in splash", SERVICE, [](ShotContext&) { return splash_shot(); }},
        {"dialog-update", "Update dialog", SERVICE,
         [](ShotContext&) { return update_dialog_shot(UpdateDialogView::Announcement); }},
        {"dialog-update-progress", "Update dialog, downloading", SERVICE,
         [](ShotContext&) { return update_dialog_shot(UpdateDialogView::Progress); }},
        {"dialog-changelog", "Changelog dialog", SERVICE,
         [](ShotContext&) { return update_dialog_shot(UpdateDialogView::ChangelogOnly); }},
        {"dialog-scan-roi", "Scan region dialog", SERVICE, scan_roi_dialog_shot},
        {"notification-center", "Notification centre", SERVICE, notification_center_shot},
        {"notification-rules", "Settings page: notification rules", SERVICE, notification_rules_shot},
        {"dialog-rule-edit", "Notification rule dialog", SERVICE, rule_edit_dialog_shot},
        {"inventory-tree", "Inventory page: tree view", INVENTORY, inventory_tree_shot},
        {"dialog-inventory-item", "Inventory item dialog", INVENTORY, inventory_item_dialog_shot},
        {"dialog-edit-markup", "Inventory markup editor", INVENTORY, inventory_markup_editor_shot},
        {"dialog-inventory-history", "Inventory import history dialog", INVENTORY, inventory_history_shot},
        {"dialog-import-input", "Inventory import: paste", INVENTORY,
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::input); }},
        {"dialog-import-help", "Inventory import: help", INVENTORY,
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::help); }},
        {"dialog-import-preview", "Inventory import: preview", INVENTORY,
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::preview); }},
        {"dialog-import-preview-offline", "Inventory import: preview, signed out", INVENTORY,
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::preview_offline); }},
        {"dialog-import-result", "Inventory import: result", INVENTORY,
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::result); }},
        {"dialog-inventory-conflict", "Inventory conflict dialog", INVENTORY, inventory_conflict_shot},
        {"maps-canvas-whole", "Map canvas: whole", MAPS,
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::whole); }},
        {"maps-canvas-all-layers", "Map canvas: all layers", MAPS,
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::all_layers); }},
        {"maps-canvas-selected-hovered", "Map canvas: selected hovered", MAPS,
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::selected_hovered); }},
        {"maps-canvas-search-dimmed", "Map canvas: search dimmed", MAPS,
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::search_dimmed); }},
        {"maps-canvas-zoom5-polygon", "Map canvas: zoom5 polygon", MAPS,
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::zoom5_polygon); }},
        {"maps-canvas-tooltip", "Map canvas: tooltip", MAPS,
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::tooltip); }},
        {"maps-page-calypso", "Maps page: calypso", MAPS,
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::calypso); }},
        {"maps-page-search-atl", "Maps page: search atl", MAPS,
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::search_atl); }},
        {"maps-page-info-teleporter", "Maps page: info teleporter", MAPS,
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::info_teleporter); }},
        {"maps-page-info-mobarea", "Maps page: info mobarea", MAPS,
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::info_mobarea); }},
        {"maps-page-layers-all", "Maps page: layers all", MAPS,
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::layers_all); }},
        {"maps-overlay-s-info", "Map overlay: s info", MAPS,
         [](ShotContext& c) { return map_overlay_shot(c, MapOverlayView::small_info); }},
        {"maps-overlay-m-info", "Map overlay: m info", MAPS,
         [](ShotContext& c) { return map_overlay_shot(c, MapOverlayView::medium_info); }},
        {"maps-overlay-minified", "Map overlay: minified", MAPS,
         [](ShotContext& c) { return map_overlay_shot(c, MapOverlayView::minified); }},
        {"loading", "Skills page: loading", SKILLS, [](ShotContext& c) { return skills_shot(c, "loading"); }},
        {"skills_grid", "Skills page: skills grid", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "skills_grid"); }},
        {"skills_grid_filtered", "Skills page: skills of one profession", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "skills_grid_filtered"); }},
        {"skills_list", "Skills page: skills list", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "skills_list"); }},
        {"skill_card", "Skills page: skill card", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "skill_card"); }},
        {"skill_card_editing", "Skills page: skill card, editing", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "skill_card_editing"); }},
        {"professions_grid", "Skills page: professions grid", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "professions_grid"); }},
        {"professions_list", "Skills page: professions list", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "professions_list"); }},
        {"progression", "Skills page: progression tab", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "progression"); }},
        {"analytics", "Skills page: analytics tab", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "analytics"); }},
        {"scan_summary", "Scan summary overlay", SKILLS,
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_summary"); }},
        {"scan_summary_collapsed", "Scan summary overlay, collapsed", SKILLS,
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_summary_collapsed"); }},
        {"scan_summary_complete", "Scan summary overlay, scan complete", SKILLS,
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_summary_complete"); }},
        {"scan_highlight", "Scan highlight overlay", SKILLS,
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_highlight"); }},
        {"scan_highlight_debug", "Scan highlight overlay, debug view", SKILLS,
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_highlight_debug"); }},
        {"confirm_shrinkage", "Skill shrinkage confirmation", SKILLS,
         [](ShotContext& c) { return scan_overlay_shot(c, "confirm_shrinkage"); }},
        {"optimizer", "Skills page: optimizer tab", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "optimizer"); }},
        {"scanning", "Skills page: scanning tab", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "scanning"); }},
        {"import_question", "Skills import question", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "import_question"); }},
        {"import_failed", "Skills import failure", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "import_failed"); }},
        {"export_done", "Skills export message", SKILLS,
         [](ShotContext& c) { return skills_shot(c, "export_done"); }},
        {"overlay-profile-general", "Profile card: general", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::profile_general); }},
        {"overlay-profile-orders", "Profile card: orders", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::profile_orders); }},
        {"overlay-profile-globals", "Profile card: globals", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::profile_globals); }},
        {"overlay-profile-settings", "Profile card: settings", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::profile_settings); }},
        {"overlay-profile-error", "Profile card: error", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::profile_error); }},
        {"overlay-society-general", "Society card: general", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::society_general); }},
        {"overlay-society-members", "Society card: members", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::society_members); }},
        {"overlay-society-requests", "Society card: requests", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::society_requests); }},
        {"overlay-society-settings", "Society card: settings", NEWS,
         [](ShotContext& c) { return card_shot(c, CardView::society_settings); }},
        {"wiki-grid-tools", "Wiki page: grid tools", WIKI,
         [](ShotContext& c) { return wiki_window_shot(c, {"Tools"}); }},
        {"wiki-leaf-refiners", "Wiki page: leaf refiners", WIKI,
         [](ShotContext& c) {
             // The list is a path from the top: first the category, then the one below it. The
             // entry before this one stops after "Tools" and so gets the grid, while the two steps
             // here lead to the leaf.
             return wiki_window_shot(c, {"Tools", "Refiners"});
         }},
        {"wiki-leaf-mobs-maturities", "Wiki page: leaf mobs maturities", WIKI, wiki_maturities_shot},
        {"wiki-search-results", "Wiki page: search results", WIKI, wiki_search_shot},
        {"wiki-detail-material", "Wiki page: detail material", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "materials", "materials", "Lysterium Ingot"); }},
        {"wiki-detail-absorber", "Wiki page: detail absorber", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "absorbers", "absorbers", "Sample Absorber"); }},
        {"wiki-detail-clothing", "Wiki page: detail clothing", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "clothing", "clothings", "Sample Coat"); }},
        {"wiki-detail-strongbox", "Wiki page: detail strongbox", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "items", "strongboxes", "Sample Strongbox"); }},
        {"wiki-detail-weapon", "Wiki page: detail weapon", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "weapon"); }},
        {"wiki-detail-weapon-tier4", "Wiki page: detail weapon tier4", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "weapon-tier4"); }},
        {"wiki-detail-amplifier", "Wiki page: detail amplifier", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "amplifier"); }},
        {"wiki-detail-armorset", "Wiki page: detail armorset", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "armorset"); }},
        {"wiki-detail-vehicle", "Wiki page: detail vehicle", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "vehicle"); }},
        {"wiki-detail-pet", "Wiki page: detail pet", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "pet"); }},
        {"wiki-detail-blueprint", "Wiki page: detail blueprint", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "blueprint"); }},
        {"wiki-detail-medicalchip", "Wiki page: detail medicalchip", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "medicalchip"); }},
        {"wiki-detail-excavator", "Wiki page: detail excavator", WIKI,
         [](ShotContext& c) { return wiki_item_shot(c, "excavator"); }},
        {"wiki-detail-mob", "Wiki page: detail mob", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "mobs", "mobs", "Feffoid"); }},
        {"wiki-detail-location-outpost", "Wiki page: detail location outpost", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "locations", "locations", "Fort Four"); }},
        {"wiki-detail-vendor", "Wiki page: detail vendor", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "vendors", "vendors", "Feffoid Trader"); }},
        {"wiki-detail-mission", "Wiki page: detail mission", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "missions", "missions", "Feffoid Hunt"); }},
        {"wiki-detail-missionchain", "Wiki page: detail missionchain", WIKI,
         [](ShotContext& c) {
             // Two names are passed before the title. They are equal here, but they do not have to
             // be: the coat goes under "clothing" and "clothings", the strongbox under "items" and
             // "strongboxes". A new entry must therefore choose each on its own.
             return wiki_detail_shot(c, "missionchains", "missionchains", "Iron Challenge");
         }},
        {"wiki-detail-profession", "Wiki page: detail profession", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "professions", "professions", "Ranger"); }},
        {"wiki-detail-skill", "Wiki page: detail skill", WIKI,
         [](ShotContext& c) { return wiki_detail_shot(c, "skills", "skills", "Anatomy"); }},
        {"hunt-current", "Hunt page: current", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::current); }},
        {"hunt-session", "Hunt page: session", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::session); }},
        {"hunt-analytics", "Hunt page: analytics", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::analytics); }},
        {"hunt-overlay", "Hunt page: overlay", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::overlay); }},
        {"hunt-history", "Hunt page: history", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::history); }},
        {"hunt-settings", "Hunt page: settings", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::settings); }},
        {"hunt-kill-details", "Hunt page: kill details", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::kill_details); }},
        {"hunt-custom-markup", "Hunt page: custom markup", HUNT,
         [](ShotContext& c) { return hunt_page_shot(c, HuntView::custom_markup); }},
        {"dialog-hunt-markup", "Hunt markup dialog", HUNT,
         [](ShotContext&) { return hunt_markup_dialog_shot(); }},
        // The loadout editor page.
        {"page_weapon_ranged", "Loadout page: weapon ranged", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::weapon_ranged); }},
        {"page_weapon_melee", "Loadout page: weapon melee", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::weapon_melee); }},
        {"page_armor", "Loadout page: armor", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::armor); }},
        {"page_healing", "Loadout page: healing", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::healing); }},
        {"page_settings", "Loadout page: settings", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::settings); }},
        {"page_accessories", "Loadout page: accessories", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::accessories); }},
        {"page_sets", "Loadout page: sets", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::sets); }},
        {"page_no_scripts", "Loadout page: no scripts", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::no_scripts); }},
        {"suggestions", "Loadout page: suggestions", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::suggestions); }},
        {"menu_more", "Loadout page: More menu", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::menu_more); }},
        {"question_unsaved", "Loadout page: unsaved-changes question", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::question_unsaved); }},
        {"question_conflict", "Loadout page: conflict question", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::question_conflict); }},
        {"question_delete", "Loadout page: delete question", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::question_delete); }},
        {"dialog_import", "Loadout import dialog", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::dialog_import); }},
        {"dialog_share", "Loadout share dialog", LOADOUT,
         [](ShotContext& c) { return loadout_shot(c, LoadoutView::dialog_share); }},
        {"exchange-dialog-sell-rifle", "Exchange order dialog: sell rifle", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::sell_rifle); }},
        {"exchange-dialog-sell-lysterium", "Exchange order dialog: sell lysterium", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::sell_lysterium); }},
        {"exchange-dialog-buy-blueprint", "Exchange order dialog: buy blueprint", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::buy_blueprint); }},
        {"exchange-dialog-edit-7002", "Exchange order dialog: edit 7002", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::edit_7002); }},
        {"exchange-dialog-error", "Exchange order dialog: error", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::error); }},
        {"exchange-dialog-quick-buy", "Exchange order dialog: quick buy", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::quick_buy); }},
        {"exchange-overlay-browse", "Exchange overlay: browse", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::browse); }},
        {"exchange-overlay-order-book", "Exchange overlay: order book", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::order_book); }},
        {"exchange-page-browse", "Exchange page: browse", EXCHANGE,
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::browse); }},
        {"exchange-page-order-book", "Exchange page: order book", EXCHANGE,
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::order_book); }},
        {"exchange-overlay-collapsed", "Exchange overlay: collapsed", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::collapsed); }},
        {"exchange-dialog-quick-sell", "Exchange order dialog: quick sell", EXCHANGE,
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::quick_sell); }},
        // The weapon calculator of the item detail card.
        {"itemoverlay-calc-ranged", "Item detail card: calc ranged", LOADOUT,
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::ranged); }},
        {"itemoverlay-calc-melee", "Item detail card: calc melee", CALCULATOR,
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::melee); }},
        {"itemoverlay-calc-popup", "Item detail card: calc popup", CALCULATOR,
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::popup); }},
        {"itemoverlay-stats-default", "Item detail card: stats default", SERVICE,
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::stats_default); }},
        {"itemoverlay-tiers-custom", "Item detail card: tiers custom", MARKUPS,
         [](ShotContext& c) { return itemoverlay_cost_shot(c, CostShotView::tiers_custom); }},
        {"itemoverlay-tiers-market", "Item detail card: tiers market", MARKUPS,
         [](ShotContext& c) { return itemoverlay_cost_shot(c, CostShotView::tiers_market); }},
        {"itemoverlay-construction", "Item detail card: construction", MARKUPS,
         [](ShotContext& c) { return itemoverlay_cost_shot(c, CostShotView::construction); }},
        {"exchange-overlay-favourites", "Exchange overlay: favourites", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::favourites); }},
        {"exchange-overlay-orders", "Exchange overlay: orders", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::orders); }},
        {"exchange-overlay-inventory", "Exchange overlay: inventory", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::inventory); }},
        {"exchange-overlay-trades", "Exchange overlay: trades", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::trades); }},
        {"exchange-overlay-signed-out", "Exchange overlay: signed out", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::signed_out); }},
        {"exchange-overlay-large", "Exchange overlay: large", EXCHANGE,
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::large); }},
        {"exchange-page-favourites", "Exchange page: favourites", EXCHANGE,
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::favourites); }},
        {"exchange-page-orders", "Exchange page: orders", EXCHANGE,
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::orders); }},
        {"exchange-page-inventory", "Exchange page: inventory", EXCHANGE,
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::inventory); }},
        {"exchange-page-trades", "Exchange page: trades", EXCHANGE,
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::trades); }},
        {"dashboard-article", "Dashboard: news article", NEWS, dashboard_article_shot},
        {"dashboard-summary", "Dashboard: news summary", NEWS, dashboard_summary_shot},
    };
    return table;
}

}  // namespace vardant::tools
