/*
 * Runs the form that creates a new order or edits an existing one, with fields chosen by the
 * item's kind. The constructor builds the form, copies an existing order into it and then follows
 * the store's book for price suggestions. Fields that do not apply stay null, and the other
 * methods test for that before using them. collect_details reads the fields for both the price
 * preview and the body that is sent, so the two agree. on_submit sends the body and waits for the
 * store's callback, which closes the dialog or shows the error.
 */
#include "client/ui/pages/exchange/exchange_order_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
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
#include "client/exchange/constants.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

constexpr double kMarkupMax = 99999999.0;
// These texts are data as well as labels: collect_details sends the chosen one as the quality
// rating of a buy order, and prefill finds it again by the same text. Rewording one changes what
// is sent.
const QStringList kQrRanges = {"0-9",   "10-19", "20-29", "30-39", "40-49", "50-59",
                               "60-69", "70-79", "80-89", "90-99", "100"};

// The range is set before the value because a spin box clamps to the range in force, which is 0 to
// 99 by default. The box has no parent yet and gets one when it is placed in the form.
QSpinBox* whole_box(int low, int high, int start) {
    auto* box = new QSpinBox;
    use_exchange_numbers(box);
    box->setRange(low, high);
    box->setValue(start);
    return box;
}

}  // namespace

// A null order means creating, anything else editing. The side is upper-cased once here because
// all later tests compare with "SELL", so callers may pass either case. The store may be null, in
// which case there are no suggestions and submitting does nothing.
OrderDialog::OrderDialog(OrderDialogArgs args)
    : ExchangeDialogFrame(args.parent, "Vardant Order", "background: rgba(25, 25, 40, 240);", 8, 6),
      slim(std::move(args.slim)),
      side(args.side.toUpper()),
      order(std::move(args.order)),
      store_(args.store) {
    setStyleSheet(make_input_style());
    const bool editing = !order.is_null();

    title_label = new QLabel((editing ? "Edit Order" : "Create Order") + QStringLiteral(" — ") + side);
    title_label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ACCENT));
    content()->addWidget(title_label);

    QString item_text = qs(exchange::order_utils::item_heading(
        slim, exchange::order_utils::whole_number(member(order, "item_id"))));
    if (auto max_tt = exchange::order_utils::get_max_tt(slim))
        item_text += " · MaxTT: " + qs(exchange::order_utils::format_ped(*max_tt)) + " PED";
    item_label = new QLabel;
    ui::show_plain(item_label, item_text);
    item_label->setWordWrap(true);
    item_label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(TEXT_COLOR));
    content()->addWidget(item_label);

    // Runs before price_label exists. build_form therefore gives each field its starting value
    // before connecting its signal, as a preview fired from there would write to a label not yet
    // created.
    build_form();

    suggestion_row = new QWidget;
    suggestion_row->setObjectName("exchangeSuggestions");
    suggestion_row->setStyleSheet("QWidget#exchangeSuggestions { background: transparent; }");
    auto* suggestions = new QHBoxLayout(suggestion_row);
    suggestions->setContentsMargins(0, 0, 0, 0);
    suggestions->setSpacing(4);
    match_button = make_btn("Match Best", false, true);
    step_button = make_btn(side == "SELL" ? "Undercut" : "Outbid", false, true);
    suggestions->addWidget(match_button);
    suggestions->addWidget(step_button);
    suggestions->addStretch(1);
    // Hidden until apply_book finds a best price on the order's own side, since the buttons have
    // nothing to work from before that.
    suggestion_row->hide();
    content()->addWidget(suggestion_row);
    connect(match_button, &QPushButton::clicked, this, [this] { on_match_best(); });
    connect(step_button, &QPushButton::clicked, this,
            [this] { side == "SELL" ? on_undercut() : on_outbid(); });

    price_label = new QLabel;
    price_label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: bold;").arg(ACCENT));
    content()->addWidget(price_label);
    error_label = new QLabel;
    error_label->setStyleSheet("color: #ef4444; font-size: 10px;");
    error_label->setWordWrap(true);
    error_label->hide();
    content()->addWidget(error_label);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    submit_button = make_btn(submit_text(), true);
    cancel_button = make_btn("Cancel");
    buttons->addWidget(submit_button);
    buttons->addWidget(cancel_button);
    content()->addLayout(buttons);
    connect(submit_button, &QPushButton::clicked, this, [this] { on_submit(); });
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);

    // Comes after the labels are made, because setting the fields now fires their signals and so
    // update_preview.
    if (editing) prefill();
    update_preview();

    const auto item_id = exchange::order_utils::whole_number(member(slim, "i"));
    if (item_id && store_) {
        // Connected before the load is requested, so that an answer delivered during the call is
        // not missed. The signal covers all items, hence the comparison with this one's id.
        connect(store_, &exchange::ExchangeStore::item_orders_changed, this,
                [this, id = *item_id](qint64 changed) {
                    if (changed == id) apply_book();
                });
        // A book the store already has is used at once, and only a missing one is loaded.
        if (store_->get_item_orders(*item_id))
            apply_book();
        else
            store_->load_item_orders(*item_id);
    }
}

