/*
 * Shows a society's card and, for its leader, handles join requests and settings. The constructor
 * starts a fetch whose reply returns as the society_loaded signal; on_society_loaded then chooses
 * the tabs and builds one page for each. Saving and deciding requests take the same path: a worker
 * call, a signal, then a slot that updates the widgets. request_rows_ and settings_ point at
 * widgets of the current pages, so they are cleared before those pages are replaced. A generation
 * number keeps the reply of a superseded fetch from being shown.
 */
#include "client/overlay/community/society_overlay.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/api/url_encoding.h"
#include "client/api/value_text.h"
#include "client/api/vardant_client.h"
#include "client/core/thread.h"
#include "client/core/unicode_text.h"
#include "client/overlay/card_icons.h"
#include "client/overlay/community/community_card_text.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/elided_label.h"
#include "client/ui/gui_post.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/utf8_text.h"
#include "client/ui/worker_fetch.h"

namespace vardant::overlay::community {

namespace {

// The order of the keys is the order of preference: the first text that is not empty wins, and the
// result is empty if none has any.
std::string first_text(const Json& record, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        std::string text = string_of(record, key);
        if (!text.empty()) return text;
    }
    return {};
}

// Compares ids by their text form. A null id equals nothing, not even another null; otherwise, in
// a society without a leader_id, each member without an id would count as its leader.
bool same_id(const Json& a, const Json& b) {
    return !a.is_null() && !b.is_null() && api::ValueText(a).str() == api::ValueText(b).str();
}

}  // namespace

SocietyOverlayWidget::SocietyOverlayWidget(const SocietyOverlayArgs& args)
    : CommunityCard(args, "society_overlay_position",
                    Shell{QStringLiteral("Vardant Society"), QStringLiteral("Society"),
                          QStringLiteral("Open on Website"),
                          /*copy_button*/ false}) {
    // The signals are connected before fetch_society runs at the end, so that its result finds its
    // slot. The footer button asks for the society's name at the click.
    connect(footer_button(), &QPushButton::clicked, this,
            [this] { open_site_path(name_path("/societies/", society_name())); });
    connect(this, &SocietyOverlayWidget::society_loaded, this, &SocietyOverlayWidget::on_society_loaded);
    connect(this, &SocietyOverlayWidget::save_result, this, &SocietyOverlayWidget::on_save_result);
    connect(this, &SocietyOverlayWidget::request_result, this, &SocietyOverlayWidget::on_request_result);
    set_wants_visible(true);
    activateWindow();
    fetch_society();
}

// Can return an empty string when a member has none of the three names, so callers that need a
// name must test for that.
std::string SocietyOverlayWidget::member_name(const Json& member) {
    return first_text(member, {"eu_name", "global_name", "username"});
}

// The order here is the order of the tabs and, through on_society_loaded, of the pages. Others see
// two tabs; a leader sees Settings too, and Requests only while the pending count is a number
// above zero. A leader with pendingCount 2 gets four tabs, and with 0 gets three.
std::vector<CommunityCard::TabDef> SocietyOverlayWidget::get_society_tabs(const Json& reply) {
    std::vector<TabDef> tabs{{card_icons::GROUP, QStringLiteral("General"), TAB_GENERAL},
                             {card_icons::PAIR, QStringLiteral("Members"), TAB_MEMBERS}};
    const bool leader = flag_member(reply, "isLeader");
    const Json& count = member_of(reply, "pendingCount");
    if (leader && count.is_number() && count.get<double>() > 0)
        tabs.push_back({card_icons::SQUARE_PLUS, QStringLiteral("Requests"), TAB_REQUESTS});
    if (leader) tabs.push_back({card_icons::GEAR, QStringLiteral("Settings"), TAB_SETTINGS});
    return tabs;
}

// Takes a new generation number before the request starts and compares it with the shared counter
// when the result is due. If fetch 1 is still running when a retry starts fetch 2, the first reply
// no longer matches and is dropped.
void SocietyOverlayWidget::fetch_society() {
    const int generation = next_generation();
    ui::fetch_then_post_if_current(
        "society-fetch", QPointer<SocietyOverlayWidget>(this),
        [client = args_.vardant_client, name = society_name()] {
            // A missing client and a failed request both become null, which on_society_loaded
            // treats as a failed load.
            std::optional<Json> reply;
            if (client) reply = client->get_society(name);
            return reply.value_or(Json(nullptr));
        },
        [counter = generation_counter(), generation] { return counter->load() == generation; },
        [](SocietyOverlayWidget& card, const Json& reply) { emit card.society_loaded(reply); });
}

