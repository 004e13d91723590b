// The profile card's list tabs (services, shops, exchange orders, rentals)
// and its globals tab.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/url_encoding.h"
#include "client/api/vardant_client.h"
#include "client/core/numbers.h"
#include "client/core/thread.h"
#include "client/overlay/community/community_card_text.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/community/page_stack.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"
#include "client/ui/utf8_text.h"
#include "client/ui/worker_fetch.h"

namespace vardant::overlay::community {

namespace {

// Any member that is not a JSON number counts as 0.0, so a price sent as the text "12.5" reads as
// zero. The type is tested first because get<double>() throws on a value that is no number.
double number_of(const Json& record, const char* key) {
    const Json& value = member_of(record, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// The type slug of an exchange address: lower case, blanks as "-".
std::string type_slug(std::string type) {
    // Only the ASCII letters A to Z are lowered, so the bytes of multi-byte UTF-8 characters pass
    // through unchanged. "Power Cell" becomes "power-cell", and two blanks in a row give two
    // dashes.
    for (char& c : type) {
        if (c == ' ')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return type;
}

// Lowers the whole word before raising its first letter, so "STALE" and "stale" both come out as
// "Stale". The empty test guards text[0], which does not exist in an empty string.
QString capitalised(const std::string& word) {
    QString text = QString::fromStdString(word).toLower();
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

// The address decides the kind of row: with one, the text is a link that opens it; with an empty
// one, the text is a plain label. The row is returned without a parent, and the layout a caller
// adds it to takes it over.
QWidget* ProfileOverlayWidget::clickable_row(const QString& text, const QString& sub_text,
                                             const std::string& address) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    if (!address.empty()) {
        auto* link = link_button(text, Look::link12, row);
        // The address is captured by copy, because the reference is only good during this call
        // while the link lives on. It opens on the press of the button, not on its release.
        connect(link, &QPushButton::pressed, this, [this, address] { open_address(address); });
        link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(link, 1);
    } else {
        layout->addWidget(text_label(text, Look::text12, row), 1);
    }
    // Stretch 0 here against 1 for the main text gives all spare width to the text and keeps this
    // label at its own size on the right.
    if (!sub_text.isEmpty()) layout->addWidget(text_label(sub_text, Look::dim11, row), 0, Qt::AlignRight);
    return row;
}

// Groups the services by type under one heading each. The groups sit in a vector, not a map, so
// headings follow the first appearance of each type: "Repair", "Healing", "Repair" gives Repair
// with two entries, then Healing with one. The stored pointers refer into the caller's JSON and
// are used only during this call.
void ProfileOverlayWidget::build_services_tab(const Json& services) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    column->addWidget(section_label(QStringLiteral("SERVICES")));
    std::vector<std::pair<std::string, std::vector<const Json*>>> groups;
    for (const Json& service : services) {
        std::string type = string_of(service, "type");
        // Services with an empty type share one group with those whose type really is "Other".
        if (type.empty()) type = "Other";
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& group) { return group.first == type; });
        if (it == groups.end()) {
            groups.push_back({type, {}});
            // push_back may move the vector's storage and so invalidate the iterator; it is taken
            // afresh to point at the group just added.
            it = std::prev(groups.end());
        }
        it->second.push_back(&service);
    }
    for (const auto& [type, entries] : groups) {
        column->addWidget(text_label(ui::qs(type), Look::group10));
        for (const Json* service : entries) {
            column->addWidget(clickable_row(ui::qs(string_of(*service, "title")), {},
                                            site_base() + id_path("/services/", member_of(*service, "id"))));
        }
    }
    column->addStretch(1);
    add_page(page);
}

void ProfileOverlayWidget::build_shops_tab(const Json& shops) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    column->addWidget(section_label(QStringLiteral("SHOPS")));
    for (const Json& shop : shops) {
        std::string name = string_of(shop, "name");
        // Only a null name is replaced. A name that is an empty string is shown as it stands.
        if (member_of(shop, "name").is_null()) name = "Unknown";
        column->addWidget(clickable_row(ui::qs(name), ui::qs(string_of(shop, "planet_name")),
                                        site_base() + id_path("/market/shops/", member_of(shop, "id"))));
    }
    column->addStretch(1);
    add_page(page);
}

// Builds one order as up to two lines: name and amount on top, then type, planet and state if
// there is something to tell. The site base is passed in so that build_orders_tab reads it once
// for the whole list.
QWidget* ProfileOverlayWidget::build_order_row(const Json& order, const std::string& base) {
    auto* row = new QWidget();
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(4, 3, 4, 3);
    column->setSpacing(1);

    // The name in "details" wins over the order's own "item_name"; "Unknown" is the last resort.
    std::string name = string_of(member_of(order, "details"), "item_name");
    if (name.empty()) name = text_member(order, "item_name", "Unknown");
    const Json& item_id = member_of(order, "item_id");
    const std::string item_type = string_of(order, "item_type");
    std::string link;
    // The address needs both parts, so an order without an item id or type gets a plain label for
    // its name. With type "Power Cell" and id 42 the path is "/market/exchange/power-cell/42".
    if (!item_id.is_null() && !item_type.empty()) {
        link = base + "/market/exchange/" + api::encode_path_segment(type_slug(item_type)) + "/" +
               api::encode_path_segment(text_member(order, "item_id"));
    }

    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    if (!link.empty()) {
        auto* button = link_button(ui::qs(name), Look::link12, row);
        button->setObjectName(QStringLiteral("orderName"));
        connect(button, &QPushButton::pressed, this, [this, link] { open_address(link); });
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        top->addWidget(button, 1);
    } else {
        QLabel* label = text_label(ui::qs(name), Look::text12, row);
        label->setObjectName(QStringLiteral("orderName"));
        top->addWidget(label, 1);
    }
    const Json& quantity = member_of(order, "quantity");
    std::string amount;
    // The count is shown only above one. Quantity 5 with markup 110 reads "x5  110%", while
    // quantity 1 without a markup reads just "100%".
    if (quantity.is_number() && quantity.get<double>() > 1)
        amount = "x" + text_member(order, "quantity") + "  ";
    amount += text_member(order, "markup", "100") + "%";
    QLabel* amount_label = text_label(ui::qs(amount), Look::text11, row);
    amount_label->setObjectName(QStringLiteral("orderAmount"));
    top->addWidget(amount_label, 0, Qt::AlignRight);
    column->addLayout(top);

    std::string state = text_member(order, "computed_state", "active");
    std::vector<std::string> parts;
    if (!item_type.empty()) parts.push_back(item_type);
    if (const std::string planet = string_of(order, "planet"); !planet.empty()) parts.push_back(planet);
    std::string sub_text;
    // The separator is a middle dot in UTF-8 and goes before each part but the first, so a single
    // part stands alone. The blank after \xB7 also ends the hex escape.
    for (size_t i = 0; i < parts.size(); ++i) sub_text += (i ? " \xC2\xB7 " : "") + parts[i];
    // An active order with neither type nor planet gets no second line, which keeps its row short.
    if (!sub_text.empty() || state != "active") {
        auto* bottom = new QHBoxLayout();
        if (!sub_text.empty()) {
            QLabel* sub = text_label(ui::qs(sub_text), Look::dim10, row);
            sub->setObjectName(QStringLiteral("orderSubText"));
            bottom->addWidget(sub, 1);
        } else {
            // With no text on the left, the stretch takes its place and keeps the state label at
            // the right edge.
            bottom->addStretch(1);
        }
        // An empty state also differs from "active" and so can reach this point; testing for it
        // here avoids an empty label. "stale" has its own look, and other states use the error
        // look.
        if (!state.empty() && state != "active") {
            QLabel* label =
                text_label(capitalised(state), state == "stale" ? Look::stale10 : Look::error10, row);
            label->setObjectName(QStringLiteral("orderState"));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            bottom->addWidget(label, 0, Qt::AlignRight);
        }
        column->addLayout(bottom);
    }
    return row;
}

// Splits the orders into a sell and a buy list, each on its own page behind a two-button bar. The
// type must match "SELL" or "BUY" exactly; an order of another type is neither listed nor counted.
// Both lists hold pointers into the caller's JSON, which must therefore stay unchanged until the
// rows are built.
void ProfileOverlayWidget::build_orders_tab(const Json& orders) {
    std::vector<const Json*> sell;
    std::vector<const Json*> buy;
    for (const Json& order : orders) {
        const std::string type = string_of(order, "type");
        if (type == "SELL")
            sell.push_back(&order);
        else if (type == "BUY")
            buy.push_back(&order);
    }
    auto* page = new QWidget(content_stack());
    page->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("orderSides"));
    bar->setFixedHeight(20);
    // This attribute makes the plain widget paint its style-sheet background. The "#orderSides"
    // selector below limits the colour to the bar itself, so the buttons within it keep their own
    // styles.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#orderSides { background: %1; }").arg(QLatin1String(TAB_BG)));
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(0, 0, 0, 0);
    bar_row->setSpacing(0);
    auto* sides = new PageStack(page);
    const std::string base = site_base();
    std::vector<QPushButton*> buttons;
    const std::pair<const char*, std::vector<const Json*>*> side_list[] = {{"Sell Orders", &sell},
                                                                           {"Buy Orders", &buy}};
    // A button and a page are added in each pass, so an index means the same side in both buttons
    // and sides: 0 for sell, 1 for buy. Three sell orders give the caption "Sell Orders (3)".
    for (const auto& [caption, entries] : side_list) {
        auto* button =
            new QPushButton(QStringLiteral("%1 (%2)").arg(QLatin1String(caption)).arg(entries->size()), bar);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(20);
        bar_row->addWidget(button, 1);
        buttons.push_back(button);
        QVBoxLayout* list = nullptr;
        QWidget* list_page = make_scroll(&list, sides);
        if (entries->empty()) {
            QLabel* none = text_label(QStringLiteral("No orders"), Look::dim11);
            none->setAlignment(Qt::AlignCenter);
            none->setContentsMargins(0, 8, 0, 8);
            list->addWidget(none);
        }
        for (const Json* order : *entries) list->addWidget(build_order_row(*order, base));
        list->addStretch(1);
        sides->addWidget(list_page);
    }
    // Shows one side and restyles both buttons, so the one left behind loses its highlight. The
    // lambda outlives this function inside the click connections, hence the captures by value. The
    // loop's bound of 2 must match side_list.
    auto select = [buttons, sides](int side) {
        sides->setCurrentIndex(side);
        for (int i = 0; i < 2; ++i) {
            buttons[static_cast<size_t>(i)]->setStyleSheet(
                i == side
                    ? QStringLiteral("QPushButton { background: %1; color: white; font-size: 11px;"
                                     " font-weight: bold; border: none; padding: 0px; }")
                          .arg(QLatin1String(ORDER_SIDE_SELECTED))
                    : QStringLiteral("QPushButton { background: %1; color: %2; font-size: 11px; border: "
                                     "none; padding: 0px; }"
                                     "QPushButton:hover { background: %3; }")
                          .arg(QLatin1String(TAB_BG), QLatin1String(TEXT_DIM), QLatin1String(TAB_HOVER_BG)));
        }
    };
    // The page is the context object of these connections, so they end with it and never act on a
    // stack that went down with it.
    for (int i = 0; i < 2; ++i)
        connect(buttons[static_cast<size_t>(i)], &QPushButton::clicked, page, [select, i] { select(i); });
    // Opens on the sell side unless it is empty; if both are empty, the buy side shows its "No
    // orders" line. This must follow the loop, since both buttons and both pages have to exist.
    select(sell.empty() ? 1 : 0);
    column->addWidget(bar);
    column->addWidget(sides, 1);
    add_page(page);
}

