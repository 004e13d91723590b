/*
 * Renders one view of the profile or society card to an image, fed by an in-process fake service.
 * card_shot fills the card's arguments, builds the widget, waits for its loading to end, picks the
 * tab and grabs the result. The waits stand between the steps because the cards load on threads of
 * their own, and a grab taken sooner could show an unfinished page. The view's place in CardView
 * decides both the kind of card and the tab.
 */
#include "tools/screenshots/card_shots.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>
#include <algorithm>
#include <memory>

#include "client/api/http_client.h"
#include "client/core/app_services.h"
#include "client/core/thread.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/overlay/community/society_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/avatar_download.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

// Limit for waiting on the cards' threads. Running into it is no error: the result is dropped and
// the shot is taken as things stand.
constexpr int kDeadline = 10000;

int tab_index(const overlay::community::CommunityCard& card, int id) {
    const auto& ids = card.tab_ids();
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

}  // namespace

QImage card_shot(ShotContext& context, CardView view) {
    // The card's arguments carry a pointer to it, so it must outlive the card.
    static platform::RecordingUrlOpener opener;
    auto http = std::make_shared<api::HttpClient>();
    AppConfig& config = context.shell.config();
    config.set_profile_overlay_position({200, 120});
    config.set_society_overlay_position({200, 120});
    // Holds because the society views stand last in CardView; a profile view added after
    // society_general would be taken for a society.
    const bool society = view >= CardView::society_general;
    overlay::community::ProfileOverlayArgs args{society ? "Iron Wolves" : "Jane Doe", config,
                                                context.shell.config_path(),
                                                context.shell.services().vardant_client(), nullptr};
    args.url_opener = &opener;
    args.image_host = context.fake.site_base() + "/chat-cdn";
    args.pictures = [http](const std::string& address) {
        return ui::fetch_capped_body(*http, address, std::chrono::seconds(10), 4 * 1024 * 1024);
    };
    // Added before the card is built, so that its first profile request already meets the fault.
    if (view == CardView::profile_error)
        context.fake.add_fault(
            fake::Fault::reply("GET", "/api/users/profiles/Jane~Doe", 500, {{"error", "boom"}}));

    // The cards shoot whatever their fixtures give: a folder without the
    // community records shows the cards' error pages.
    auto settle = [&context] {
        context.wait_until_quiet();
        (void)test::run_events_until(
            [] {
                // A quiet service is not enough, as a thread may still be handling a reply. The
                // threads are known by the start of their names; renaming them would end this wait
                // at once.
                const auto threads = active_threads();
                return std::none_of(threads.begin(), threads.end(), [](const ThreadInfo& t) {
                    return t.alive && (t.name.rfind("profile-", 0) == 0 || t.name.rfind("society-", 0) == 0);
                });
            },
            kDeadline);
        QCoreApplication::processEvents();
    };
    std::unique_ptr<overlay::community::CommunityCard> card;
    int tab = 0;
    if (society) {
        card = std::make_unique<overlay::community::SocietyOverlayWidget>(args);
        settle();
        const int ids[] = {overlay::community::SocietyOverlayWidget::TAB_GENERAL,
                           overlay::community::SocietyOverlayWidget::TAB_MEMBERS,
                           overlay::community::SocietyOverlayWidget::TAB_REQUESTS,
                           overlay::community::SocietyOverlayWidget::TAB_SETTINGS};
        // The list follows the order of the enum: society_requests is 7 and society_general 5, so
        // 7 - 5 = 2 picks TAB_REQUESTS.
        tab = tab_index(*card, ids[static_cast<int>(view) - static_cast<int>(CardView::society_general)]);
    } else {
        auto* profile = new overlay::community::ProfileOverlayWidget(args);
        card.reset(profile);
        settle();
        // Indexed by the view itself, 0 to 4; profile_error is 4 and shows the general tab.
        const int ids[] = {overlay::community::ProfileOverlayWidget::TAB_GENERAL,
                           overlay::community::ProfileOverlayWidget::TAB_ORDERS,
                           overlay::community::ProfileOverlayWidget::TAB_GLOBALS,
                           overlay::community::ProfileOverlayWidget::TAB_SETTINGS,
                           overlay::community::ProfileOverlayWidget::TAB_GENERAL};
        tab = tab_index(*card, ids[static_cast<int>(view)]);
        // This tab gets a full settle after the switch, threads included, so that work its opening
        // starts is done before the grab.
        if (view == CardView::profile_globals && tab >= 0) {
            card->switch_tab(tab);
            settle();
        }
    }
    // A card that does not offer the tab is shot on its first one.
    if (tab < 0) tab = 0;
    card->switch_tab(tab);
    context.wait_until_quiet();
    if (!test::run_events_until_exposed(card.get())) return {};
    QCoreApplication::processEvents();
    QImage image = compose_overlay_shot({card.get()});
    card->close();
    http->close();
    return image;
}

}  // namespace vardant::tools
