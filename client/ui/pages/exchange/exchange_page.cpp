/*
 * Embeds the exchange views in a page: it gives them their callbacks and stores, lays out their
 * tabs and stack, and passes calls through to them. Showing and hiding the page tells the views
 * whether their data is wanted. The views keep referring to the callbacks object, so it must be
 * made before them and outlive them.
 */
#include "client/ui/pages/exchange/exchange_page.h"

#include <QVBoxLayout>

#include <stdexcept>

#include "client/ui/app_signals.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_favourites_view.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"

namespace vardant::ui {

ExchangePage::ExchangePage(const ExchangePageArgs& args, QWidget* parent) : PageBase(parent) {
    // Checked before the views are built, as they are given both stores.
    if (!args.exchange_store || !args.favourites_store)
        throw std::runtime_error("exchange stores are not ready");
    AppSignals& app_signals = args.app_signals;
    // The signals object is captured by reference and must outlive the page. The window is looked
    // up at each call, so a page moved to another window still gives the right one.
    host_ = std::make_unique<ExchangeViewsCallbacks>(
        [&app_signals](const Json& entity) { emit app_signals.open_entity_overlay(entity); },
        [this]() -> QWidget* { return window(); });
    views = new ExchangeViews(
        {ExchangeLook::page(), *host_, args.exchange_store, args.favourites_store, args.dialogs, args.clock},
        this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(views->tabs);
    column->addWidget(views->stack, 1);
    connect(&app_signals, &AppSignals::auth_state_changed, this, [this] { update_auth_visibility(); });
}

// Left to Qt, the views would be deleted as a child of the page, after host_ and the other members
// are already gone. Deleting them here also takes them off the page's child list, so they are not
// deleted again.
ExchangePage::~ExchangePage() {
    // Before the host it refers to.
    delete views;
}

void ExchangePage::set_tab(int index) { views->set_tab(index); }

void ExchangePage::update_auth_visibility() { views->update_auth_visibility(); }

void ExchangePage::filter_items() { views->filter_items(); }

void ExchangePage::show_order_book(int64_t item_id) { views->show_order_book(item_id); }

bool ExchangePage::polling_registered() const { return views->polling_registered(); }

void ExchangePage::showEvent(QShowEvent* event) {
    PageBase::showEvent(event);
    // The inventory and the trade requests load when their tab is picked, not on show.
    views->set_wanted(true, false);
}

// Withdraws the request made in showEvent; the second flag is false in both.
void ExchangePage::hideEvent(QHideEvent* event) {
    PageBase::hideEvent(event);
    views->set_wanted(false, false);
}

void ExchangePage::cleanup() { views->cleanup(); }

}  // namespace vardant::ui
