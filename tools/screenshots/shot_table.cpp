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

#include "client/ui/main_window.h"
#include "client/ui/search_popup.h"
#include "client/ui/sidebar.h"
#include "client/ui/title_bar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

namespace vardant::tools {

QImage shown_window_image(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return QImage();
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

namespace {

// Notes that a widget was shown, however briefly.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) shown = true;
        return false;
    }
};

QImage window_image(ShotContext& context) {
    context.wait_until_quiet();
    return context.window.grab().toImage();
}

Shot page_shot(int index, const char* name) {
    return {std::string("main-") + std::to_string(index) + "-" + name, [index](ShotContext& context) {
                context.window._sidebar->set_active(index);
                if (context.window._pages->currentIndex() != index)
                    return QImage();  // the page failed to build
                return window_image(context);
            }};
}

// The window with the results popup (a window of its own) painted where it
// stands on the screen.
QImage search_shot(ShotContext& context, const QString& query) {
    ui::MainWindow& window = context.window;
    window._sidebar->set_active(ui::PAGE_DASHBOARD);
    QLineEdit* field = window._title_bar->_search;
    field->clear();
    window._title_bar->_search_popup->hide();
    window.activateWindow();
    field->setFocus();
    QWidget* popup = window._title_bar->_search_popup;
    ShowWatch watch(popup);
    field->setText(query);
    if (!QTest::qWaitFor([&] { return watch.shown; }, 10000)) return QImage();
    context.wait_until_quiet();
    // The offscreen platform activates every window it shows, and the main
    // window's deactivation hides the popup again; place it once more, as it
    // stands on a desktop.
    window._title_bar->_position_popup();
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    painter.end();
    popup->hide();
    field->clear();
    return image;
}

}  // namespace