// The saved widget pointers are dropped before the loading page replaces the pages they belong to.
// A late save or request result then finds nothing to update and is ignored.
void SocietyOverlayWidget::retry_load() {
    request_rows_.clear();
    settings_ = {};
    show_single_page(loading_page());
    fetch_society();
}

void SocietyOverlayWidget::on_society_loaded(const Json& reply) {
    // A failed load leaves society_data_ as it was and offers a retry through the error page.
    if (reply.is_null()) {
        request_rows_.clear();
        settings_ = {};
        show_single_page(error_page(QStringLiteral("Failed to load society"), [this] { retry_load(); }));
        return;
    }
    // Keeps a copy, since the reply is only a reference here. on_save_settings later checks it to
    // see that a society has been loaded.
    society_data_ = reply;
    request_rows_.clear();
    settings_ = {};
    const Json& society = member_of(reply, "society");
    const Json& name = member_of(society, "name");
    // The type is tested because get<std::string>() throws on other types. Without a usable name
    // the title falls back to the name the card was opened with.
    title_label()->set_full_text(ui::qs(name.is_string() ? name.get<std::string>() : society_name()));
    const std::vector<TabDef> tabs = get_society_tabs(reply);
    rebuild_tab_strip(tabs);
    // Pages are added in the order of the tab strip, so that position n in one belongs to position
    // n in the other. The request and settings builders refill the members cleared above, which is
    // why clearing must come first.
    for (const TabDef& tab : tabs) {
        switch (tab.id) {
            case TAB_GENERAL:
                add_page(build_general_tab(reply));
                break;
            case TAB_MEMBERS:
                add_page(build_members_tab(reply));
                break;
            case TAB_REQUESTS:
                add_page(build_requests_tab(list_of(reply, "pending")));
                break;
            case TAB_SETTINGS:
                add_page(build_settings_tab(reply));
                break;
            default:
                break;
        }
    }
    // Index 0 is the General tab, which get_society_tabs puts first in each case.
    switch_tab(0);
}

// The link does not open the user itself: it emits open_entity with the name and the type "User"
// and leaves the rest to whoever listens. The name is captured by copy because the button outlives
// the caller's string.
QPushButton* SocietyOverlayWidget::user_link(const std::string& name, QWidget* parent) {
    auto* button = link_button(ui::qs(name), Look::link12, parent);
    connect(button, &QPushButton::clicked, this, [this, name] {
        emit open_entity(Json{{"Name", name}, {"Type", "User"}});
    });
    return button;
}

