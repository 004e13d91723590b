#pragma once
// Creates a buy or sell order for one item, or edits one of the user's own
// orders: fields by the item's kind, a price preview, and price proposals
// from the item's order book (match, undercut, outbid).
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace vardant::exchange {
class ExchangeStore;
}

namespace vardant::ui {

struct OrderDialogArgs {
    Json slim;
    // "SELL" or "BUY".
    QString side;
    // Null to create; one of the user's orders to edit.
    Json order;
    exchange::ExchangeStore* store = nullptr;
    QWidget* parent = nullptr;
};

class OrderDialog : public ExchangeDialogFrame {
    Q_OBJECT
public:
    explicit OrderDialog(OrderDialogArgs args);

    // Details as the preview and the order read them; null when empty.
    Json collect_details() const;
    Json order_body() const;
    void update_preview();
    void apply_book();
    void on_match_best();
    void on_undercut();
    void on_outbid();
    void on_submit();

    Json slim;
    QString side;
    Json order;
    std::optional<double> best_buy;
    std::optional<double> best_sell;

    QLabel* title_label = nullptr;
    QLabel* item_label = nullptr;
    QComboBox* planet = nullptr;
    QSpinBox* quantity = nullptr;
    QCheckBox* partial = nullptr;
    QSpinBox* min_quantity = nullptr;
    QComboBox* gender = nullptr;
    QSpinBox* tier = nullptr;
    QSpinBox* tir = nullptr;
    QComboBox* qr_range = nullptr;
    QSpinBox* qr = nullptr;
    QDoubleSpinBox* current_tt = nullptr;
    QCheckBox* full_set = nullptr;
    QSpinBox* pet_level = nullptr;
    QDoubleSpinBox* markup = nullptr;
    QWidget* suggestion_row = nullptr;
    QPushButton* match_button = nullptr;
    QPushButton* step_button = nullptr;
    QLabel* price_label = nullptr;
    QLabel* error_label = nullptr;
    QPushButton* submit_button = nullptr;
    QPushButton* cancel_button = nullptr;

signals:
    void order_submitted(bool success, const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_form();
    void prefill();
    void on_partial_toggled(bool checked);
    double step_of(double markup) const;
    QString submit_text() const;

    exchange::ExchangeStore* store_;
    bool shown_once_ = false;
};

}  // namespace vardant::ui