const std::vector<Shot>& shot_table() {
    static const std::vector<Shot> table{
        {"main-0-dashboard", dashboard_overview_shot},
        page_shot(ui::PAGE_WIKI, "wiki"),
        page_shot(ui::PAGE_MAPS, "maps"),
        page_shot(ui::PAGE_SKILLS, "skills"),
        page_shot(ui::PAGE_LOADOUT, "loadout"),
        page_shot(ui::PAGE_INVENTORY, "inventory"),
        page_shot(ui::PAGE_EXCHANGE, "exchange"),
        page_shot(ui::PAGE_SETTINGS, "settings"),
        {"main-badges",
         [](ShotContext& context) {
             ui::MainWindow& window = context.window;
             window._sidebar->set_active(ui::PAGE_DASHBOARD);
             window._sidebar->set_unread_count(100);
             window._title_bar->show_update_available(QStringLiteral("1.5.0"));
             QImage image = window_image(context);
             window._sidebar->set_unread_count(0);
             window._title_bar->hide_update_indicator();
             return image;
         }},
        {"search-popup", [](ShotContext& context) { return search_shot(context, QStringLiteral("lo")); }},
        {"search-popup-empty",
         [](ShotContext& context) { return search_shot(context, QStringLiteral("zz")); }},
        {"fancy-table", [](ShotContext&) { return fancy_table_shot(); }},
        {"dialog-columns", [](ShotContext&) { return column_dialog_shot(); }},
        {"overlay-toasts", toasts_shot},
        {"overlay-notifications", [](ShotContext& context) { return notifications_shot(context, false); }},
        {"overlay-notifications-unfolded",
         [](ShotContext& context) { return notifications_shot(context, true); }},
        {"overlay-confirm", [](ShotContext& context) { return confirm_shot(context, false); }},
        {"overlay-confirm-long", [](ShotContext& context) { return confirm_shot(context, true); }},
        {"overlay-search-bar", [](ShotContext& c) { return search_bar_shot(c, SearchBarView::idle); }},
        {"overlay-search-focused", [](ShotContext& c) { return search_bar_shot(c, SearchBarView::focused); }},
        {"overlay-search-results", [](ShotContext& c) { return search_bar_shot(c, SearchBarView::results); }},
        {"overlay-search-menu", [](ShotContext& c) { return search_bar_shot(c, SearchBarView::menu); }},
        {"overlay-search-not-found",
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::not_found); }},
        {"overlay-search-unread", [](ShotContext& c) { return search_bar_shot(c, SearchBarView::unread); }},
        {"overlay-category-picker",
         [](ShotContext& c) { return search_bar_shot(c, SearchBarView::category_picker); }},
        {"overlay-standins", standins_shot},
        {"itemoverlay-weapon", [](ShotContext& c) { return detail_card_shot(c, "Long Blade", "Weapon"); }},
        {"itemoverlay-armor",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Guard Set", "ArmorSet"); }},
        {"itemoverlay-blueprint",
         [](ShotContext& c) { return detail_card_shot(c, "Long Blade Blueprint", "Blueprint"); }},
        {"itemoverlay-mob", [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob"); }},
        {"itemoverlay-mob-damage",
         [](ShotContext& c) { return detail_card_shot(c, "Three Strikes", "Mob", "", false, true); }},
        {"itemoverlay-mob-maturities",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob", "maturities"); }},
        {"itemoverlay-mob-loots",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob", "loots"); }},
        {"itemoverlay-mob-locations",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Beast", "Mob", "locations"); }},
        {"itemoverlay-location",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Hunting Ground", "Area"); }},
        {"itemoverlay-location-map",
         [](ShotContext& c) { return detail_card_shot(c, "Port Atlantis", "Location", "map"); }},
        {"itemoverlay-mission", [](ShotContext& c) { return detail_card_shot(c, "Foo Hunt", "Mission"); }},
        {"itemoverlay-mission-rewards",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Choice", "Mission", "rewards"); }},
        {"itemoverlay-vendor-offers",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Trader", "Vendor", "offers"); }},
        {"itemoverlay-skill", [](ShotContext& c) { return detail_card_shot(c, "Aim", "Skill"); }},
        {"itemoverlay-strongbox",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Strongbox", "Strongbox"); }},
        {"itemoverlay-acquisition",
         [](ShotContext& c) { return detail_card_shot(c, "Foo Ingot", "Material", "acquisition"); }},
        {"itemoverlay-minified",
         [](ShotContext& c) { return detail_card_shot(c, "Long Blade", "Weapon", "", true); }},
        {"itemoverlay-expanded",
         [](ShotContext& c) {
             return detail_card_shot(c, "Foo Ingot", "Material", "acquisition", false, true);
         }},
        {"dialog-terms", [](ShotContext&) { return terms_dialog_shot(); }},
        {"splash", [](ShotContext&) { return splash_shot(); }},
        {"dialog-update", [](ShotContext&) { return update_dialog_shot(UpdateDialogView::Announcement); }},
        {"dialog-update-progress",
         [](ShotContext&) { return update_dialog_shot(UpdateDialogView::Progress); }},
        {"dialog-changelog",
         [](ShotContext&) { return update_dialog_shot(UpdateDialogView::ChangelogOnly); }},
        {"dialog-scan-roi", scan_roi_dialog_shot},
        {"notification-center", notification_center_shot},
        {"notification-rules", notification_rules_shot},
        {"dialog-rule-edit", rule_edit_dialog_shot},
        {"inventory-tree", inventory_tree_shot},
        {"dialog-inventory-item", inventory_item_dialog_shot},
        {"dialog-edit-markup", inventory_markup_editor_shot},
        {"dialog-inventory-history", inventory_history_shot},
        {"dialog-import-input",
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::input); }},
        {"dialog-import-help", [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::help); }},
        {"dialog-import-preview",
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::preview); }},
        {"dialog-import-preview-offline",
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::preview_offline); }},
        {"dialog-import-result",
         [](ShotContext& c) { return import_wizard_shot(c, ImportWizardView::result); }},
        {"dialog-inventory-conflict", inventory_conflict_shot},
        {"maps-canvas-whole", [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::whole); }},
        {"maps-canvas-all-layers",
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::all_layers); }},
        {"maps-canvas-selected-hovered",
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::selected_hovered); }},
        {"maps-canvas-search-dimmed",
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::search_dimmed); }},
        {"maps-canvas-zoom5-polygon",
         [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::zoom5_polygon); }},
        {"maps-canvas-tooltip", [](ShotContext& c) { return map_canvas_shot(c, MapCanvasView::tooltip); }},
        {"maps-page-calypso", [](ShotContext& c) { return maps_page_shot(c, MapsPageView::calypso); }},
        {"maps-page-search-atl", [](ShotContext& c) { return maps_page_shot(c, MapsPageView::search_atl); }},
        {"maps-page-info-teleporter",
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::info_teleporter); }},
        {"maps-page-info-mobarea",
         [](ShotContext& c) { return maps_page_shot(c, MapsPageView::info_mobarea); }},
        {"maps-page-layers-all", [](ShotContext& c) { return maps_page_shot(c, MapsPageView::layers_all); }},
        {"maps-overlay-s-info",
         [](ShotContext& c) { return map_overlay_shot(c, MapOverlayView::small_info); }},
        {"maps-overlay-m-info",
         [](ShotContext& c) { return map_overlay_shot(c, MapOverlayView::medium_info); }},
        {"maps-overlay-minified",
         [](ShotContext& c) { return map_overlay_shot(c, MapOverlayView::minified); }},
        {"loading", [](ShotContext& c) { return skills_shot(c, "loading"); }},
        {"skills_grid", [](ShotContext& c) { return skills_shot(c, "skills_grid"); }},
        {"skills_grid_filtered", [](ShotContext& c) { return skills_shot(c, "skills_grid_filtered"); }},
        {"skills_list", [](ShotContext& c) { return skills_shot(c, "skills_list"); }},
        {"skill_card", [](ShotContext& c) { return skills_shot(c, "skill_card"); }},
        {"skill_card_editing", [](ShotContext& c) { return skills_shot(c, "skill_card_editing"); }},
        {"professions_grid", [](ShotContext& c) { return skills_shot(c, "professions_grid"); }},
        {"professions_list", [](ShotContext& c) { return skills_shot(c, "professions_list"); }},
        {"progression", [](ShotContext& c) { return skills_shot(c, "progression"); }},
        {"analytics", [](ShotContext& c) { return skills_shot(c, "analytics"); }},
        {"scan_summary", [](ShotContext& c) { return scan_overlay_shot(c, "scan_summary"); }},
        {"scan_summary_collapsed",
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_summary_collapsed"); }},
        {"scan_summary_complete",
         [](ShotContext& c) { return scan_overlay_shot(c, "scan_summary_complete"); }},
        {"scan_highlight", [](ShotContext& c) { return scan_overlay_shot(c, "scan_highlight"); }},
        {"scan_highlight_debug", [](ShotContext& c) { return scan_overlay_shot(c, "scan_highlight_debug"); }},
        {"confirm_shrinkage", [](ShotContext& c) { return scan_overlay_shot(c, "confirm_shrinkage"); }},
        {"optimizer", [](ShotContext& c) { return skills_shot(c, "optimizer"); }},
        {"scanning", [](ShotContext& c) { return skills_shot(c, "scanning"); }},
        {"import_question", [](ShotContext& c) { return skills_shot(c, "import_question"); }},
        {"import_failed", [](ShotContext& c) { return skills_shot(c, "import_failed"); }},
        {"export_done", [](ShotContext& c) { return skills_shot(c, "export_done"); }},
        {"overlay-profile-general", [](ShotContext& c) { return card_shot(c, CardView::profile_general); }},
        {"overlay-profile-orders", [](ShotContext& c) { return card_shot(c, CardView::profile_orders); }},
        {"overlay-profile-globals", [](ShotContext& c) { return card_shot(c, CardView::profile_globals); }},
        {"overlay-profile-settings", [](ShotContext& c) { return card_shot(c, CardView::profile_settings); }},
        {"overlay-profile-error", [](ShotContext& c) { return card_shot(c, CardView::profile_error); }},
        {"overlay-society-general", [](ShotContext& c) { return card_shot(c, CardView::society_general); }},
        {"overlay-society-members", [](ShotContext& c) { return card_shot(c, CardView::society_members); }},
        {"overlay-society-requests", [](ShotContext& c) { return card_shot(c, CardView::society_requests); }},
        {"overlay-society-settings", [](ShotContext& c) { return card_shot(c, CardView::society_settings); }},
        {"wiki-overview", [](ShotContext& c) { return wiki_window_shot(c, {}); }},
        {"wiki-grid-tools", [](ShotContext& c) { return wiki_window_shot(c, {"Tools"}); }},
        {"wiki-leaf-refiners",
         [](ShotContext& c) {
             return wiki_window_shot(c, {"Tools", "Refiners"});
         }},
        {"wiki-leaf-mobs-maturities", wiki_maturities_shot},
        {"wiki-search-results", wiki_search_shot},
        {"wiki-detail-material",
         [](ShotContext& c) { return wiki_detail_shot(c, "materials", "materials", "Lysterium Ingot"); }},
        {"wiki-detail-absorber",
         [](ShotContext& c) { return wiki_detail_shot(c, "absorbers", "absorbers", "Sample Absorber"); }},
        {"wiki-detail-clothing",
         [](ShotContext& c) { return wiki_detail_shot(c, "clothing", "clothings", "Sample Coat"); }},
        {"wiki-detail-strongbox",
         [](ShotContext& c) { return wiki_detail_shot(c, "items", "strongboxes", "Sample Strongbox"); }},
        {"wiki-detail-weapon", [](ShotContext& c) { return wiki_item_shot(c, "weapon"); }},
        {"wiki-detail-weapon-tier4", [](ShotContext& c) { return wiki_item_shot(c, "weapon-tier4"); }},
        {"wiki-detail-amplifier", [](ShotContext& c) { return wiki_item_shot(c, "amplifier"); }},
        {"wiki-detail-armorset", [](ShotContext& c) { return wiki_item_shot(c, "armorset"); }},
        {"wiki-detail-vehicle", [](ShotContext& c) { return wiki_item_shot(c, "vehicle"); }},
        {"wiki-detail-pet", [](ShotContext& c) { return wiki_item_shot(c, "pet"); }},
        {"wiki-detail-blueprint", [](ShotContext& c) { return wiki_item_shot(c, "blueprint"); }},
        {"wiki-detail-medicalchip", [](ShotContext& c) { return wiki_item_shot(c, "medicalchip"); }},
        {"wiki-detail-excavator", [](ShotContext& c) { return wiki_item_shot(c, "excavator"); }},
        {"wiki-detail-mob", [](ShotContext& c) { return wiki_detail_shot(c, "mobs", "mobs", "Feffoid"); }},
        {"wiki-detail-location-outpost",
         [](ShotContext& c) { return wiki_detail_shot(c, "locations", "locations", "Fort Four"); }},
        {"wiki-detail-vendor",
         [](ShotContext& c) { return wiki_detail_shot(c, "vendors", "vendors", "Feffoid Trader"); }},
        {"wiki-detail-mission",
         [](ShotContext& c) { return wiki_detail_shot(c, "missions", "missions", "Feffoid Hunt"); }},
        {"wiki-detail-missionchain",
         [](ShotContext& c) {
             return wiki_detail_shot(c, "missionchains", "missionchains", "Iron Challenge");
         }},
        {"wiki-detail-profession",
         [](ShotContext& c) { return wiki_detail_shot(c, "professions", "professions", "Ranger"); }},
        {"wiki-detail-skill",
         [](ShotContext& c) { return wiki_detail_shot(c, "skills", "skills", "Anatomy"); }},
        {"hunt-current", [](ShotContext& c) { return hunt_page_shot(c, HuntView::current); }},
        {"hunt-session", [](ShotContext& c) { return hunt_page_shot(c, HuntView::session); }},
        {"hunt-analytics", [](ShotContext& c) { return hunt_page_shot(c, HuntView::analytics); }},
        {"hunt-overlay", [](ShotContext& c) { return hunt_page_shot(c, HuntView::overlay); }},
        {"hunt-history", [](ShotContext& c) { return hunt_page_shot(c, HuntView::history); }},
        {"hunt-settings", [](ShotContext& c) { return hunt_page_shot(c, HuntView::settings); }},
        {"hunt-kill-details", [](ShotContext& c) { return hunt_page_shot(c, HuntView::kill_details); }},
        {"hunt-custom-markup", [](ShotContext& c) { return hunt_page_shot(c, HuntView::custom_markup); }},
        {"dialog-hunt-markup", [](ShotContext&) { return hunt_markup_dialog_shot(); }},
        // The loadout editor page.
        {"page_weapon_ranged", [](ShotContext& c) { return loadout_shot(c, LoadoutView::weapon_ranged); }},
        {"page_weapon_melee", [](ShotContext& c) { return loadout_shot(c, LoadoutView::weapon_melee); }},
        {"page_armor", [](ShotContext& c) { return loadout_shot(c, LoadoutView::armor); }},
        {"page_healing", [](ShotContext& c) { return loadout_shot(c, LoadoutView::healing); }},
        {"page_settings", [](ShotContext& c) { return loadout_shot(c, LoadoutView::settings); }},
        {"page_accessories", [](ShotContext& c) { return loadout_shot(c, LoadoutView::accessories); }},
        {"page_sets", [](ShotContext& c) { return loadout_shot(c, LoadoutView::sets); }},
        {"page_no_scripts", [](ShotContext& c) { return loadout_shot(c, LoadoutView::no_scripts); }},
        {"suggestions", [](ShotContext& c) { return loadout_shot(c, LoadoutView::suggestions); }},
        {"menu_more", [](ShotContext& c) { return loadout_shot(c, LoadoutView::menu_more); }},
        {"question_unsaved", [](ShotContext& c) { return loadout_shot(c, LoadoutView::question_unsaved); }},
        {"question_conflict", [](ShotContext& c) { return loadout_shot(c, LoadoutView::question_conflict); }},
        {"question_delete", [](ShotContext& c) { return loadout_shot(c, LoadoutView::question_delete); }},
        {"dialog_import", [](ShotContext& c) { return loadout_shot(c, LoadoutView::dialog_import); }},
        {"dialog_share", [](ShotContext& c) { return loadout_shot(c, LoadoutView::dialog_share); }},
        {"exchange-dialog-sell-rifle",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::sell_rifle); }},
        {"exchange-dialog-sell-lysterium",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::sell_lysterium); }},
        {"exchange-dialog-buy-blueprint",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::buy_blueprint); }},
        {"exchange-dialog-edit-7002",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::edit_7002); }},
        {"exchange-dialog-error",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::error); }},
        {"exchange-dialog-quick-buy",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::quick_buy); }},
        {"exchange-overlay-browse",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::browse); }},
        {"exchange-overlay-order-book",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::order_book); }},
        {"exchange-page-browse",
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::browse); }},
        {"exchange-page-order-book",
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::order_book); }},
        {"exchange-overlay-collapsed",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::collapsed); }},
        {"exchange-dialog-quick-sell",
         [](ShotContext& c) { return exchange_dialog_shot(c, ExchangeDialogView::quick_sell); }},
        // The weapon calculator of the item detail card.
        {"itemoverlay-calc-ranged",
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::ranged); }},
        {"itemoverlay-calc-melee",
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::melee); }},
        {"itemoverlay-calc-popup",
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::popup); }},
        {"itemoverlay-stats-default",
         [](ShotContext& c) { return itemoverlay_calc_shot(c, CalcShotView::stats_default); }},
        {"itemoverlay-tiers-custom",
         [](ShotContext& c) { return itemoverlay_cost_shot(c, CostShotView::tiers_custom); }},
        {"itemoverlay-tiers-market",
         [](ShotContext& c) { return itemoverlay_cost_shot(c, CostShotView::tiers_market); }},
        {"itemoverlay-construction",
         [](ShotContext& c) { return itemoverlay_cost_shot(c, CostShotView::construction); }},
        {"exchange-overlay-favourites",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::favourites); }},
        {"exchange-overlay-orders",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::orders); }},
        {"exchange-overlay-inventory",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::inventory); }},
        {"exchange-overlay-trades",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::trades); }},
        {"exchange-overlay-signed-out",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::signed_out); }},
        {"exchange-overlay-large",
         [](ShotContext& c) { return exchange_overlay_shot(c, ExchangeOverlayView::large); }},
        {"exchange-page-favourites",
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::favourites); }},
        {"exchange-page-orders",
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::orders); }},
        {"exchange-page-inventory",
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::inventory); }},
        {"exchange-page-trades",
         [](ShotContext& c) { return exchange_page_shot(c, ExchangePageView::trades); }},
        {"dashboard-article", dashboard_article_shot},
        {"dashboard-summary", dashboard_summary_shot},
    };
    return table;
}

}  // namespace vardant::tools