// Adds the rows from top to bottom, each optional one behind a test of the item's kind. A new
// field that affects the price also needs its change signal tied to the preview and its value
// added to collect_details.
void OrderDialog::build_form() {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    content()->addLayout(grid);
    const bool sell = side == "SELL";
    const auto preview = [this] { update_preview(); };

    planet = new QComboBox;
    // Has to stay the first entry: order_body sends a null planet for index 0 and the entry's text
    // for the others.
    planet->addItem("Any Planet");
    for (std::string_view name : exchange::order_utils::PLANETS) planet->addItem(qs(name));
    add_form_row(grid, "Planet:", planet, 11);

    if (exchange::order_utils::is_stackable(slim)) {
        quantity = whole_box(1, 999999, 1);
        add_form_row(grid, "Quantity:", quantity, 11);
        partial = new QCheckBox("Allow partial trades");
        add_form_row(grid, {}, partial, 11);
        min_quantity = whole_box(1, 999999, 1);
        // The minimum may not exceed the quantity, so its upper end follows the quantity box. With
        // quantity 100 and minimum 20, lowering the quantity to 10 also pulls the minimum down to
        // 10, and raising it again does not bring the 20 back.
        min_quantity->setMaximum(quantity->value());
        min_quantity->setEnabled(false);
        add_form_row(grid, "Min Qty:", min_quantity, 11);
        connect(partial, &QCheckBox::toggled, this, [this](bool checked) { on_partial_toggled(checked); });
        connect(quantity, &QSpinBox::valueChanged, this, [this](int value) {
            min_quantity->setMaximum(value);
            update_preview();
        });
    }
    const std::string own_gender = string_member(slim, "g");
    // An item that is itself "Male" or "Female" shows that gender in a disabled box, which
    // collect_details leaves out of the order. Any other value apart from empty and "Neutral"
    // leaves the choice to the user.
    if (exchange::order_utils::is_gendered(slim) && !own_gender.empty() && own_gender != "Neutral") {
        gender = new QComboBox;
        gender->addItems({"Male", "Female"});
        if (own_gender == "Male" || own_gender == "Female") {
            gender->setCurrentText(qs(own_gender));
            gender->setEnabled(false);
        }
        add_form_row(grid, "Gender:", gender, 11);
    }
    if (exchange::order_utils::is_item_tierable(slim)) {
        tier = whole_box(0, 10, 0);
        add_form_row(grid, sell ? "Tier:" : "Min. Tier:", tier, 11);
        // The upper limit depends on the item's name: 4000 where is_limited accepts it, 200
        // otherwise.
        tir = whole_box(0, exchange::order_utils::is_limited(string_member(slim, "n")) ? 4000 : 200, 0);
        add_form_row(grid, sell ? "TiR:" : "Min. TiR:", tir, 11);
    }
    if (exchange::order_utils::is_blueprint_non_l(slim)) {
        // A seller states an exact rating from 1 to 100, a buyer picks a range. At most one of qr
        // and qr_range exists, and prefill and collect_details branch on which.
        if (sell) {
            qr = whole_box(1, 100, 1);
            add_form_row(grid, "QR:", qr, 11);
            connect(qr, &QSpinBox::valueChanged, this, preview);
        } else {
            qr_range = new QComboBox;
            qr_range->addItems(kQrRanges);
            add_form_row(grid, "QR Range:", qr_range, 11);
            connect(qr_range, &QComboBox::currentIndexChanged, this, preview);
        }
    }
    if (exchange::order_utils::item_has_condition(slim) && !exchange::order_utils::is_stackable(slim)) {
        const auto max_tt = exchange::order_utils::get_max_tt(slim);
        // A maximum of zero is treated like a missing one: the box then runs to 999 and starts at
        // 0. With a known maximum of 50 it runs to 50 and starts there.
        const bool known = max_tt && *max_tt != 0.0;
        current_tt = new QDoubleSpinBox;
        use_exchange_numbers(current_tt);
        current_tt->setDecimals(2);
        current_tt->setRange(0.0, known ? *max_tt : 999.0);
        if (known) current_tt->setValue(*max_tt);
        add_form_row(grid, "Current TT:", current_tt, 11);
        connect(current_tt, &QDoubleSpinBox::valueChanged, this, preview);
    }
    if (string_member(slim, "t") == "ArmorPlating") {
        full_set = new QCheckBox(QStringLiteral("Full set (%1)").arg(exchange::order_utils::PLATE_SET_SIZE));
        add_form_row(grid, {}, full_set, 11);
        connect(full_set, &QCheckBox::toggled, this, preview);
    }
    if (exchange::order_utils::is_pet(slim)) {
        pet_level = whole_box(0, 999, 0);
        add_form_row(grid, "Pet Level:", pet_level, 11);
        connect(pet_level, &QSpinBox::valueChanged, this, preview);
    }
    markup = new QDoubleSpinBox;
    use_exchange_numbers(markup);
    markup->setDecimals(2);
    markup->setSingleStep(0.01);
    if (exchange::order_utils::is_percent_markup(slim)) {
        // The range goes first here too, as the default upper end of 99.99 would cut the starting
        // value of 100. The lower ends, 100 for percent and 0 for PED, are repeated as the floor
        // in on_undercut.
        markup->setRange(100.0, kMarkupMax);
        markup->setValue(100.0);
        markup->setSuffix(" %");
    } else {
        markup->setRange(0.0, kMarkupMax);
        markup->setValue(0.0);
        markup->setSuffix(" PED");
    }
    add_form_row(grid, "Markup:", markup, 11);
    connect(markup, &QDoubleSpinBox::valueChanged, this, preview);
}

