#pragma once
// The five exchange views (Browse, Favourites, My Orders, Inventory, Trade
// Requests) in one stack with their tab selector, built once for the in-game
// window and once for the main window's page; the two differ only by their
// ExchangeLook. The views' actions reach their container through
// ExchangeViewsHost.
//
// Polling: the container registers one consumer with the store while it is
// wanted (window) or shown (page). Only changes of that state count, so a
// repeated wish or a late clean-up can never end another container's polling.
//
// Threads: GUI thread only; the stores deliver their signals and callbacks there.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

class QPushButton;
class QStackedWidget;

namespace vardant {
class Clock;
}  // namespace vardant

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::ui {
class DialogPort;

class ExchangeBrowseView;
class ExchangeDialogFrame;
class ExchangeFavouritesView;
class ExchangeInventoryView;
class ExchangeOrdersView;
class ExchangeTradesView;
struct ExchangeLook;

// What the views need from the window or page that holds them.
class ExchangeViewsHost {
public:
    // An item ({"Name", "Type"}) or a user ({"Type": "User", "Name"}).
    virtual void open_entity(const Json& entity) = 0;
    // The widget the order and quick-trade dialogs open beside.
    virtual QWidget* dialog_parent() = 0;

protected:
    ~ExchangeViewsHost() = default;
};

// A host made of two functions, for a container whose own names would clash.
class ExchangeViewsCallbacks final : public ExchangeViewsHost {
public:
    ExchangeViewsCallbacks(std::function<void(const Json&)> open_entity,
                           std::function<QWidget*()> dialog_parent)
        : open_(std::move(open_entity)), parent_(std::move(dialog_parent)) {}
    void open_entity(const Json& entity) override { open_(entity); }
    QWidget* dialog_parent() override { return parent_(); }

private:
    std::function<void(const Json&)> open_;
    std::function<QWidget*()> parent_;
};

struct ExchangeViewsArgs {
    const ExchangeLook& look;
    ExchangeViewsHost& host;
    // Either may be null (a window built before the stores shows empty views).
    std::shared_ptr<exchange::ExchangeStore> store;
    std::shared_ptr<exchange::FavouritesStore> favourites;
    ui::DialogPort& dialogs;
    const Clock& clock;
};

class ExchangeViews : public QObject {
    Q_OBJECT
public:
    static constexpr int TAB_BROWSE = 0;
    static constexpr int TAB_FAVOURITES = 1;
    static constexpr int TAB_ORDERS = 2;
    static constexpr int TAB_INVENTORY = 3;
    static constexpr int TAB_TRADES = 4;
    // The window's icon strip.
    static constexpr int TAB_STRIP_W = 28;
    static constexpr int TAB_BTN_SIZE = 22;

    // The tab selector and the stack are children of `owner`, for it to lay out.
    ExchangeViews(const ExchangeViewsArgs& args, QWidget* owner);
    ~ExchangeViews() override;

    const ExchangeLook& look() const { return look_; }
    exchange::ExchangeStore* store() const { return store_.get(); }
    exchange::FavouritesStore* favourites() const { return favourites_.get(); }
    const std::shared_ptr<exchange::ExchangeStore>& shared_store() const { return store_; }
    const std::shared_ptr<exchange::FavouritesStore>& shared_favourites() const { return favourites_; }
    ui::DialogPort& dialogs() const { return dialogs_; }
    const Clock& clock() const { return clock_; }
    ExchangeViewsHost& host() const { return host_; }
    bool signed_in() const;
    int active_tab() const { return active_tab_; }

    void set_tab(int index);
    void update_auth_visibility();
    void filter_items();
    void show_order_book(int64_t item_id);
    void back_to_listings();
    // Nothing while signed out or for an item the catalogue lacks.
    void open_order_dialog(const QString& side, const Json& order = nullptr,
                           std::optional<int64_t> item_id = std::nullopt);
    // Switches to Browse and opens the item's order book.
    void view_order_book(int64_t item_id);
    void rebuild_items();

    // The container became wanted or shown (`wanted`), or stopped being so.
    // `every_list`: also load the inventory and the trade requests.
    void set_wanted(bool wanted, bool every_list);
    // Remembers `dialog` as the container's last one; the one before is forgotten (and released once idle).
    void remember_dialog(ExchangeDialogFrame* dialog);
    ExchangeDialogFrame* last_dialog() const;
    void cleanup();
    bool polling_registered() const { return registered_; }

    // Icon strip (window) or text tab bar (page).
    QWidget* tabs = nullptr;
    std::array<QPushButton*, 5> tab_buttons{};
    QStackedWidget* stack = nullptr;
    ExchangeBrowseView* browse = nullptr;
    ExchangeFavouritesView* favourites_view = nullptr;
    ExchangeOrdersView* orders_view = nullptr;
    ExchangeInventoryView* inventory_view = nullptr;
    ExchangeTradesView* trades_view = nullptr;

signals:
    // A dialog the views opened, already remembered as the last one.
    void dialog_opened(vardant::ui::ExchangeDialogFrame* dialog);

private:
    QWidget* build_tab_strip(QWidget* owner);
    QWidget* build_tab_bar(QWidget* owner);
    void restyle_tabs();
    void set_registered(bool registered);

    const ExchangeLook& look_;
    ExchangeViewsHost& host_;
    std::shared_ptr<exchange::ExchangeStore> store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_;
    ui::DialogPort& dialogs_;
    const Clock& clock_;
    int active_tab_ = TAB_BROWSE;
    bool registered_ = false;
    QPointer<ExchangeDialogFrame> dialog_;
    QPointer<QWidget> stack_guard_;
    QPointer<QWidget> tabs_guard_;
};

}  // namespace vardant::ui
