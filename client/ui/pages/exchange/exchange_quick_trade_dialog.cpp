/*
 * Builds a dialog that answers one order with a trade request and keeps its price lines in step
 * with the chosen quantity. The constructor lays everything out from the item and order it holds,
 * then ends with a first price calculation. After that the spin box, if there is one, drives
 * update_price(), and the submit button drives on_submit(), which hands the order and quantity to
 * the store. The store's reply arrives in a callback that either closes the dialog or shows an
 * error and lets the user try again. Both outcomes are also reported through trade_submitted.
 */
#include "client/ui/pages/exchange/exchange_quick_trade_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "client/api/value_text.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

bool present(const Json& value) { return !value.is_null(); }

// Rounds down and never returns less than 1, so the limits built from it are usable even when the
// order has no readable number: 7.9 gives 7, 0.4 gives 1, and a missing value gives 1.
int64_t whole_part_or_one(const Json& value) {
    const auto number = exchange::order_utils::number_from(value);
    return number ? std::max<int64_t>(1, int64_t(std::floor(*number))) : 1;
}

// The label has no parent yet; the layout it is added to gives it one.
QLabel* value_label(const QString& style) {
    auto* label = new QLabel;
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// From here on the body must read the members slim and order, because the initialisers have moved
// the contents out of args.
QuickTradeDialog::QuickTradeDialog(QuickTradeDialogArgs args)
    : ExchangeDialogFrame(args.parent, "Vardant Quick Trade",
                          "background: rgba(20, 20, 30, 240); border: 1px solid rgba(80, 80, 120, 150);", 12,
                          8),
      slim(std::move(args.slim)),
      order(std::move(args.order)),
      side(args.side.toLower()),
      store_(args.store) {
    setStyleSheet(make_input_style());
    const QString dim = QStringLiteral("color: %1; font-size: 12px;").arg(TEXT_DIM);
    const QString light = QStringLiteral("color: %1; font-size: 12px;").arg(TEXT_COLOR);

    auto* title_row = new QHBoxLayout;
    std::string who = string_member(order, "seller_name");
    // An order without a name still gets a usable title by showing the user id instead.
    if (who.empty() && present(member(order, "user_id")))
        who = api::ValueText(member(order, "user_id")).str();
    title_label = new QLabel;
    ui::show_plain(title_label, (side == "buy" ? "Buy from " : "Sell to ") + qs(who));
    title_label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ACCENT));
    title_row->addWidget(title_label, 1);
    close_button = new QPushButton(QStringLiteral("×"));
    close_button->setFixedSize(20, 20);
    close_button->setCursor(Qt::PointingHandCursor);
    close_button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                       " font-weight: bold; font-size: 16px; }"
                       "QPushButton:hover { color: %2; }")
            .arg(TEXT_DIM, TEXT_COLOR));
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    title_row->addWidget(close_button);
    content()->addLayout(title_row);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    content()->addLayout(grid);
    // Each row is also recorded in facts, in display order, so a row that is skipped below has no
    // entry there either.
    const auto add_fact = [&](const QString& label, const QString& value) {
        auto* shown = value_label(light);
        ui::show_plain(shown, value);
        auto* text = add_form_row(grid, label, shown, 12);
        text->setStyleSheet(dim);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        facts.emplace_back(label, shown);
    };
    const Json& details = member(order, "details");
    QString item_name = qs(exchange::order_utils::item_display_name(
        slim, exchange::order_utils::whole_number(member(order, "item_id"))));
    if (item_name.isEmpty()) item_name = QStringLiteral("-");
    if (string_member(slim, "t") == "ArmorSet") item_name += "  [Set]";
    add_fact("Item:", item_name);
    const std::string planet = string_member(order, "planet");
    add_fact("Planet:", planet.empty() ? "Any" : qs(planet));
    const Json& tier = member(details, "Tier");
    // A numeric tier of 0 gets no row, while a tier that cannot be read as a number counts as 1.0
    // here and is shown as its raw text. The increase rate has no row of its own, so it appears
    // only together with a tier.
    if (present(tier) && exchange::order_utils::number_from(tier).value_or(1.0) != 0.0) {
        QString text = qs(api::ValueText(tier).str());
        if (const Json& rate = member(details, "TierIncreaseRate"); present(rate))
            text += "   TiR: " + qs(api::ValueText(rate).str());
        add_fact("Tier:", text);
    }
    if (const Json& rating = member(details, "QualityRating"); present(rating)) {
        const auto number = exchange::order_utils::number_from(rating);
        // A readable rating is shown with two decimals, so 12.5 becomes "12.50"; anything else is
        // shown as it came.
        add_fact("QR:", number ? QString::number(*number, 'f', 2) : qs(api::ValueText(rating).str()));
    }
    if (const Json& current = member(details, "CurrentTT"); present(current))
        add_fact("Current TT:", qs(exchange::order_utils::format_ped(current)));
    if (const std::string gender = string_member(details, "Gender"); !gender.empty())
        add_fact("Gender:", qs(gender));
    if (const Json& level = member(member(details, "Pet"), "Level"); present(level))
        add_fact("Pet Level:", qs(api::ValueText(level).str()));
    // The type is tested first because get<bool>() throws on a JSON value that is not a boolean. A
    // 1 or a "true" string therefore adds no row.
    if (const Json& set = member(details, "is_set"); set.is_boolean() && set.get<bool>())
        add_fact("Full Set:", "Yes");
    const Json& price = member(order, "markup");
    add_fact("Markup:",
             qs(exchange::order_utils::format_markup(present(price) ? price : Json(0),
                                                     exchange::order_utils::is_absolute_markup(slim))));

    // The maximum has to be known first, because the minimum is capped by it. An order with 5 left
    // and a minimum of 10 gives 5 and 5, so the range can never be inverted.
    max_quantity = whole_part_or_one(member(order, "quantity"));
    min_quantity = std::min(whole_part_or_one(member(order, "min_quantity")), max_quantity);
    // Without a spin box the quantity pointer stays null, and chosen_quantity() answers 1.
    if (exchange::order_utils::is_stackable(slim) && max_quantity > 1) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel("Quantity:");
        label->setStyleSheet(dim);
        quantity = new QSpinBox;
        use_exchange_numbers(quantity);
        // The spin box holds an int, so a maximum of 3000000000 is cut to 2147483647 here, while
        // the hint below still shows the full number.
        quantity->setRange(int(min_quantity), int(std::min<int64_t>(max_quantity, INT32_MAX)));
        // The whole remaining quantity is preselected. This must stay ahead of the connect below:
        // a valueChanged now would run update_price() before the price labels exist.
        quantity->setValue(quantity->maximum());
        hint_label = new QLabel(QStringLiteral("min %1 · max %2").arg(min_quantity).arg(max_quantity));
        hint_label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(TEXT_DIM));
        row->addWidget(label);
        row->addWidget(quantity, 1);
        row->addWidget(hint_label);
        content()->addLayout(row);
        connect(quantity, &QSpinBox::valueChanged, this, [this] { update_price(); });
    }

    auto* separator = new QLabel(QStringLiteral("── Price ──"));
    separator->setAlignment(Qt::AlignCenter);
    separator->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(TEXT_DIM));
    content()->addWidget(separator);
    auto* prices = new QGridLayout;
    content()->addLayout(prices);
    tt_value = value_label(light);
    markup_value = value_label(light);
    total_value = value_label(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ACCENT));
    for (QLabel* shown : {tt_value, markup_value}) shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add_form_row(prices, "TT Value:", tt_value, 12)->setStyleSheet(dim);
    add_form_row(prices, "Markup:", markup_value, 12)->setStyleSheet(dim);
    add_form_row(prices, "Total:", total_value, 13)
        ->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(TEXT_COLOR));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    submit_button = new QPushButton(submit_text());
    submit_button->setCursor(Qt::PointingHandCursor);
    submit_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold;"
                       " font-size: 13px; padding: 6px 20px; border: none; border-radius: 4px; }"
                       "QPushButton:disabled { background: rgba(80, 80, 80, 200); color: %2; }")
            .arg(side == "buy" ? "#4ade80" : "#f87171", TEXT_DIM));
    connect(submit_button, &QPushButton::clicked, this, [this] { on_submit(); });
    buttons->addWidget(submit_button);
    content()->addLayout(buttons);
    error_label = new QLabel;
    error_label->setWordWrap(true);
    error_label->setStyleSheet("color: #f87171; font-size: 11px;");
    error_label->hide();
    content()->addWidget(error_label);

    // Fills the price labels once at the end, since an order without a spin box never triggers
    // valueChanged.
    update_price();
}

