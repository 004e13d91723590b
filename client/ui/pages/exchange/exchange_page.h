#pragma once
// The Exchange page of the main window: the exchange window's five views in
// the main window's look, on the one shared exchange store and favourites
// store. While the page is shown it holds exactly one polling registration
// with the store; it follows sign-in changes, and its dialogs open beside
// the main window.
#include <memory>

#include "client/core/json.h"
#include "client/ui/page_base.h"

namespace vardant {
class AppConfig;
class Clock;
}  // namespace vardant

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::ui {

class ExchangeViews;
class ExchangeViewsCallbacks;
class AppSignals;
class DialogPort;

struct ExchangePageArgs {
    AppSignals& app_signals;
    std::shared_ptr<exchange::ExchangeStore> exchange_store;
    std::shared_ptr<exchange::FavouritesStore> favourites_store;
    AppConfig& config;
    DialogPort& dialogs;
    const Clock& clock;
};

class ExchangePage : public PageBase {
    Q_OBJECT
public:
    // Throws std::runtime_error when a store is missing.
    ExchangePage(const ExchangePageArgs& args, QWidget* parent = nullptr);
    ~ExchangePage() override;

    void cleanup() override;
    void set_tab(int index);
    void update_auth_visibility();
    void filter_items();
    void show_order_book(int64_t item_id);
    bool polling_registered() const;

    ExchangeViews* views = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<ExchangeViewsCallbacks> host_;
};

}  // namespace vardant::ui
