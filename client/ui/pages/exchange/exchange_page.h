#pragma once
// The Exchange page of the main window: the catalogue list and the order
// book of the exchange window, on the one shared exchange store. While the
// page is shown it holds exactly one polling registration with the store.
#include <QStackedWidget>

#include <memory>

#include "client/core/json.h"
#include "client/ui/page_base.h"

class QComboBox;
class QLineEdit;
class QTreeView;

namespace vardant {
class AppConfig;
class Clock;
}  // namespace vardant

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::overlay {
class ExchangeItemModel;
class ExchangeOrderBook;
class ExchangeDialogFrame;
}  // namespace vardant::overlay

namespace vardant::ui {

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
    void _filter_items();
    void _show_order_book(int64_t item_id);
    bool polling_registered() const { return _registered; }

    QLineEdit* search = nullptr;
    QComboBox* category = nullptr;
    QTreeView* item_tree = nullptr;
    overlay::ExchangeItemModel* item_model = nullptr;
    QStackedWidget* browse_pages = nullptr;
    overlay::ExchangeOrderBook* order_book = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void set_registered(bool registered);
    void rebuild_items();

    AppSignals& _signals;
    std::shared_ptr<exchange::ExchangeStore> _store;
    std::shared_ptr<exchange::FavouritesStore> _favourites;
    const Clock& _clock;
    bool _registered = false;
};

}  // namespace vardant::ui
