/*
 * Shows the buy and sell orders and the price metrics of one exchange item and opens the dialogs
 * that trade on them. show_order_book stores the item in current_, empties the view and asks the
 * store to load; the answers come back as store signals and reach the tables through
 * on_item_orders and the metrics through on_prices. Both handlers compare the signal's id with
 * current_, so an answer for an item left in the meantime is dropped. Columns are worked out again
 * at each fill, because they depend on the item's kind and on the look. A successful dialog asks
 * for the open item's orders again, which runs the same path.
 */
#include "client/ui/pages/exchange/exchange_order_book.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/api/value_text.h"
#include "client/api/vardant_client.h"
#include "client/core/clock.h"
#include "client/exchange/constants.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_order_dialog.h"
#include "client/ui/pages/exchange/exchange_quick_trade_dialog.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Sits beside Qt::UserRole because the user cells keep their link target under that role, while
// this one carries the whole order on column 0.
constexpr int kOrderTextRole = Qt::UserRole + 1;
const char* const kDash = "—";
// The first of each pair is the key under which the constructor files the value label and
// on_prices finds it again. A key used there but absent here would make metric_values insert a
// null label, which setText would then dereference.
const std::array<std::pair<const char*, const char*>, 5> kMetrics = {{{"median", "Median"},
                                                                      {"p10", "10%"},
                                                                      {"wap", "Wt. Avg"},
                                                                      {"best_buy", "Best Buy"},
                                                                      {"best_sell", "Best Sell"}}};

QPushButton* icon_button(const ExchangeLook& look, const char* shape, const QString& colour,
                         const QString& tooltip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(look.header_button, look.header_button);
    button->setIcon(ui::icons::svg_icon(shape, colour, look.header_icon));
    button->setIconSize(QSize(look.header_icon, look.header_icon));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look.tab_bar ? QStringLiteral("QPushButton { background: transparent; border: none;"
                                                        " border-radius: 4px; }")
                                       : TITLE_BTN_STYLE);
    return button;
}

QTreeWidget* order_table(const ExchangeLook& look, QWidget* parent) {
    auto* table = new QTreeWidget(parent);
    table->setRootIsDecorated(false);
    table->setStyleSheet(look.tree_style);
    table->setAlternatingRowColors(look.alternating_rows);
    table->setUniformRowHeights(true);
    return table;
}

}  // namespace

// Builds the header list from left to right: the columns that depend on the item's kind first,
// then those common to all items. A stackable item with percent markup and none of the other
// traits gives, for "sell", Qty, Value, MU (%), Total, Planet, Seller, Status, Updated. fill picks
// each cell's content by these titles, so a title changed here has to be changed there too.
OrderColumns get_order_columns(const Json& slim, const QString& side) {
    OrderColumns columns;
    // The item may be unknown, in which case slim is null. The kind tests are then skipped by
    // short-circuit and just the common columns remain.
    const bool known = slim.is_object();
    if (known && exchange::order_utils::is_stackable(slim)) columns.emplace_back("Qty", 40);
    if (known && exchange::order_utils::is_item_tierable(slim)) {
        columns.emplace_back("Tier", 35);
        columns.emplace_back("TiR", 35);
    }
    if (known && exchange::order_utils::is_gendered(slim)) columns.emplace_back("Gender", 45);
    if (known && string_member(slim, "t") == "ArmorPlating") columns.emplace_back("Set", 30);
    if (known && exchange::order_utils::is_pet(slim)) columns.emplace_back("Lvl", 30);
    if (known && exchange::order_utils::is_blueprint_non_l(slim)) columns.emplace_back("QR", 30);
    columns.emplace_back("Value", 65);
    // An unknown item is headed as absolute markup, the same choice on_prices makes when it has no
    // item data.
    columns.emplace_back(!known || exchange::order_utils::is_absolute_markup(slim) ? "MU (+PED)" : "MU (%)",
                         80);
    columns.emplace_back("Total", 75);
    columns.emplace_back("Planet", 60);
    // The negative width is a marker, not a size: show_columns turns it into a stretching section.
    columns.emplace_back(side == "sell" ? "Seller" : "Buyer", -1);
    columns.emplace_back("Status", 50);
    columns.emplace_back("Updated", 50);
    return columns;
}

