/*
 * Brings the main window's dashboard page into three states and grabs the whole window in each. A
 * shot first activates the page and resets its sub state, then publishes events on the bus or
 * opens a post taken from the listed rows, waits for the effect to show, lets the context go quiet
 * and grabs. A null image tells the caller that the page, the post or the article view was not
 * there. The post shots reset the sub state after the grab too, because the window belongs to the
 * context and not to the shot.
 */
#include "tools/screenshots/dashboard_shots.h"

#include <QCoreApplication>
#include <QStackedWidget>

#include "client/chat_parser/chat_records.h"
#include "client/core/app_services.h"
#include "client/core/event_bus.h"
#include "client/ui/pages/dashboard/article_view.h"
#include "client/ui/pages/dashboard/dashboard_page.h"
#include "client/ui/pages/dashboard/globals_ticker.h"
#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/news_row.h"
#include "client/ui/pages/dashboard/trade_ticker.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {
namespace {

// The cast gives null for a missing page as well as for one of another type, so callers need only
// one check.
ui::DashboardPage* dashboard(ShotContext& context) {
    context.window.sidebar_->set_active(ui::PAGE_DASHBOARD);
    auto* page = dynamic_cast<ui::DashboardPage*>(context.window.pages_->widget(ui::PAGE_DASHBOARD));
    if (page == nullptr) return nullptr;
    page->set_sub_state(QVariant());
    (void)test::run_events_until(
        [&] {
            // A visible empty label ends the wait as well; without it a list with no posts would
            // use up SHOT_WAIT_MS. The page is returned even after a timeout.
            const auto& rows = page->news_list()->rows();
            return !rows.empty() || page->news_list()->empty_label()->isVisible();
        },
        SHOT_WAIT_MS);
    return page;
}

chat::GlobalEvent global(chat::GlobalType kind, const char* player, const char* target, double value,
                         const char* unit = "PED") {
    chat::GlobalEvent event;
    event.global_type = kind;
    event.player_name = player;
    event.target_name = target;
    event.value = value;
    event.value_unit = unit;
    return event;
}

// A post of the fixture list by id, from the rows the page shows.
ui::NewsRow* row_of(ui::DashboardPage& page, int id) {
    // The id is compared as Json with null as fallback, so a post without an id matches no number.
    // The row still belongs to the page's list.
    for (auto* row : page.news_list()->rows()) {
        if (row->post().is_object() && row->post().value("id", Json()) == id) return row;
    }
    return nullptr;
}

QImage grab_settled(ShotContext& context) {
    context.wait_until_quiet();
    QCoreApplication::processEvents();
    return context.window.grab().toImage();
}

}  // namespace

QImage dashboard_overview_shot(ShotContext& context) {
    ui::DashboardPage* page = dashboard(context);
    if (page == nullptr) return QImage();
    EventBus& bus = context.shell.services().bus();
    chat::GlobalEvent deposit =
        global(chat::GlobalType::DEPOSIT, "Jane Doe", "Lysterium Stone Deposit", 1520.5);
    // The flags go on a named event before the list below is built, since the list holds copies.
    deposit.is_hof = true;
    chat::GlobalEvent rare =
        global(chat::GlobalType::RARE_ITEM, "Lucky Looter", "Shadow Armor Helmet (M,L)", 880.0);
    rare.is_hof = true;
    rare.is_ath = true;
    for (const auto& event :
         {global(chat::GlobalType::KILL, "Test Player", "Atrox Old", 52.0), deposit,
          global(chat::GlobalType::CRAFT, "Smith Maker", "Opalo Rifle Blueprint", 210.25), rare,
          global(chat::GlobalType::PVP, "Arena Champion With A Rather Long Name",
                 "Another Very Long Opponent Name", 12.0)}) {
        bus.publish(chat::global_event, event);
    }
    bus.publish(chat::catchup_complete_event);
    // The wait after the loop asks for three lines, one per message here. Change both together, or
    // the grab comes early or only after the full timeout.
    for (const auto& line :
         {chat::TradeChatMessage{
              {}, "#calypso trade", "Trader1", "WTB mats, meet at [Calypso, 61234, 75432, 110, Waypoint]"},
          chat::TradeChatMessage{{}, "#calypso trade", "Seller", "WTS [Some Item (L)] 105%"},
          chat::TradeChatMessage{{}, "#arkadia trade", "Hunter", "WTB [Nothing Known] pm me"}}) {
        bus.publish(chat::trade_chat_event, line);
    }
    (void)test::run_events_until([&] { return page->trade_ticker()->line_count() >= 3; }, SHOT_WAIT_MS);
    return grab_settled(context);
}

QImage dashboard_article_shot(ShotContext& context) {
    ui::DashboardPage* page = dashboard(context);
    if (page == nullptr) return QImage();
    ui::NewsRow* row = row_of(*page, 5);
    if (row == nullptr) return QImage();
    page->open_post(row->post());
    ui::ArticleBrowser* browser = page->article_view()->browser();
    // Read before further events run: a count of 3 here lets the thumbnail wait end at 5. Read
    // later, it could already include settings of the page that the wait still expects.
    const int pages_before = browser->pages_set();
    if (!test::run_events_until([&] { return page->views()->currentIndex() == 1; }, SHOT_WAIT_MS))
        return QImage();
    // The thumbnails are in once the page was set again after the last picture.
    (void)test::run_events_until([&] { return browser->pages_set() >= pages_before + 2; }, SHOT_WAIT_MS);
    QImage image = grab_settled(context);
    page->set_sub_state(QVariant());
    return image;
}

QImage dashboard_summary_shot(ShotContext& context) {
    ui::DashboardPage* page = dashboard(context);
    if (page == nullptr) return QImage();
    ui::NewsRow* row = row_of(*page, 2);
    if (row == nullptr) return QImage();
    // No view index or page count is awaited here; the quiet wait in grab_settled is all that
    // separates opening from grabbing.
    page->open_post(row->post());
    QImage image = grab_settled(context);
    page->set_sub_state(QVariant());
    return image;
}

}  // namespace vardant::tools