int64_t QuickTradeDialog::chosen_quantity() const { return quantity ? quantity->value() : 1; }

QString QuickTradeDialog::submit_text() const { return side == "buy" ? "Buy Now" : "Sell Now"; }

// Recomputes the three price lines from the unit price and the chosen quantity. With a unit price
// of 12, a unit TT of 10 and a quantity of 3, it shows TT 30, markup 6 and total 36.
void QuickTradeDialog::update_price() {
    const double amount = double(chosen_quantity());
    const auto unit = exchange::order_utils::compute_order_unit_price(
        slim, exchange::order_utils::number_from(member(order, "markup")), order);
    // With no unit price the lines are emptied, so figures from an earlier quantity cannot linger.
    // The submit button is not affected.
    if (!unit) {
        for (QLabel* shown : {tt_value, markup_value, total_value}) shown->clear();
        return;
    }
    // The unit TT the price was computed from, so that TT and markup add up to the total.
    const auto unit_tt = exchange::order_utils::order_unit_tt(slim, order);
    tt_value->setText(unit_tt ? qs(exchange::order_utils::format_ped(*unit_tt * amount)) : QString());
    // The markup is what remains of the total after TT. If the unit TT is unknown, the TT line is
    // empty and the markup equals the whole total.
    markup_value->setText(
        qs(exchange::order_utils::format_ped(*unit * amount - unit_tt.value_or(0.0) * amount)));
    total_value->setText(qs(exchange::order_utils::format_ped(*unit * amount)));
}

void QuickTradeDialog::on_submit() {
    if (!store_) return;
    // The button stays disabled until the reply arrives, so a second click cannot send the same
    // request twice.
    submit_button->setEnabled(false);
    submit_button->setText("Submitting...");
    error_label->hide();
    set_awaiting_reply(true);
    // The reply may come after the dialog has been destroyed. The guarded pointer turns null in
    // that case and the callback returns without touching anything.
    QPointer<QuickTradeDialog> self(this);
    store_->create_trade_request(order, chosen_quantity(), [self](bool ok, const Json& result) {
        if (!self) return;
        self->submit_button->setEnabled(true);
        self->submit_button->setText(self->submit_text());
        if (ok) {
            emit self->trade_submitted(true, "Trade request created");
            self->close();
        } else {
            // A failure carries its reason as a JSON string; any other type, or an empty string,
            // falls back to the general message.
            QString message = result.is_string() ? qs(result.get<std::string>()) : QString();
            if (message.isEmpty()) message = "Failed to create trade request";
            ui::show_plain(self->error_label, message);
            self->error_label->show();
            emit self->trade_submitted(false, message);
        }
        // Cleared last, after the callback has finished with the labels, the signal and close().
        self->set_awaiting_reply(false);
    });
}

}  // namespace vardant::ui