// With a look that has no collapsible sections the constructor returns early and chevron stays
// null. mousePressEvent tests the same flag before it touches the chevron, so the two checks have
// to stay in step.
SectionHeader::SectionHeader(const ExchangeLook& look, const QString& title, QWidget* table, QWidget* parent)
    : QFrame(parent), table_(table), collapsible_(look.collapsible_sections) {
    auto* row = new QHBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setStyleSheet(look.section_title_style);
    row->addWidget(label, 1);
    if (!collapsible_) {
        row->setContentsMargins(0, 0, 0, 0);
        return;
    }
    // The object name keeps the style on this frame alone. QLabel derives from QFrame, so a bare
    // QFrame selector would also give the title and the chevron the hover background.
    setObjectName("exchangeSection");
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QFrame#exchangeSection { background: transparent; border-radius: 3px; }"
                                 "QFrame#exchangeSection:hover { background: %1; }")
                      .arg(ROW_HOVER));
    row->setContentsMargins(4, 2, 4, 2);
    chevron = new QLabel(this);
    chevron->setPixmap(ui::icons::svg_icon(ui::icons::CHEVRON_DOWN, TEXT_DIM, 12).pixmap(12, 12));
    row->addWidget(chevron);
}

void SectionHeader::mousePressEvent(QMouseEvent* event) {
    if (!collapsible_) return QFrame::mousePressEvent(event);
    // isHidden reports the table's own hidden flag, whereas isVisible would also be false when a
    // parent is not shown. The chevron is picked after this line, so isHidden there already gives
    // the new state: right for a hidden table, down for a shown one.
    table_->setVisible(table_->isHidden());
    chevron->setPixmap(
        ui::icons::svg_icon(table_->isHidden() ? ui::icons::CHEVRON_RIGHT : ui::icons::CHEVRON_DOWN, TEXT_DIM,
                            12)
            .pixmap(12, 12));
    event->accept();
}

