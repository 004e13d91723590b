#pragma once
// The order book of one exchange item, page 1 of the Browse view: a header
// with back, details and favourite star, the price metrics, the item's sell
// and buy orders in two collapsible tables whose columns follow the item's
// kind, and the buttons that create an order.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vardant {
class Clock;
}  // namespace vardant

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::ui {

class ExchangeDialogFrame;
struct ExchangeLook;

// (header, width in px; -1 for the stretching user column).
using OrderColumns = std::vector<std::pair<QString, int>>;
OrderColumns get_order_columns(const Json& slim, const QString& side);

// A section title; in the window's look a click hides or shows its table.
class SectionHeader : public QFrame {
    Q_OBJECT
public:
    SectionHeader(const ExchangeLook& look, const QString& title, QWidget* table, QWidget* parent = nullptr);
    QLabel* chevron = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* table_;
    bool collapsible_;
};

class ExchangeOrderBook : public QWidget {
    Q_OBJECT
public:
    // `dialog_parent` is asked at each opening, since the page's window is known only once shown.
    ExchangeOrderBook(const ExchangeLook& look, std::shared_ptr<exchange::ExchangeStore> store,
                      std::shared_ptr<exchange::FavouritesStore> favourites, const Clock& clock,
                      std::function<QWidget*()> dialog_parent, QWidget* parent = nullptr);

    void show_order_book(int64_t item_id);
    void back_to_listings();
    // Opens the order dialog for the given item or the current one; nothing while signed out.
    void open_order_dialog(const QString& side, const Json& order = nullptr,
                           std::optional<int64_t> item_id = std::nullopt);
    void update_auth_visibility();
    void restyle_star();
    std::optional<int64_t> current_item() const { return current_; }

    QPushButton* back_button = nullptr;
    QLabel* item_label = nullptr;
    QPushButton* details_button = nullptr;
    QPushButton* star_button = nullptr;
    QWidget* metrics_row = nullptr;
    std::map<QString, QLabel*> metric_values;
    SectionHeader* sell_header = nullptr;
    SectionHeader* buy_header = nullptr;
    QTreeWidget* sell_table = nullptr;
    QTreeWidget* buy_table = nullptr;
    QPushButton* create_sell = nullptr;
    QPushButton* create_buy = nullptr;
    QLabel* loading_label = nullptr;

signals:
    void open_entity(const vardant::Json& entity);
    void back_requested();
    // A dialog this book opened; the window remembers it.
    void dialog_opened(vardant::ui::ExchangeDialogFrame* dialog);

private:
    void on_item_orders(qint64 item_id);
    void on_prices(qint64 item_id);
    void fill(QTreeWidget* table, const Json& orders, const QString& side);
    // Clears `table` and gives it the current item's columns for `side`.
    OrderColumns show_columns(QTreeWidget* table, const QString& side);
    void on_user_clicked(QTreeWidgetItem* row, int column);
    void on_row_double_clicked(QTreeWidgetItem* row, const QString& side);
    const Json* current_slim() const;
    void reload_current();

    std::shared_ptr<exchange::ExchangeStore> store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_;
    const ExchangeLook& look_;
    const Clock& clock_;
    std::function<QWidget*()> dialog_parent_;
    std::optional<int64_t> current_;
};

}  // namespace vardant::ui