void ProfileOverlayWidget::build_rentals_tab(const Json& rentals) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    column->addWidget(section_label(QStringLiteral("RENTALS")));
    for (const Json& rental : rentals) {
        // The price is always shown with two decimals: 12.5 gives "12.50 PED/day", and a missing
        // price gives "0.00 PED/day".
        const QString price = ui::qs(format_fixed(number_of(rental, "price_per_day"), 2) + " PED/day");
        column->addWidget(
            clickable_row(ui::qs(string_of(rental, "title")), price,
                          site_base() + id_path("/services/rentals/", member_of(rental, "id"))));
    }
    column->addStretch(1);
    add_page(page);
}

void ProfileOverlayWidget::build_globals_placeholder() {
    // The count before the page is added is the index the page will get, so it must be read first.
    // on_globals_loaded uses it to find the placeholder again.
    globals_index_ = content_stack()->count();
    add_page(loading_page());
}

// Runs the request on a worker, which works on its own copies of the client pointer and the name
// and does not touch the card. The card is held through a QPointer because it may be closed before
// the reply arrives; the result then comes back as the globals_loaded signal.
void ProfileOverlayWidget::fetch_globals() {
    globals_loading_ = true;
    ui::fetch_then_post(
        "profile-globals", QPointer<ProfileOverlayWidget>(this),
        [client = args_.vardant_client, name = eu_name()] {
            // No client and no reply both end as a null JSON value, which build_globals_content
            // shows as "No globals recorded".
            std::optional<Json> reply;
            if (client) reply = client->get_player_globals(name);
            return reply.value_or(Json(nullptr));
        },
        [](ProfileOverlayWidget& card, const Json& reply) { emit card.globals_loaded(reply); });
}