// look and clock are kept as references and have to outlive the widget. The store and the
// favourites may be null; the connections below and the methods called from the widgets test for
// that. The widgets are created before any signal is connected, since the handlers write to them.
ExchangeOrderBook::ExchangeOrderBook(const ExchangeLook& look, std::shared_ptr<exchange::ExchangeStore> store,
                                     std::shared_ptr<exchange::FavouritesStore> favourites,
                                     const Clock& clock, std::function<QWidget*()> dialog_parent,
                                     QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      favourites_(std::move(favourites)),
      look_(look),
      clock_(clock),
      dialog_parent_(std::move(dialog_parent)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.view_spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    back_button = icon_button(look, ui::icons::ARROW_LEFT, look.text, "Back to listings", this);
    // Replaces the style icon_button has just set, so the back button is transparent in both
    // looks; the star gets the same treatment below.
    back_button->setStyleSheet("QPushButton { background: transparent; border: none; }");
    item_label = new QLabel(this);
    item_label->setStyleSheet(look.item_label_style);
    details_button = icon_button(look, ui::icons::INFO_CIRCLE, look.text_dim, "View item details", this);
    star_button = icon_button(look, ui::icons::STAR_OUTLINE, look.text_dim, "Add to favourites", this);
    star_button->setStyleSheet("QPushButton { background: transparent; border: none; }");
    header->addWidget(back_button);
    header->addWidget(item_label, 1);
    header->addWidget(details_button);
    header->addWidget(star_button);
    column->addLayout(header);

    metrics_row = new QWidget(this);
    auto* metrics = new QHBoxLayout(metrics_row);
    metrics->setContentsMargins(0, 0, 0, 0);
    metrics->setSpacing(look.metric_row_spacing);
    // Creates one box for each metric and files its value label under the key. The map is complete
    // after this loop, which show_order_book and on_prices rely on.
    for (const auto& [key, title] : kMetrics) {
        auto* box = new QFrame(metrics_row);
        box->setObjectName("exchangeMetric");
        box->setStyleSheet(look.metric_box_style);
        auto* inside = new QVBoxLayout(box);
        inside->setContentsMargins(look.metric_margins);
        inside->setSpacing(look.tab_bar ? 1 : 0);
        auto* caption = new QLabel(title, box);
        caption->setStyleSheet(look.metric_title_style);
        auto* value = new QLabel(kDash, box);
        const QString colour = QString(key) == "best_buy"    ? QString("#16a34a")
                               : QString(key) == "best_sell" ? look.accent
                                                             : look.metric_value_color;
        value->setStyleSheet(ExchangeLook::label_style(colour, look.metric_value_px, true));
        inside->addWidget(caption);
        inside->addWidget(value);
        metrics->addWidget(box);
        metric_values[key] = value;
    }
    metrics->addStretch(1);
    // Stays hidden until on_prices has figures for the current item, and is hidden again whenever
    // another item is opened.
    metrics_row->hide();
    column->addWidget(metrics_row);

    // The tables come before their headers because each header takes the pointer of the table it
    // toggles. Both tables have stretch 1 in the column, so they share the height, and hiding one
    // leaves its room to the other.
    sell_table = order_table(look, this);
    buy_table = order_table(look, this);
    sell_header = new SectionHeader(look, "Sell Orders", sell_table, this);
    buy_header = new SectionHeader(look, "Buy Orders", buy_table, this);
    column->addWidget(sell_header);
    column->addWidget(sell_table, 1);
    column->addWidget(buy_header);
    column->addWidget(buy_table, 1);

    auto* creates = new QHBoxLayout;
    creates->setContentsMargins(0, look.create_row_top, 0, 0);
    creates->setSpacing(look.create_row_spacing);
    create_sell = look.button("Create Sell Order", true, true, this);
    create_buy = look.button("Create Buy Order", false, true, this);
    creates->addWidget(create_sell);
    creates->addWidget(create_buy);
    creates->addStretch(1);
    column->addLayout(creates);
    loading_label = new QLabel(look.loading_text, this);
    loading_label->setAlignment(Qt::AlignCenter);
    loading_label->setStyleSheet(look.loading_style);
    loading_label->hide();
    column->addWidget(loading_label);

    connect(back_button, &QPushButton::clicked, this, [this] { back_to_listings(); });
    connect(details_button, &QPushButton::clicked, this, [this] {
        if (const Json* slim = current_slim())
            emit open_entity(Json{{"Name", string_member(*slim, "n")}, {"Type", string_member(*slim, "t")}});
    });
    // The star is redrawn here at once and also on the favourites store's changed signal, which
    // covers changes made elsewhere.
    connect(star_button, &QPushButton::clicked, this, [this] {
        if (!current_ || !favourites_) return;
        favourites_->toggle_favourite(*current_);
        restyle_star();
    });
    connect(create_sell, &QPushButton::clicked, this, [this] { open_order_dialog("SELL"); });
    connect(create_buy, &QPushButton::clicked, this, [this] { open_order_dialog("BUY"); });
    for (QTreeWidget* table : {sell_table, buy_table}) {
        connect(table, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* row, int column_index) { on_user_clicked(row, column_index); });
        // The side handed to the trade dialog is the opposite of the table's: a row in the sell
        // table is answered by buying, one in the buy table by selling.
        const QString side = table == sell_table ? "buy" : "sell";
        connect(table, &QTreeWidget::itemDoubleClicked, this,
                [this, side](QTreeWidgetItem* row) { on_row_double_clicked(row, side); });
    }
    if (store_) {
        connect(store_.get(), &exchange::ExchangeStore::item_orders_changed, this,
                [this](qint64 id) { on_item_orders(id); });
        connect(store_.get(), &exchange::ExchangeStore::exchange_prices_changed, this,
                [this](qint64 id) { on_prices(id); });
        connect(store_.get(), &exchange::ExchangeStore::loading_changed, this,
                [this](const QString& key, bool loading) {
                    // The key is matched by prefix, so loads of other kinds leave the label alone.
                    // After back_to_listings current_ is empty and the signal changes nothing.
                    if (current_ && key.startsWith("item_orders_")) loading_label->setVisible(loading);
                });
    }
    if (favourites_)
        connect(favourites_.get(), &exchange::FavouritesStore::changed, this, [this] { restyle_star(); });
}