// Proposes a minimum as a share of the quantity, rounded down but at least 1 and at most the
// quantity. If the ratio were 0.25, a quantity of 10 would give 2, and a quantity of 3 would give
// 0, raised to 1. Unticking keeps the number in the disabled box, and order_body then leaves it
// out.
void OrderDialog::on_partial_toggled(bool checked) {
    min_quantity->setEnabled(checked);
    if (!checked) return;
    const int proposed =
        std::max(1, int(std::floor(quantity->value() * exchange::constants::DEFAULT_PARTIAL_RATIO)));
    min_quantity->setValue(std::min(proposed, quantity->value()));
}

// Copies the order into the fields that build_form created. A value that is missing or not among a
// box's choices leaves that box at its default.
void OrderDialog::prefill() {
    const QString planet_name = qs(string_member(order, "planet"));
    if (const int index = planet_name.isEmpty() ? -1 : planet->findText(planet_name); index >= 0)
        planet->setCurrentIndex(index);
    if (quantity) {
        const auto amount = exchange::order_utils::number_from(member(order, "quantity"));
        // Set before the minimum, because its change signal raises the upper end of min_quantity.
        // That end is still 1 at this point and would clamp the stored minimum.
        quantity->setValue(amount ? int(*amount) : 1);
        const auto minimum = exchange::order_utils::number_from(member(order, "min_quantity"));
        if (minimum && *minimum != 0.0) {
            // Ticking the box runs on_partial_toggled, which writes a proposed minimum; the next
            // line replaces it with the stored one. In the opposite order the proposal would win.
            partial->setChecked(true);
            min_quantity->setValue(int(*minimum));
        }
    }
    const auto price = exchange::order_utils::number_from(member(order, "markup"));
    markup->setValue(price ? *price : (exchange::order_utils::is_percent_markup(slim) ? 100.0 : 0.0));

    const Json& details = member(order, "details");
    if (gender) {
        const QString wanted = qs(string_member(details, "Gender"));
        if (const int index = wanted.isEmpty() ? -1 : gender->findText(wanted); index >= 0)
            gender->setCurrentIndex(index);
    }
    if (tier) {
        if (auto value = exchange::order_utils::number_from(member(details, "Tier")))
            tier->setValue(int(*value));
        if (auto value = exchange::order_utils::number_from(member(details, "TierIncreaseRate")))
            tir->setValue(int(*value));
    }
    // Read as a number for a sell order and looked up as text among the ranges for a buy order.
    const Json& rating = member(details, "QualityRating");
    if (qr) {
        if (auto value = exchange::order_utils::number_from(rating)) qr->setValue(int(*value));
    } else if (qr_range && !rating.is_null()) {
        // Without this an unchanged edit would silently send the first range.
        if (const int index = qr_range->findText(qs(api::ValueText(rating).str())); index >= 0)
            qr_range->setCurrentIndex(index);
    }
    if (current_tt) {
        if (auto value = exchange::order_utils::number_from(member(details, "CurrentTT")))
            current_tt->setValue(*value);
    }
    if (full_set && member(details, "is_set").is_boolean() && member(details, "is_set").get<bool>())
        full_set->setChecked(true);
    if (pet_level) {
        if (auto value = exchange::order_utils::number_from(member(member(details, "Pet"), "Level")))
            pet_level->setValue(int(*value));
    }
}

