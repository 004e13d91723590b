#pragma once
// The Trade Requests view: a plain list of the user's trade requests,
// without actions (a request is made by the quick-trade dialog).
#include <QWidget>

class QLabel;
class QTreeWidget;

namespace vardant::overlay {

class ExchangeViews;

class ExchangeTradesView : public QWidget {
    Q_OBJECT
public:
    explicit ExchangeTradesView(ExchangeViews& views, QWidget* parent = nullptr);

    void _populate_trades_tree();

    QTreeWidget* tree = nullptr;
    QLabel* login_label = nullptr;

private:
    ExchangeViews& _views;
};

}  // namespace vardant::overlay