// Looks the item up anew at each call instead of keeping the pointer, which belongs to the store's
// data. Null means no open item, no store or an id the lookup does not have, and callers have to
// handle it.
const Json* ExchangeOrderBook::current_slim() const {
    if (!current_ || !store_) return nullptr;
    auto found = store_->item_lookup().find(*current_);
    return found == store_->item_lookup().end() ? nullptr : found->second;
}

// current_ is set first because current_slim, restyle_star and show_columns all read it. The loads
// are requested last: an answer delivered during the call would otherwise be wiped by the clearing
// steps above it.
void ExchangeOrderBook::show_order_book(int64_t item_id) {
    current_ = item_id;
    const Json* slim = current_slim();
    // Stands in as a null value when the lookup lacks the item, so the heading is then made from
    // the id.
    const Json no_item;
    QString text = qs(exchange::order_utils::item_heading(slim ? *slim : no_item, item_id));
    if (slim) {
        if (auto max_tt = exchange::order_utils::get_max_tt(*slim))
            text += " · " + qs(exchange::order_utils::format_ped(*max_tt)) + " PED";
    }
    ui::show_plain(item_label, text);
    restyle_star();
    update_auth_visibility();
    // Shown directly, without waiting for the store's loading signal. It goes away in
    // on_item_orders or when that signal reports false.
    loading_label->show();
    // The item's columns, without the rows of the item shown before, until its orders arrive.
    show_columns(sell_table, "sell");
    show_columns(buy_table, "buy");
    for (auto& [key, value] : metric_values) value->setText(kDash);
    metrics_row->hide();
    if (store_) {
        store_->load_item_orders(item_id);
        store_->load_exchange_prices(item_id);
    }
}

// Clears current_ before the signal goes out, so that listeners already see no open item and
// orders or prices still on their way are dropped.
void ExchangeOrderBook::back_to_listings() {
    current_.reset();
    emit back_requested();
}

// Runs on each show_order_book. No connection here watches for signing in or out, so a change
// while the book is open takes another call. open_order_dialog checks the same condition again and
// does not depend on the buttons' state.
void ExchangeOrderBook::update_auth_visibility() {
    const bool signed_in = store_ && store_->client() && store_->client()->is_authenticated();
    create_sell->setEnabled(signed_in);
    create_buy->setEnabled(signed_in);
}

// Without an open item or a favourites store this falls back to the outline star and the "Add"
// tooltip.
void ExchangeOrderBook::restyle_star() {
    const bool favourite = current_ && favourites_ && favourites_->is_favourite(*current_);
    star_button->setIcon(ui::icons::svg_icon(favourite ? ui::icons::STAR_FILLED : ui::icons::STAR_OUTLINE,
                                             favourite ? QString("#fbbf24") : look_.text_dim,
                                             look_.header_icon));
    star_button->setToolTip(favourite ? "Remove from favourites" : "Add to favourites");
}

// Connected only when there is a store, hence no null test on it here. The loading label is hidden
// before the book is looked at, so it also disappears when the store has no book to give; the
// tables then stay as they are.
void ExchangeOrderBook::on_item_orders(qint64 item_id) {
    if (!current_ || *current_ != item_id) return;
    loading_label->hide();
    const exchange::OrderBook* book = store_->get_item_orders(item_id);
    if (!book) return;
    fill(sell_table, book->sell, "sell");
    fill(buy_table, book->buy, "buy");
}

// Returns the columns with their final titles and widths, because fill matches on the titles as
// shown and not on those from get_order_columns.
OrderColumns ExchangeOrderBook::show_columns(QTreeWidget* table, const QString& side) {
    const Json* slim = current_slim();
    OrderColumns columns = get_order_columns(slim ? *slim : Json(nullptr), side);
    for (auto& [title, width] : columns) {
        // The rename comes before the width lookup, so a look that uses the plain title has to
        // list its width under "Markup". For instance "MU (%)" with 80 becomes "Markup" and keeps
        // 80 unless order_widths has an entry for that name.
        if (!look_.markup_title_by_kind && title.startsWith("MU")) title = "Markup";
        if (auto found = look_.order_widths.find(title); found != look_.order_widths.end())
            width = found->second;
    }
    table->clear();
    table->setColumnCount(int(columns.size()));
    QStringList labels;
    for (const auto& [label, width] : columns) labels << label;
    table->setHeaderLabels(labels);
    QHeaderView* header = fitted_header(table);
    // Turned off so that spare width goes to the user column and not to the last one, "Updated".
    header->setStretchLastSection(false);
    for (int i = 0; i < int(columns.size()); ++i) {
        if (columns[size_t(i)].second < 0) {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
        } else {
            fit_column(header, i, columns[size_t(i)].second);
        }
    }
    return columns;
}