QWidget* SocietyOverlayWidget::build_general_tab(const Json& reply) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    const Json& society = member_of(reply, "society");
    const std::string name = string_of(society, "name");
    const std::string abbreviation = string_of(society, "abbreviation");
    auto* title = new QLabel();
    // A society "Iron Lot" with the abbreviation "IL" is titled "Iron Lot [IL]"; without an
    // abbreviation the brackets are left out.
    ui::show_plain(title, ui::qs(abbreviation.empty() ? name : name + " [" + abbreviation + "]"));
    title->setObjectName(QStringLiteral("societyTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; font-weight: bold; background: transparent;")
            .arg(QLatin1String(TEXT_BRIGHT)));
    column->addWidget(title);

    const Json& members = list_of(reply, "members");
    const Json& leader_id = member_of(society, "leader_id");
    // The leader's name is not looked for in the society record, which is asked only for an id;
    // the member list supplies the name. The search ends at the first match, and a leader without
    // a name gets no row.
    for (const Json& member : members) {
        if (!same_id(member_of(member, "id"), leader_id)) continue;
        const std::string leader = member_name(member);
        if (!leader.empty()) {
            auto* row = new QHBoxLayout();
            row->setContentsMargins(0, 2, 0, 2);
            row->setSpacing(4);
            row->addWidget(text_label(QStringLiteral("Leader:"), Look::dim12));
            auto* link = user_link(leader);
            link->setObjectName(QStringLiteral("leaderLink"));
            row->addWidget(link);
            row->addStretch(1);
            column->addLayout(row);
        }
        break;
    }
    // Counts each entry of the list, including members without a name.
    column->addWidget(stat_row(QStringLiteral("Members"), QString::number(members.size())));

    const std::string description = string_of(society, "description");
    // A description made only of white space counts as empty, so neither the heading nor the
    // separator appears.
    if (description.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
        column->addWidget(separator());
        column->addWidget(section_label(QStringLiteral("DESCRIPTION")));
        auto* text = new QLabel();
        text->setObjectName(QStringLiteral("societyDescription"));
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        // With external links left to Qt, the label would open them itself and not emit
        // linkActivated. Off, each click on a link goes through open_address.
        text->setOpenExternalLinks(false);
        text->setText(card_rich_text(description));
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                                .arg(QLatin1String(TEXT_COLOR)));
        connect(text, &QLabel::linkActivated, this,
                [this](const QString& link) { open_address(link.toStdString()); });
        column->addWidget(text);
    }
    const std::string code = string_of(society, "discord_code");
    // The invite appears if the society made it public or if the viewer is a member, and in both
    // cases only when there is a code.
    if (!code.empty() && (flag_member(society, "discord_public") || flag_member(reply, "isMember"))) {
        column->addWidget(separator());
        column->addWidget(section_label(QStringLiteral("DISCORD")));
        auto* invite = link_button(ui::qs(std::string(INVITE_HOST) + "/" + code), Look::link12);
        invite->setObjectName(QStringLiteral("discordInvite"));
        connect(invite, &QPushButton::clicked, this, [this, code] {
            // The code is encoded as a single path segment, so a "/" within it becomes "%2F" and
            // does not start a new segment. The button's text shows the code unencoded.
            open_address("https://" + std::string(INVITE_HOST) + "/" + api::encode_path_segment(code));
        });
        column->addWidget(invite, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return page;
}

QWidget* SocietyOverlayWidget::build_members_tab(const Json& reply) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    const Json& members = list_of(reply, "members");
    const Json& leader_id = member_of(member_of(reply, "society"), "leader_id");
    column->addWidget(section_label(QStringLiteral("MEMBERS (%1)").arg(members.size())));
    // Holds what sorting and drawing need for one member. The lowered key is worked out once here,
    // not again in each comparison, while name keeps the spelling to show.
    struct Entry {
        const Json* member;
        bool leader;
        std::string name;
        std::string key;
    };
    std::vector<Entry> entries;
    for (const Json& member : members) {
        const std::string name = member_name(member);
        entries.push_back({&member, same_id(member_of(member, "id"), leader_id), name, lower_text(name)});
    }
    // The leader comes first, then the rest by lowered name: with Zed as leader, "bob" and "Ann"
    // follow as Ann, bob. The sort is stable, so names that differ only in case keep the reply's
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.leader != b.leader) return a.leader;
        return a.key < b.key;
    });
    // The widget that holds the column is the parent for the links, so they belong to the scrolled
    // content from the start.
    QWidget* list = column->parentWidget();
    for (const Entry& entry : entries) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(4);
        auto* link = user_link(entry.name, list);
        link->setObjectName(QStringLiteral("memberLink"));
        link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(link, 1);
        if (entry.leader) {
            auto* crown = new QLabel();
            crown->setObjectName(QStringLiteral("leaderCrown"));
            crown->setFixedSize(14, 14);
            crown->setPixmap(ui::icons::svg_pixmap(card_icons::CROWN, CROWN_COLOR, 14));
            crown->setToolTip(QStringLiteral("Leader"));
            crown->setStyleSheet(QStringLiteral("background: transparent;"));
            row->addWidget(crown);
        }
        column->addLayout(row);
    }
    column->addStretch(1);
    return page;
}

