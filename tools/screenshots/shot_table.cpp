#include "tools/screenshots/shot_table.h"
#include "tools/screenshots/startup_shots.h"
#include "tools/screenshots/settings_shots.h"
#include "tools/screenshots/table_shots.h"
#include "tools/screenshots/overlay_shots.h"
#include "tools/screenshots/search_bar_shots.h"
#include "tools/screenshots/loadout_shots.h"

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
        page_shot(ui::PAGE_DASHBOARD, "dashboard"),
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
    };
    return table;
}

}  // namespace vardant::tools
