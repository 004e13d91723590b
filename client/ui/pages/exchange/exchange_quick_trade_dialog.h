#pragma once
// Answers another user's order from an item's order book with a trade
// request: the order's facts, a quantity within its limits, the price.
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace vardant::exchange {
class ExchangeStore;
}

namespace vardant::ui {

struct QuickTradeDialogArgs {
    Json slim;
    // An enriched order of the book.
    Json order;
    // "buy" answers a sell order, "sell" a buy order.
    QString side;
    exchange::ExchangeStore* store = nullptr;
    QWidget* parent = nullptr;
};

class QuickTradeDialog : public ExchangeDialogFrame {
    Q_OBJECT
public:
    explicit QuickTradeDialog(QuickTradeDialogArgs args);

    int64_t chosen_quantity() const;
    void update_price();
    void on_submit();

    Json slim;
    Json order;
    QString side;
    int64_t min_quantity = 1;
    int64_t max_quantity = 1;

    QLabel* title_label = nullptr;
    QPushButton* close_button = nullptr;
    // Label text to value label, in the order shown.
    std::vector<std::pair<QString, QLabel*>> facts;
    QSpinBox* quantity = nullptr;
    QLabel* hint_label = nullptr;
    QLabel* tt_value = nullptr;
    QLabel* markup_value = nullptr;
    QLabel* total_value = nullptr;
    QPushButton* submit_button = nullptr;
    QLabel* error_label = nullptr;

signals:
    void trade_submitted(bool success, const QString& message);

private:
    QString submit_text() const;
    exchange::ExchangeStore* store_;
};

}  // namespace vardant::ui
