#pragma once
// The Trade Requests view: a plain list of the user's trade requests,
// without actions (a request is made by the quick-trade dialog).
#include <QWidget>

class QLabel;
class QTreeWidget;

namespace vardant::ui {
class EmptyState;

class ExchangeViews;

inline constexpr char NO_TRADE_REQUESTS_TEXT[] =
    "No trade requests. Answer an order in an item's order book to start one; "
    "requests other players send you show here too.";

class ExchangeTradesView : public QWidget {
    Q_OBJECT
public:
    explicit ExchangeTradesView(ExchangeViews& views, QWidget* parent = nullptr);

    void populate_trades_tree();

    QTreeWidget* tree = nullptr;
    QLabel* login_label = nullptr;
    ui::EmptyState* empty_state = nullptr;

private:
    ExchangeViews& views_;
};

}  // namespace vardant::ui