// Lists the requests that can be decided and records each row under its id, which is how
// on_request_result finds it again. The heading counts the listed rows, so it can be lower than
// the pendingCount that made the tab appear.
QWidget* SocietyOverlayWidget::build_requests_tab(const Json& pending) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    // A request without an id cannot be decided, and one without a name
    // would ask the leader to approve nobody: neither is listed.
    std::vector<const Json*> requests;
    for (const Json& request : pending) {
        // The integer test also guards the get<int64_t>() in the loop below. Unlike member_name,
        // this does not accept a username as the name.
        if (member_of(request, "id").is_number_integer() &&
            !first_text(request, {"eu_name", "global_name"}).empty())
            requests.push_back(&request);
    }
    column->addWidget(section_label(QStringLiteral("PENDING REQUESTS (%1)").arg(requests.size())));
    request_rows_.clear();
    if (requests.empty()) {
        column->addWidget(text_label(QStringLiteral("No pending requests"), Look::dim12));
    }
    auto decision_button = [](const QString& text, const char* colour, const char* border) {
        auto* button = new QPushButton(text);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-size: 10px; background: transparent;"
                           " border: 1px solid %2; border-radius: 3px; padding: 1px 6px; }")
                .arg(QLatin1String(colour), QLatin1String(border)));
        return button;
    };
    for (const Json* listed : requests) {
        const Json& request = *listed;
        const int64_t id = member_of(request, "id").get<int64_t>();
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("requestRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        // The selector limits the background to the row and leaves its buttons alone.
        // on_request_result replaces this same rule to tint the row after a failure.
        row->setStyleSheet(QStringLiteral("#requestRow { background: transparent; }"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 3, 0, 3);
        layout->setSpacing(4);
        auto* name = user_link(first_text(request, {"eu_name", "global_name"}), row);
        name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(name, 1);
        const std::string created = string_of(request, "created_at");
        if (!created.empty()) {
            // Keeps the first ten characters, which in an ISO timestamp are the day without the
            // time. A shorter text is kept whole.
            QLabel* date = text_label(ui::qs(created.substr(0, 10)), Look::dim10, row);
            date->setObjectName(QStringLiteral("requestDate"));
            layout->addWidget(date);
        }
        auto* approve = decision_button(QStringLiteral("Approve"), SUCCESS_COLOR, "rgba(22, 163, 74, 150)");
        auto* reject = decision_button(QStringLiteral("Reject"), ERROR_COLOR, "rgba(239, 68, 68, 150)");
        connect(approve, &QPushButton::clicked, this, [this, id] { handle_request(id, "approve"); });
        connect(reject, &QPushButton::clicked, this, [this, id] { handle_request(id, "reject"); });
        layout->addWidget(approve);
        layout->addWidget(reject);
        column->addWidget(row);
        request_rows_[id] = row;
    }
    column->addStretch(1);
    return page;
}

// Sends one decision, "approve" or "reject", from a worker. The id travels with the result because
// several requests may be under way at once and each answer must reach its own row.
void SocietyOverlayWidget::handle_request(int64_t id, const std::string& action) {
    ui::fetch_then_post(
        "society-request", QPointer<SocietyOverlayWidget>(this),
        [client = args_.vardant_client, id, action] {
            // Success means only that a reply came back; its content is not looked at. Without a
            // client the result is false, just like a failed request.
            return client && client->handle_join_request(api::ValueText(id), action).has_value();
        },
        [id](SocietyOverlayWidget& card, bool ok) { emit card.request_result(id, ok); });
}

void SocietyOverlayWidget::on_request_result(qint64 id, bool ok) {
    const auto it = request_rows_.find(id);
    // The row may have gone while the request ran, for instance after a reload that cleared the
    // map. The result is then dropped.
    if (it == request_rows_.end() || it->second == nullptr) return;
    QPointer<QWidget> row(it->second);
    if (ok) {
        QLayout* layout = row->layout();
        // takeAt(0) removes the first item and hands it over, so the next one moves to index 0
        // until null ends the loop. Deleting the item does not delete its widget, hence the
        // separate deleteLater, which waits for the event loop.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
        auto* done = new QLabel(QStringLiteral("Done"), row);
        done->setObjectName(QStringLiteral("requestDone"));
        done->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;")
                                .arg(QLatin1String(SUCCESS_COLOR)));
        layout->addWidget(done);
        // The timer may fire after a reload has destroyed the row, so it holds a QPointer, which
        // is then null. The row is hidden, not deleted, so its entry in request_rows_ stays valid.
        QTimer::singleShot(args_.timing.request_done, this, [row] {
            if (row) row->hide();
        });
        return;
    }
    // A failure leaves the buttons in place, so the leader can try again. The red tint is taken
    // back after the flash time.
    row->setStyleSheet(QStringLiteral("#requestRow { background: rgba(239, 68, 68, 30); }"));
    QTimer::singleShot(args_.timing.flash, this, [row] {
        if (row) row->setStyleSheet(QStringLiteral("#requestRow { background: transparent; }"));
    });
}