// Swaps the loading placeholder for the finished page at the same index. The flags are set before
// the index check, so the load counts as done even when there is no longer a page to replace, and
// also when the reply is null.
void ProfileOverlayWidget::on_globals_loaded(const Json& reply) {
    globals_loading_ = false;
    globals_fetched_ = true;
    if (globals_index_ < 0 || globals_index_ >= content_stack()->count()) return;
    QWidget* placeholder = content_stack()->widget(globals_index_);
    // This has to be read before the insertion. With the placeholder at index 3, the new page
    // takes 3 and the placeholder moves to 4 but stays current, so a later test would fail.
    const bool showing = content_stack()->currentIndex() == globals_index_;
    QWidget* content = build_globals_content(reply);
    content_stack()->insertWidget(globals_index_, content);
    // Shown before the placeholder goes, so that no other page shows meanwhile.
    if (showing) content_stack()->setCurrentIndex(globals_index_);
    // removeWidget only takes the page out of the stack and does not delete it, so the placeholder
    // is deleted separately.
    content_stack()->removeWidget(placeholder);
    placeholder->deleteLater();
}

// Returns a bare centred label when the reply has no summary, and otherwise a scrolling page with
// totals, top lists and a link to the site. on_globals_loaded accepts either as the page.
QWidget* ProfileOverlayWidget::build_globals_content(const Json& reply) {
    if (!reply.is_object() || reply.empty() || !reply.contains("summary")) {
        QLabel* none = text_label(QStringLiteral("No globals recorded"), Look::dim12);
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    const Json& summary = member_of(reply, "summary");
    auto count = [&](const char* key) { return ui::qs(text_member(summary, key, "0")); };
    auto ped = [](double value) { return ui::qs(format_grouped(value, 0) + " PED"); };
    column->addWidget(section_label(QStringLiteral("SUMMARY")));
    column->addWidget(stat_row(QStringLiteral("Globals"), count("total_count")));
    column->addWidget(stat_row(QStringLiteral("HoFs"), count("hof_count")));
    column->addWidget(stat_row(QStringLiteral("Total Value"), ped(number_of(summary, "total_value"))));
    // A sum of two counts: whole numbers stay whole.
    const Json& kills = member_of(summary, "kill_count");
    const Json& team_kills = member_of(summary, "team_kill_count");
    // A missing count is treated as whole because number_of adds it as 0. Counts of 12 and 3 show
    // "15", and 12 with no team count shows "12". A single fractional count sends the sum through
    // format_shortest instead, so that the cast does not cut its decimals.
    const bool whole = (kills.is_null() || kills.is_number_integer()) &&
                       (team_kills.is_null() || team_kills.is_number_integer());
    const double hunting = number_of(summary, "kill_count") + number_of(summary, "team_kill_count");
    column->addWidget(
        stat_row(QStringLiteral("Hunting"),
                 ui::qs(whole ? std::to_string(static_cast<int64_t>(hunting)) : format_shortest(hunting))));
    column->addWidget(stat_row(QStringLiteral("Mining"), count("deposit_count")));
    column->addWidget(stat_row(QStringLiteral("Crafting"), count("craft_count")));

    // Describes one top list so that a single loop can draw all three. The entries pointer refers
    // to JSON that must outlive that loop.
    struct TopList {
        const char* caption;
        const Json* entries;
        const char* count_key;
        const char* noun;
    };
    // The hunting list sits directly in the reply, while those for mining and crafting are one
    // level deeper, under "resources" and "items".
    const TopList lists[] = {
        {"TOP HUNTING", &list_of(reply, "hunting"), "kills", "kills"},
        {"TOP MINING", &list_of(member_of(reply, "mining"), "resources"), "finds", "finds"},
        {"TOP CRAFTING", &list_of(member_of(reply, "crafting"), "items"), "crafts", "crafts"},
    };
    for (const TopList& list : lists) {
        if (list.entries->empty()) continue;
        column->addWidget(separator());
        column->addWidget(section_label(QLatin1String(list.caption)));
        size_t shown = 0;
        for (const Json& entry : *list.entries) {
            // The test sees the value before the increment, so 0 to 4 pass and the sixth entry
            // ends the loop. The first five are taken in the reply's order, with no sorting here.
            if (shown++ == 5) break;
            const std::string sub = text_member(entry, list.count_key, "0") + " " + list.noun + " \xC2\xB7 " +
                                    format_grouped(number_of(entry, "total_value"), 0) + " PED";
            // The empty address makes these rows plain labels. A row with 7 kills worth 250 has "7
            // kills · 250 PED" on its right.
            column->addWidget(
                clickable_row(ui::qs(text_member(entry, "target", "Unknown")), ui::qs(sub), {}));
        }
    }
    column->addWidget(separator());
    auto* all = new QPushButton(QStringLiteral("View All Globals"));
    all->setCursor(Qt::PointingHandCursor);
    all->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-size: 11px; background: transparent;"
            " border: 1px solid rgba(100, 100, 120, 150); border-radius: 3px; padding: 2px 10px; }")
            .arg(QLatin1String(ACCENT)));
    // The name is read at the click, not stored when the page is built.
    connect(all, &QPushButton::clicked, this,
            [this] { open_site_path(name_path("/globals/player/", eu_name())); });
    column->addWidget(all, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

}  // namespace vardant::overlay::community