void ExchangeOrderBook::fill(QTreeWidget* table, const Json& orders, const QString& side) {
    const OrderColumns columns = show_columns(table, side);
    // Tested after show_columns, so orders that are no array still leave an empty table with the
    // right headers and no rows of the previous fill.
    if (!orders.is_array()) return;
    // Read once, so that all ages in the table are measured against the same instant.
    const auto now = clock_.utc_now();
    for (const Json& order : orders) {
        // Passing the table as parent appends the row and hands it over; the clear in show_columns
        // deletes it at the next fill.
        auto* row = new SortableItem(table);
        const Json& details = member(order, "details");
        for (int i = 0; i < int(columns.size()); ++i) {
            const QString& name = columns[size_t(i)].first;
            QString text;
            if (name == "Qty") {
                // An order without a quantity counts as a single piece, the same number the order
                // dialog sends when it has no quantity field.
                text = member(order, "quantity").is_null() ? "1" : value_text(member(order, "quantity"));
            } else if (name == "Tier") {
                text = value_text(member(details, "Tier"));
            } else if (name == "TiR") {
                text = value_text(member(details, "TierIncreaseRate"));
            } else if (name == "Gender") {
                text = value_text(member(details, "Gender"));
            } else if (name == "Set") {
                const Json& set = member(details, "is_set");
                // The type is tested first because get<bool> throws on a value that is not a
                // boolean.
                text = set.is_boolean() && set.get<bool>() ? "Yes" : "";
            } else if (name == "Lvl") {
                text = value_text(member(member(details, "Pet"), "Level"));
            } else if (name == "QR") {
                text = value_text(member(details, "QualityRating"));
            } else if (name == "Value") {
                // The value, like the total below, is read from the order as a finished figure and
                // not worked out here. Null leaves the cell empty, which keeps a missing figure
                // apart from zero.
                const Json& value = member(order, "_value");
                text = value.is_null() ? "" : qs(exchange::order_utils::format_ped(value));
            } else if (name.startsWith("MU") || name == "Markup") {
                const Json& price = member(order, "markup");
                const Json& absolute = member(order, "_is_absolute");
                // A missing or non-boolean flag is taken as absolute markup.
                text = price.is_null() ? ""
                                       : qs(exchange::order_utils::format_markup(
                                             price, absolute.is_boolean() ? absolute.get<bool>() : true));
            } else if (name == "Total") {
                const Json& total = member(order, "_total");
                text = total.is_null() ? "" : qs(exchange::order_utils::format_ped(total));
            } else if (name == "Planet") {
                text = qs(string_member(order, "planet"));
                if (text.isEmpty()) text = "Any";
            } else if (name == "Seller" || name == "Buyer") {
                // Buy orders carry their user under seller_name too, so both titles share this
                // branch. The user id steps in when there is no name, and in a look with links the
                // text shown is also stored as the click target.
                text = qs(string_member(order, "seller_name"));
                if (text.isEmpty()) text = value_text(member(order, "user_id"));
                // Without user links (the page) the cell is plain text, nothing to click.
                if (look_.user_links) {
                    if (text.isEmpty()) text = "Unknown";
                    row->setData(i, Qt::UserRole, text);
                    row->setForeground(i, QColor(ACCENT));
                }
            } else if (name == "Status") {
                const std::string state = string_member(order, "_state");
                text = capitalised(state);
                const std::string_view colour = exchange::constants::status_color(state);
                // A state without a colour of its own is drawn in grey.
                row->setForeground(i, QColor(colour.empty() ? QString("#666") : qs(colour)));
            } else if (name == "Updated") {
                text =
                    qs(exchange::order_utils::format_age(exchange::order_utils::order_age_time(order), now));
            }
            row->setText(i, text);
        }
        // The row carries its own copy of the order as JSON text. A double click therefore needs
        // neither the row's position nor a pointer into the store's book, which a reload may have
        // replaced.
        row->setData(0, kOrderTextRole, QVariant::fromValue(QString::fromStdString(order.dump())));
    }
}