// Builds the form and stores its widgets in settings_, from which on_save_settings reads the input
// and on_save_result shows the outcome. A null settings_.save tells both that no form is present.
QWidget* SocietyOverlayWidget::build_settings_tab(const Json& reply) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    const Json& society = member_of(reply, "society");
    column->addWidget(section_label(QStringLiteral("DESCRIPTION")));
    settings_.description = new QPlainTextEdit();
    settings_.description->setMaximumHeight(80);
    settings_.description->setStyleSheet(QLatin1String(EDITOR_STYLE));
    settings_.description->setPlainText(ui::qs(string_of(society, "description")));
    column->addWidget(settings_.description);
    column->addWidget(separator());
    column->addWidget(section_label(QStringLiteral("DISCORD INVITE CODE")));
    settings_.discord = new QLineEdit();
    settings_.discord->setStyleSheet(QLatin1String(EDITOR_STYLE));
    settings_.discord->setPlaceholderText(QStringLiteral("e.g. Qm7TzLw3Rc"));
    settings_.discord->setText(ui::qs(string_of(society, "discord_code")));
    column->addWidget(settings_.discord);
    settings_.discord_public = new QCheckBox(QStringLiteral("Discord link visible to everyone"));
    settings_.discord_public->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; font-size: 12px; spacing: 6px;"
                       " background: transparent; }")
            .arg(QLatin1String(TEXT_COLOR)));
    settings_.discord_public->setChecked(flag_member(society, "discord_public"));
    column->addWidget(settings_.discord_public);
    column->addSpacing(8);
    settings_.save = new QPushButton(QStringLiteral("Save Settings"));
    settings_.save->setCursor(Qt::PointingHandCursor);
    settings_.save->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-size: 12px; font-weight: bold; background: rgba(6, 182, 212, 180);"
            " border: none; border-radius: 3px; padding: 4px 12px; }")
            .arg(QLatin1String(TEXT_BRIGHT)));
    connect(settings_.save, &QPushButton::clicked, this, &SocietyOverlayWidget::on_save_settings);
    column->addWidget(settings_.save, 0, Qt::AlignRight);
    settings_.status = new QLabel();
    settings_.status->setTextFormat(Qt::PlainText);
    settings_.status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The status line takes no room until on_save_result has something to say.
    settings_.status->hide();
    column->addWidget(settings_.status);
    column->addStretch(1);
    return page;
}

void SocietyOverlayWidget::on_save_settings() {
    if (!society_data_.is_object() || settings_.save == nullptr) return;
    // Each save sends all three fields, changed or not, so clearing the invite code sends an empty
    // string. The JSON library turns this list into an object because each entry is a pair that
    // starts with a string.
    Json body{{"description", trimmed_text(settings_.description->toPlainText().toStdString())},
              {"discord", trimmed_text(settings_.discord->text().toStdString())},
              {"discordPublic", settings_.discord_public->isChecked()}};
    // Disabled while the request runs, so a second click cannot start another save. on_save_result
    // enables it again on success and on failure.
    settings_.save->setEnabled(false);
    settings_.save->setText(QStringLiteral("Saving..."));
    // The worker gets the finished body and does not read the editors, since widgets may be used
    // only on the GUI thread.
    ui::fetch_then_post(
        "society-save", QPointer<SocietyOverlayWidget>(this),
        [client = args_.vardant_client, name = society_name(), body = std::move(body)] {
            return client && client->update_society(name, body).has_value();
        },
        [](SocietyOverlayWidget& card, bool ok) {
            emit card.save_result(ok, ok ? QString() : QStringLiteral("Save failed"));
        });
}

void SocietyOverlayWidget::on_save_result(bool ok, const QString& message) {
    // A reload or a failed load may have removed the form since the save began; there is then no
    // button or status line to update.
    if (settings_.save == nullptr) return;
    settings_.save->setEnabled(true);
    settings_.save->setText(QStringLiteral("Save Settings"));
    // The timer below outlives this call and perhaps the label too, so it needs a pointer that
    // turns null when the label is destroyed.
    QPointer<QLabel> line(settings_.status);
    line->setText(ok ? QStringLiteral("Saved") : message);
    line->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; background: transparent;")
                            .arg(QLatin1String(ok ? SUCCESS_COLOR : ERROR_COLOR)));
    line->show();
    // Success and failure have separate display times. Only the message goes away; the editors
    // keep what was typed, so a failed save can be repeated.
    QTimer::singleShot(ok ? args_.timing.saved : args_.timing.failed, this, [line] {
        if (line) line->hide();
    });
}

}  // namespace vardant::overlay::community
