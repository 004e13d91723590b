/*
 * Fills a record of factory functions, one per store, overlay or helper that the wiring may ask
 * for. Apart from the shared picture client, nothing is built while the record is filled: an
 * object comes into being when its slot is called, from the arguments as they stand at that
 * moment. The stores therefore have to be made before the exchange overlay, which takes them from
 * those arguments. Service clients are passed on as null when the program has none. Overlays come
 * back as raw pointers, and the caller settles who owns them.
 */
#include "client/app/overlay_factories.h"

#include "client/api/http_client.h"
#include "client/app/scan_completion.h"
#include "client/core/app_services.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/overlay/community/society_overlay.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/search_overlay.h"
#include "client/overlay/skills/scan_highlight_overlay.h"
#include "client/overlay/skills/scan_summary_overlay.h"
#include "client/overlay/toast_manager.h"
#include "client/ui/avatar_download.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/ui_wiring.h"

namespace vardant::app {

namespace {

// Asks has_vardant_client() before fetching, so a program without this client hands out null.
// Receivers have to cope with that: ScanCompletion, for one, treats null as signed out.
std::shared_ptr<api::VardantClient> vardant_client_of(const OverlaySlotArgs& args) {
    const auto& services = args.context.services;
    return services.has_vardant_client() ? services.vardant_client() : nullptr;
}

// The same rule for the data client: null stands for absent. The map, the detail card and the
// search bar are built from this result.
std::shared_ptr<api::DataClient> data_client_of(const OverlaySlotArgs& args) {
    const auto& services = args.context.services;
    return services.has_data_client() ? services.data_client() : nullptr;
}

}  // namespace

// Takes no services, because they arrive with the later slot calls. The lambdas stored in the
// record hold no reference to a window or a service, so the record can be made before either
// exists.
OverlayFactories make_overlay_factories() {
    OverlayFactories f;
    // The bus and the clock go in by address, not as shared pointers, so the services have to
    // outlive the store.
    f.exchange_store = [](const OverlaySlotArgs& args) {
        auto& services = args.context.services;
        return std::make_shared<exchange::ExchangeStore>(
            vardant_client_of(args), &services.bus(), exchange::ExchangeStoreOptions{&services.clock(), {}});
    };
    f.favourites_store = [](const OverlaySlotArgs& args) {
        return std::make_shared<exchange::FavouritesStore>(vardant_client_of(args));
    };
    // The raw pointer hands over ownership: the wiring puts it straight into a unique_ptr.
    f.toast_manager = [](const OverlaySlotArgs& args) {
        return new overlay::ToastManager(args.context.services.settings());
    };
    // The navigation pointer is the wiring itself, which gives the map a way to open entities and
    // pages without knowing the main window.
    f.map = [](const OverlaySlotArgs& args) {
        return new overlay::MapOverlay(overlay::MapOverlayArgs{.config = args.context.services.settings(),
                                                               .config_path = args.context.config_path,
                                                               .data_client = data_client_of(args),
                                                               .manager = &args.manager,
                                                               .url_opener = args.context.url_opener,
                                                               .navigation = args.navigation});
    };
    // Reads both stores from the arguments, where they are null until the wiring has made them.
    // The dialogs are the main window's own.
    f.exchange = [](const OverlaySlotArgs& args) {
        return new overlay::ExchangeOverlay(overlay::ExchangeOverlayArgs{
            args.context.services.settings(), args.context.config_path, args.exchange_store,
            args.favourites_store, &args.manager, &args.context.main_window.dialogs(),
            &args.context.services.clock(), nullptr});
    };
    // Works on the main window's notification manager instead of a second one. The wiring connects
    // the overlay's read_state_changed to the window's badge, which keeps the two in step.
    f.notifications = [](const OverlaySlotArgs& args) {
        overlay::NotificationsOverlayArgs overlay_args{
            args.context.services.settings(), args.context.config_path,
            args.context.main_window.notification_manager(), &args.manager};
        overlay_args.url_opener = &args.context.url_opener;
        return new overlay::NotificationsOverlay(overlay_args);
    };
    // The item becomes the card's first reference. An unpinned card that is still visible is later
    // sent to other items by the wiring, so this slot runs for new cards and not for every
    // selection.
    f.detail = [](const OverlaySlotArgs& args, const Json& item) -> overlay::EntityOverlay* {
        return new overlay::item_card::DetailOverlayWidget(overlay::item_card::DetailOverlayArgs{
            .reference = item,
            .config = args.context.services.settings(),
            .config_path = args.context.config_path,
            .data_client = data_client_of(args),
            .vardant_client = vardant_client_of(args),
            .manager = &args.manager,
            .url_opener = &args.context.url_opener,
            .calculators = overlay::item_card::default_detail_calculators(),
            .navigation = args.navigation});
    };
    // Both cards fetch pictures through one client without credentials; a
    // running fetch keeps it alive.
    auto http = std::make_shared<api::HttpClient>();
    // Gathers what the profile and the society card have in common, so the two slots below differ
    // in the widget class alone. The lambda holds the HTTP client by shared pointer, because the
    // local variable is gone once the record is returned.
    auto card_args = [http](const OverlaySlotArgs& args, const std::string& name) {
        overlay::community::ProfileOverlayArgs card{name, args.context.services.settings(),
                                                    args.context.config_path, vardant_client_of(args),
                                                    &args.manager};
        card.url_opener = &args.context.url_opener;
        card.dialogs = &args.context.main_window.dialogs();
        // Copies the shared pointer once more into the card's own callback, so a fetch does not
        // depend on the record still existing. MAX_PICTURE_FETCH limits how large a body is
        // accepted.
        card.pictures = [http](const std::string& address) {
            return ui::fetch_capped_body(*http, address, std::chrono::seconds(10),
                                         static_cast<size_t>(overlay::community::MAX_PICTURE_FETCH));
        };
        card.image_host = ui::default_chat_image_host();
        return card;
    };
    // Both card slots keep their own copy of card_args, and with it a share of the same HTTP
    // client. Here the name is a user name, in the next slot a society name.
    f.profile = [card_args](const OverlaySlotArgs& args, const std::string& name) -> overlay::EntityOverlay* {
        return new overlay::community::ProfileOverlayWidget(card_args(args, name));
    };
    f.society = [card_args](const OverlaySlotArgs& args, const std::string& name) -> overlay::EntityOverlay* {
        return new overlay::community::SocietyOverlayWidget(card_args(args, name));
    };
    // The wiring calls this slot first, before the stores exist, so nothing here may rely on the
    // stores in the arguments.
    f.search_bar = [](const OverlaySlotArgs& args) {
        overlay::SearchOverlayArgs bar_args{args.context.services.settings(),
                                            args.context.config_path,
                                            data_client_of(args),
                                            &args.manager,
                                            {},
                                            std::chrono::milliseconds(300),
                                            &args.context.url_opener};
        return new overlay::SearchOverlayWidget(bar_args);
    };
    // Returned as a plain QWidget, the type of the slot. The desktop windows come from the overlay
    // manager, so both look at the game through the same object.
    f.scan_highlight = [](const OverlaySlotArgs& args) -> QWidget* {
        auto& services = args.context.services;
        return new overlay::ScanHighlightOverlay(
            overlay::ScanHighlightOverlayArgs{services.settings(),
                                              services.bus(),
                                              &args.manager,
                                              args.manager.desktop_windows(),
                                              std::nullopt,
                                              {}});
    };
    // Makes two objects but returns one: the panel that shows a scan, and the helper that stores
    // the scan once it is marked complete.
    f.scan_summary = [](const OverlaySlotArgs& args) -> QWidget* {
        auto& services = args.context.services;
        // The callbacks below may run long after this call. Once the window is destroyed the
        // QPointer yields null, and held_skill_values_of and skills_manager_of answer null with an
        // empty map and a null manager.
        QPointer<ui::MainWindow> window(&args.context.main_window);
        // The held values are read through a callback each time the panel asks, so it compares
        // with the current values and not with those from start-up.
        auto* summary = new overlay::ScanSummaryOverlay(overlay::ScanSummaryOverlayArgs{
            services.settings(), args.context.config_path, services.bus(), &args.manager,
            [window] { return held_skill_values_of(window.data()); }});
        // Lives as long as the panel, that is for the run.
        auto* completion =
            new ScanCompletion(ScanCompletionArgs{services.settings(), args.context.config_path,
                                                  &args.manager, vardant_client_of(args),
                                                  [window] { return skills_manager_of(window.data()); }},
                               summary);
        // The helper is a child of the panel, so deleting the panel deletes it too, and Qt drops
        // this connection with either end. Without the connection an accepted scan would reach
        // nobody.
        QObject::connect(summary, &overlay::ScanSummaryOverlay::scan_marked_complete, completion,
                         &ScanCompletion::on_scan_marked_complete);
        return summary;
    };
    return f;
}

}  // namespace vardant::app