// Most fields count only while visible, so before the dialog is first shown the result lacks them.
// Zero for tier, TiR or pet level means not stated and is left out. With nothing to report the
// result is null and not an empty object.
Json OrderDialog::collect_details() const {
    Json details = Json::object();
    if (tier && tier->isVisible()) {
        if (tier->value() > 0) details["Tier"] = tier->value();
        if (tir->value() > 0) details["TierIncreaseRate"] = tir->value();
    }
    if (qr && qr->isVisible())
        details["QualityRating"] = qr->value();
    else if (qr_range)
        details["QualityRating"] = qr_range->currentText().toStdString();
    if (current_tt && current_tt->isVisible()) details["CurrentTT"] = round_to_cents(current_tt->value());
    if (full_set && full_set->isVisible() && full_set->isChecked()) details["is_set"] = true;
    if (pet_level && pet_level->isVisible() && pet_level->value() > 0)
        details["Pet"] = Json{{"Level", pet_level->value()}};
    if (gender && gender->isVisible() && gender->isEnabled())
        details["Gender"] = gender->currentText().toStdString();
    return details.empty() ? Json(nullptr) : details;
}

// Clears the label first, so each early return leaves it empty and not with a price for earlier
// input. There is no price without a maximum TT.
void OrderDialog::update_preview() {
    price_label->clear();
    if (!exchange::order_utils::get_max_tt(slim)) return;
    const Json details = collect_details();
    // A range such as "10-19" is no rating the price could read.
    const Json& rating = member(details, "QualityRating");
    if (!rating.is_null() && !exchange::order_utils::number_from(rating)) return;
    const int amount = quantity ? quantity->value() : 1;
    // The pricing function reads an order, so the current input is put into that shape without
    // being sent.
    const Json pseudo{{"quantity", amount}, {"details", details}};
    const auto unit = exchange::order_utils::compute_order_unit_price(slim, markup->value(), pseudo);
    if (!unit) return;
    QString text = "Unit: " + qs(exchange::order_utils::format_ped(*unit)) + " PED";
    // The total is shown for stackable items alone: a unit price of 2.5 at quantity 10 gives a
    // total of 25.
    if (exchange::order_utils::is_stackable(slim))
        text += " · Total: " + qs(exchange::order_utils::format_ped(*unit * amount)) + " PED";
    price_label->setText(text);
}

void OrderDialog::showEvent(QShowEvent* event) {
    ExchangeDialogFrame::showEvent(event);
    // Show events can come again, for instance when a minimised window is restored, and the fields
    // count as visible from the first one on.
    if (shown_once_) return;
    shown_once_ = true;
    // Only now do the shown fields count for the price.
    update_preview();
}