// Connected to clicks on all columns. Cells outside the user column have nothing under
// Qt::UserRole and yield an empty string, which ends the call, as does the "Unknown" placeholder.
void ExchangeOrderBook::on_user_clicked(QTreeWidgetItem* row, int column_index) {
    const QString user = row->data(column_index, Qt::UserRole).toString();
    if (user.isEmpty() || user == "Unknown") return;
    emit open_entity(Json{{"Type", "User"}, {"Name", user.toStdString()}});
}

void ExchangeOrderBook::on_row_double_clicked(QTreeWidgetItem* row, const QString& side) {
    const Json* slim = current_slim();
    if (!slim || !store_) return;
    // With exceptions switched off, text that does not parse gives a discarded value instead of
    // throwing inside a Qt slot.
    const Json order = Json::parse(row->data(0, kOrderTextRole).toString().toStdString(), nullptr, false);
    auto* dialog = new QuickTradeDialog({*slim, order, side, store_.get(), dialog_parent_()});
    // The book is the connection's context, so the callback is dropped if the book is destroyed
    // before the dialog reports. A refused trade leaves the tables untouched.
    connect(dialog, &QuickTradeDialog::trade_submitted, this, [this](bool ok) {
        if (ok) reload_current();
    });
    dialog->show();
    emit dialog_opened(dialog);
}

// A given item_id wins over the open item, so orders can also be created or edited while the
// listings are shown. A null order means a new one. The item has to be in the store's lookup,
// since the dialog builds its fields from that data.
void ExchangeOrderBook::open_order_dialog(const QString& side, const Json& order,
                                          std::optional<int64_t> item_id) {
    if (!store_ || !store_->client() || !store_->client()->is_authenticated()) return;
    const std::optional<int64_t> target = item_id ? item_id : current_;
    if (!target) return;
    auto found = store_->item_lookup().find(*target);
    if (found == store_->item_lookup().end()) return;
    auto* dialog = new OrderDialog({*found->second, side, order, store_.get(), dialog_parent_()});
    connect(dialog, &OrderDialog::order_submitted, this, [this](bool ok) {
        if (ok) reload_current();
    });
    dialog->show();
    emit dialog_opened(dialog);
}

// Reloads whatever item is open when the dialog reports, which may differ from the one the dialog
// was for; with none open nothing is loaded. The rows are replaced once on_item_orders runs, and
// the metrics are not requested again.
void ExchangeOrderBook::reload_current() {
    if (current_ && store_) store_->load_item_orders(*current_);
}

// Fills the five metric labels and then shows their row, even if some of them are only a dash.
// Prices the store does not have leave the row hidden as show_order_book left it.
void ExchangeOrderBook::on_prices(qint64 item_id) {
    if (!current_ || *current_ != item_id) return;
    const Json* prices = store_->get_exchange_prices(item_id);
    if (!prices) return;
    const Json* slim = current_slim();
    const bool absolute = !slim || exchange::order_utils::is_absolute_markup(*slim);
    const auto show = [&](const char* key, const Json& value) {
        // The test is for presence, not for a non-zero value: a markup of 0 is shown as a figure,
        // and only a value that is no number becomes a dash.
        const auto number = exchange::order_utils::number_from(value);
        metric_values[key]->setText(number ? qs(exchange::order_utils::format_markup(*number, absolute))
                                           : QString(kDash));
    };
    const Json& period = member(*prices, "period");
    show("median", member(period, "median"));
    show("p10", member(period, "p10"));
    show("wap", member(period, "wap"));
    show("best_buy", member(member(*prices, "buy"), "best_markup"));
    show("best_sell", member(member(*prices, "sell"), "best_markup"));
    metrics_row->show();
}

}  // namespace vardant::ui
