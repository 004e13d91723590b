/*
 * Builds the table of functions from which the main window makes its pages and the overlay layer.
 * Making the table creates no page: each function runs later, with the context the window hands
 * it. The clients are therefore looked up when a page is built, which matters because the start-up
 * receives this table before it has made them. A client that does not exist at that moment is
 * handed on as null or left unset, so a page must cope without it.
 */
#include "client/app/ui_wiring_table.h"

#include <memory>
#include <stdexcept>

#include "client/app/overlay_factories.h"
#include "client/app/overlay_wiring.h"
#include "client/auth/oauth_client.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/overlay/overlay_manager.h"
#include "client/ui/pages/dashboard/dashboard_page.h"
#include "client/ui/pages/exchange/exchange_page.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "client/ui/pages/inventory/inventory_page.h"
#include "client/ui/pages/loadout/loadout_page.h"
#include "client/ui/pages/maps/maps_page.h"
#include "client/ui/pages/settings_page.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/pages/wiki/wiki_page.h"
#include "client/ui/shell/main_window.h"

namespace vardant::app {

ui::UiWiring make_ui_wiring() {
    // Each page's subsystem adds its factory at its index here; an empty
    // factory shows the page's placeholder, and empty overlay hooks mean no
    // overlay layer.
    ui::UiWiring wiring;
    // Without an overlay backend on this system the manager never polls and
    // never catches a key, so the program behaves as without one.
    wiring.overlay_manager = [](AppServices& services) -> std::shared_ptr<ui::OverlayControl> {
        // Handed back as the general OverlayControl; create_overlays below needs the concrete type
        // again and casts it back.
        return std::make_shared<overlay::OverlayManager>(services.settings());
    };
    wiring.create_overlays = [](const ui::OverlayContext& context) {
        // The context knows the manager only by its interface. The cast fails for another
        // implementation, such as the NullOverlayManager the start-up puts in when the hook above
        // is empty or returns null, so the two hooks must be replaced together.
        auto* manager = dynamic_cast<overlay::OverlayManager*>(&context.overlay_manager);
        if (manager == nullptr) throw std::logic_error("the overlay manager is no overlay::OverlayManager");
        // Lives as long as the main window, so it goes while the application still runs.
        auto* wiring = new OverlayWiring(
            OverlayWiringArgs{context, *manager, make_overlay_factories(), context.url_opener});
        // The parent is set before the overlays are made, so the window already owns the object if
        // create_overlays() throws.
        wiring->setParent(&context.main_window);
        wiring->create_overlays();
    };
    // Each client is checked for before it is fetched, and the page gets null for a missing one.
    // The named fields must stay in the order in which SkillsPageArgs declares them, or this does
    // not compile.
    wiring.pages[ui::PAGE_SKILLS] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        AppServices& services = context.services;
        return new ui::SkillsPage(
            ui::SkillsPageArgs{
                .app_signals = context.app_signals,
                .oauth = services.has_oauth_client() ? services.oauth_client() : nullptr,
                .vardant_client = services.has_vardant_client() ? services.vardant_client() : nullptr,
                .data_client = services.has_data_client() ? services.data_client() : nullptr,
                .config = &services.settings(),
                .config_path = context.config_path,
                .event_bus = &services.bus(),
                .dialogs = context.dialogs,
                .clock = services.clock(),
                .screen_reader = &services.screen_reader(),
            },
            parent);
    };
    // The arguments are filled in one by one here, so a client that is missing keeps the default
    // value of its field.
    wiring.pages[ui::PAGE_WIKI] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        AppServices& services = context.services;
        ui::WikiPageArgs args;
        args.app_signals = &context.app_signals;
        if (services.has_data_client()) args.data_client = services.data_client();
        args.config = &services.settings();
        args.config_path = context.config_path;
        if (services.has_vardant_client()) args.vardant_client = services.vardant_client();
        args.url_opener = &context.url_opener;
        return new ui::WikiPage(std::move(args), parent);
    };
    // This page is given the services as a whole instead of single clients, so no has_ check is
    // needed here.
    wiring.pages[ui::PAGE_SETTINGS] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        return new ui::SettingsPage(
            ui::SettingsPageArgs{context.services, context.config_path, context.app_signals,
                                 context.on_show_changelog, context.dialogs, context.url_opener},
            parent);
    };
    wiring.pages[ui::PAGE_INVENTORY] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        AppServices& services = context.services;
        // Stays empty when there is no sign-in client, so the page must test it before calling.
        // Otherwise it asks the client anew at each call, so the page sees a sign-in or sign-out
        // that happens after it was built.
        std::function<AuthState()> auth_state;
        if (services.has_oauth_client()) {
            auth_state = [oauth = services.oauth_client()] { return oauth->auth_state(); };
        }
        // These values are matched to the fields by position. A field added in the middle of
        // InventoryPageArgs shifts the ones after it, and neighbours of like type would then be
        // swapped without a compile error.
        return new ui::InventoryPage(
            ui::InventoryPageArgs{context.app_signals, std::move(auth_state),
                                  services.has_vardant_client() ? services.vardant_client() : nullptr,
                                  &services.database(), &services.settings(), context.config_path,
                                  context.dialogs, services.clock(), ui::InventoryTiming{}, nullptr,
                                  &context.url_opener},
            parent);
    };
    // Has its own hook outside the page table because it needs a markup resolver besides the usual
    // context and parent. The resolver is moved on into the page's arguments.
    wiring.hunt_page = [](const ui::PageContext& context, std::shared_ptr<hunt::MarkupResolver> resolver,
                          QWidget* parent) -> QWidget* {
        return new ui::HuntPage(ui::HuntPageArgs{context.services, context.app_signals, context.config_path,
                                                 std::move(resolver), context.dialogs},
                                parent);
    };
    // Besides its arguments this page takes a set of seams; the program passes the default ones.
    wiring.pages[ui::PAGE_LOADOUT] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        AppServices& services = context.services;
        return new ui::LoadoutPage(
            ui::LoadoutPageArgs{
                context.app_signals, context.config_path, services.settings(),
                services.has_vardant_client() ? services.vardant_client() : nullptr,
                services.has_data_client() ? services.data_client() : nullptr, &services.bus(),
                services.has_oauth_client() ? services.oauth_client() : nullptr, context.dialogs},
            ui::default_loadout_page_seams(), parent);
    };
    // Needs the data client but no account client, so nothing here depends on a sign-in.
    wiring.pages[ui::PAGE_MAPS] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        AppServices& services = context.services;
        return new ui::maps::MapsPage(
            ui::maps::MapsPageArgs{
                .data_client = services.has_data_client() ? services.data_client() : nullptr,
                .config = services.settings(),
                .url_opener = context.url_opener},
            parent);
    };
    // Both stores come from the page context and not from the services, so the page works on the
    // stores its caller holds instead of making its own.
    wiring.pages[ui::PAGE_EXCHANGE] = [](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        return new ui::ExchangePage(
            ui::ExchangePageArgs{context.app_signals, context.exchange_store, context.favourites_store,
                                 context.services.settings(), context.dialogs, context.services.clock()},
            parent);
    };
    // Called without links, so the dashboard gets the default ones.
    wiring.pages[ui::PAGE_DASHBOARD] = dashboard_page_factory();
    return wiring;
}

ui::PageFactory dashboard_page_factory(ui::NewsLinks links) {
    // The links are moved into the factory once and copied into each page's arguments, so the
    // factory can be called more than once.
    return [links = std::move(links)](const ui::PageContext& context, QWidget* parent) -> QWidget* {
        AppServices& services = context.services;
        return new ui::DashboardPage(
            ui::DashboardPageArgs{
                .app_signals = context.app_signals,
                .db = &services.database(),
                .vardant_client = services.has_vardant_client() ? services.vardant_client() : nullptr,
                .data_client = services.has_data_client() ? services.data_client() : nullptr,
                .config = services.settings(),
                .url_opener = context.url_opener,
                .image_source = nullptr,
                .clock = services.clock(),
                .links = links,
            },
            parent);
    };
}

}  // namespace vardant::app