// Finds the highest buy and the lowest sell markup: buys of 105 and 110 give 110, sells of 120 and
// 115 give 115. Both are reset first, so a price whose order has left the book does not linger.
// Entries without a numeric markup are skipped.
void OrderDialog::apply_book() {
    const auto item_id = exchange::order_utils::whole_number(member(slim, "i"));
    const exchange::OrderBook* book = item_id && store_ ? store_->get_item_orders(*item_id) : nullptr;
    if (!book) return;
    best_buy.reset();
    best_sell.reset();
    // A list that is no array is read as empty. The conditional yields a temporary copy, which the
    // range loop keeps alive until it ends.
    for (const Json& entry : book->buy.is_array() ? book->buy : Json::array()) {
        if (auto value = exchange::order_utils::number_from(member(entry, "markup")))
            best_buy = std::max(best_buy.value_or(*value), *value);
    }
    for (const Json& entry : book->sell.is_array() ? book->sell : Json::array()) {
        if (auto value = exchange::order_utils::number_from(member(entry, "markup")))
            best_sell = std::min(best_sell.value_or(*value), *value);
    }
    // Compares with rivals on the same side: a seller needs the best sell price, a buyer the best
    // buy price.
    suggestion_row->setVisible(side == "SELL" ? best_sell.has_value() : best_buy.has_value());
}

// The size of the step depends on the price it starts from, and the rule for it on whether the
// item is priced in percent or in PED.
double OrderDialog::step_of(double value) const {
    return exchange::order_utils::is_percent_markup(slim)
               ? exchange::order_utils::get_percent_undercut(value)
               : exchange::order_utils::get_absolute_undercut(value);
}

void OrderDialog::on_match_best() {
    const auto& best = side == "SELL" ? best_sell : best_buy;
    if (best) markup->setValue(*best);
}

// Goes one step below the lowest sell price, but not under the floor of the markup box. With
// percent markup, a best price of 100.5 and a step of 1, the result 99.5 would be raised to 100.
void OrderDialog::on_undercut() {
    if (!best_sell) return;
    const double floor = exchange::order_utils::is_percent_markup(slim) ? 100.0 : 0.0;
    markup->setValue(std::max(floor, round_to_cents(*best_sell - step_of(*best_sell))));
}

// Needs no floor of its own, since it moves upwards; the markup box caps the result at its
// maximum.
void OrderDialog::on_outbid() {
    if (best_buy) markup->setValue(round_to_cents(*best_buy + step_of(*best_buy)));
}

// Holds what creating and editing have in common; on_submit adds the type and the item id for a
// new order. The minimum is sent only while partial trades are ticked.
Json OrderDialog::order_body() const {
    Json body{
        {"markup", round_to_cents(markup->value())},
        {"quantity", quantity ? quantity->value() : 1},
        {"planet", planet->currentIndex() == 0 ? Json(nullptr) : Json(planet->currentText().toStdString())},
        {"details", collect_details()}};
    if (partial && partial->isChecked() && min_quantity->isEnabled())
        body["min_quantity"] = min_quantity->value();
    return body;
}

// Shared by the constructor and the reply handler, so the button gets its first caption back after
// a failed attempt.
QString OrderDialog::submit_text() const { return order.is_null() ? "Create" : "Save"; }

void OrderDialog::on_submit() {
    if (!store_) return;
    error_label->hide();
    submit_button->setEnabled(false);
    submit_button->setText("Submitting...");
    Json body = order_body();
    // Set before the store is called, because the callback clears it and might run before the call
    // returns. The disabled button keeps a second click from sending the order twice in the
    // meantime.
    set_awaiting_reply(true);
    // The reply can arrive after the dialog has been destroyed. The callback holds this guarded
    // pointer, which is then null, and returns without touching any field.
    QPointer<OrderDialog> self(this);
    auto done = [self](bool ok, const Json& result) {
        if (!self) return;
        self->submit_button->setEnabled(true);
        self->submit_button->setText(self->submit_text());
        if (ok) {
            emit self->order_submitted(true, "Success");
            self->close();
        } else {
            // An error that is a string is shown as it is, anything else as its JSON text. The
            // dialog stays open with the input intact, so the user can correct it and submit
            // again.
            const QString message = qs(result.is_string() ? result.get<std::string>() : result.dump());
            ui::show_plain(self->error_label, message);
            self->error_label->show();
            emit self->order_submitted(false, message);
        }
        self->set_awaiting_reply(false);
    };
    if (!order.is_null()) {
        // An edit is addressed by the order's id, while a new order names its side and item in the
        // body.
        store_->edit_order(api::ValueText(member(order, "id")), body, std::move(done));
    } else {
        body["type"] = side.toStdString();
        body["item_id"] = member(slim, "i");
        store_->create_order(body, std::move(done));
    }
}

}  // namespace vardant::ui
