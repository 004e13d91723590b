// The profile card's shell side: loading, the General tab, the avatar and the
// title-bar actions. The list, globals and settings tabs have files of their own.
#include "client/overlay/community/profile_overlay.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>

#include "client/api/url_encoding.h"
#include "client/api/vardant_client.h"
#include "client/core/thread.h"
#include "client/overlay/card_icons.h"
#include "client/overlay/community/community_card_text.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/elided_label.h"
#include "client/ui/avatar_download.h"
#include "client/ui/gui_post.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/round_pixmap.h"
#include "client/ui/utf8_text.h"
#include "client/ui/worker_fetch.h"

namespace vardant::overlay::community {

namespace {

// The General circle's stylesheet radius of 32px is half of AVATAR_PIXELS, so the two change
// together. SETTINGS_PIXELS has to match the fixed size the Settings tab gives its own label, also
// 80, because on_avatar_loaded draws that circle too.
constexpr int AVATAR_PIXELS = 64;
constexpr int SETTINGS_PIXELS = 80;
constexpr int BIOGRAPHY_MAX_HEIGHT = 200;

// Keys are compared with the profile's defaultTab and match the five choices the Settings tab
// offers. Globals and Settings have no key, so a preference naming them leaves the first tab
// selected. "Orders" is shown as "Exchange Orders", so captions can't serve as keys.
const std::vector<std::pair<const char*, ProfileOverlayWidget::Tab>>& default_tab_map() {
    static const std::vector<std::pair<const char*, ProfileOverlayWidget::Tab>> map{
        {"General", ProfileOverlayWidget::TAB_GENERAL},
        {"Services", ProfileOverlayWidget::TAB_SERVICES},
        {"Shops", ProfileOverlayWidget::TAB_SHOPS},
        {"Orders", ProfileOverlayWidget::TAB_ORDERS},
        {"Rentals", ProfileOverlayWidget::TAB_RENTALS}};
    return map;
}

// Scheme, host and port: where a picture may come from.
QString origin_of(const QUrl& url) {
    // The port is written out even when the address leaves it to the scheme, so equal origins are
    // equal as text: https to Example.com gives the same result with port 443 named or left out.
    // Other schemes default to 80.
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80));
}

// A picture address from the service is fetched only over https (http for a
// loopback host) and only from the site or the chat service's picture host.
bool is_allowed_picture(const std::string& address, const std::string& site_base,
                        const std::string& image_host) {
    if (!api::is_secure_or_loopback(address)) return false;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString origin = origin_of(url);
    // Origins are compared whole, so neither a host that merely starts like an allowed one nor the
    // same host on another port matches. An unset base is passed over and allows nothing.
    for (const std::string& base : {site_base, image_host}) {
        if (base.empty()) continue;
        const QUrl allowed(QString::fromStdString(base));
        if (allowed.isValid() && origin_of(allowed) == origin) return true;
    }
    return false;
}

QString society_caption(const Json& society) {
    const std::string name = string_of(society, "name");
    const std::string abbreviation = string_of(society, "abbreviation");
    // A society "Miners" with abbreviation "MNR" reads "Miners [MNR]"; without one the brackets go
    // too.
    return ui::qs(abbreviation.empty() ? name : name + " [" + abbreviation + "]");
}

bool has_more_than_blanks(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

}  // namespace

ProfileOverlayWidget::ProfileOverlayWidget(const ProfileOverlayArgs& args)
    : CommunityCard(
          args, "profile_overlay_position",
          Shell{QStringLiteral("Vardant Profile"), QStringLiteral("User"), QStringLiteral("Open Profile"),
                /*copy_button*/ true}) {
    // The signals are joined to the card's own slots before fetch_profile runs at the end, so the
    // first reply finds its handler. Workers hand their results to the GUI thread, where the
    // signal is emitted; the slots can therefore touch widgets freely.
    connect(copy_button(), &QPushButton::clicked, this, &ProfileOverlayWidget::on_copy);
    connect(footer_button(), &QPushButton::clicked, this,
            [this] { open_site_path(name_path("/users/", user_name())); });
    connect(this, &ProfileOverlayWidget::profile_loaded, this, &ProfileOverlayWidget::on_profile_loaded);
    connect(this, &ProfileOverlayWidget::avatar_loaded, this, &ProfileOverlayWidget::on_avatar_loaded);
    connect(this, &ProfileOverlayWidget::globals_loaded, this, &ProfileOverlayWidget::on_globals_loaded);
    connect(this, &ProfileOverlayWidget::save_result, this, &ProfileOverlayWidget::on_save_result);
    connect(this, &ProfileOverlayWidget::upload_result, this, &ProfileOverlayWidget::on_upload_result);
    connect(this, &ProfileOverlayWidget::remove_result, this, &ProfileOverlayWidget::on_remove_result);
    set_wants_visible(true);
    activateWindow();
    fetch_profile();
}

std::vector<CommunityCard::TabDef> ProfileOverlayWidget::get_profile_tabs(const Json& reply) {
    // General is there whatever the reply holds and comes first, which makes index 0 a valid
    // fallback for on_profile_loaded. The other tabs appear just when they have something to show;
    // a missing or malformed list counts as empty.
    std::vector<TabDef> tabs{{card_icons::PERSON, QStringLiteral("General"), TAB_GENERAL}};
    auto non_empty = [&](const char* key) { return !list_of(reply, key).empty(); };
    if (non_empty("services"))
        tabs.push_back({card_icons::BRIEFCASE, QStringLiteral("Services"), TAB_SERVICES});
    if (non_empty("shops")) tabs.push_back({card_icons::SHOP, QStringLiteral("Shops"), TAB_SHOPS});
    if (non_empty("orders"))
        tabs.push_back({card_icons::ARROWS, QStringLiteral("Exchange Orders"), TAB_ORDERS});
    if (non_empty("rentals")) tabs.push_back({card_icons::KEY, QStringLiteral("Rentals"), TAB_RENTALS});
    // This tests the profile's own euName, not eu_name(), whose fallback to the user name would
    // make the tab appear for everybody.
    const Json& profile = member_of(reply, "profile");
    if (!string_of(profile, "euName").empty())
        tabs.push_back({card_icons::TROPHY, QStringLiteral("Globals"), TAB_GLOBALS});
    if (flag_member(member_of(reply, "permissions"), "isOwner"))
        tabs.push_back({card_icons::GEAR, QStringLiteral("Settings"), TAB_SETTINGS});
    return tabs;
}

std::string ProfileOverlayWidget::eu_name() const {
    // Before the first reply profile_data_ holds no profile; both lookups then fall through to
    // empty and the user name is used.
    const std::string name = string_of(member_of(profile_data_, "profile"), "euName");
    return name.empty() ? user_name() : name;
}

void ProfileOverlayWidget::fetch_profile() {
    // Each load takes a number, and its reply is posted only while the counter still holds that
    // number. After a retry, a slow answer to the earlier request is dropped instead of replacing
    // the newer one.
    const int generation = next_generation();
    ui::fetch_then_post_if_current(
        "profile-fetch", QPointer<ProfileOverlayWidget>(this),
        [client = args_.vardant_client, name = user_name()] {
            // A missing client and a failed request both end as a null reply, which
            // on_profile_loaded takes as failure. Client and name are captured by value, so the
            // worker doesn't reach into the widget.
            std::optional<Json> reply;
            if (client) reply = client->get_profile(name);
            return reply.value_or(Json(nullptr));
        },
        [counter = generation_counter(), generation] { return counter->load() == generation; },
        [](ProfileOverlayWidget& card, const Json& reply) { emit card.profile_loaded(reply); });
}

void ProfileOverlayWidget::on_profile_loaded(const Json& reply) {
    if (reply.is_null()) {
        // These point into pages about to be replaced. They are cleared first because other
        // methods, such as on_avatar_loaded, take null to mean that the label is not there. The
        // previous profile_data_ is left as it was.
        avatar_ = nullptr;
        settings_image_ = nullptr;
        biography_ = nullptr;
        show_single_page(error_page(QStringLiteral("Failed to load profile"), [this] { retry_load(); }));
        return;
    }
    // Stored before anything is built, since eu_name() reads it for the title and the General tab.
    // Clearing the globals flags makes switch_tab fetch the globals again for this load, and
    // resetting settings_widgets_ lets the settings handlers see that no such tab exists when the
    // user is not the owner.
    profile_data_ = reply;
    globals_fetched_ = false;
    globals_loading_ = false;
    globals_index_ = -1;
    avatar_ = nullptr;
    settings_image_ = nullptr;
    avatar_picture_ = QPixmap();
    settings_widgets_ = {};
    title_label()->set_full_text(ui::qs(eu_name()));

    const std::vector<TabDef> tabs = get_profile_tabs(reply);
    rebuild_tab_strip(tabs);
    // Pages are built in the order of the strip's tabs, so an index means the same tab in both.
    // General is added here, while build_settings_tab adds its own page.
    for (const TabDef& tab : tabs) {
        switch (tab.id) {
            case TAB_GENERAL:
                add_page(build_general_tab(reply));
                break;
            case TAB_SERVICES:
                build_services_tab(list_of(reply, "services"));
                break;
            case TAB_SHOPS:
                build_shops_tab(list_of(reply, "shops"));
                break;
            case TAB_ORDERS:
                build_orders_tab(list_of(reply, "orders"));
                break;
            case TAB_RENTALS:
                build_rentals_tab(list_of(reply, "rentals"));
                break;
            case TAB_GLOBALS:
                build_globals_placeholder();
                break;
            case TAB_SETTINGS:
                build_settings_tab(reply);
                break;
            default:
                break;
        }
    }
    // With tabs General, Services and Orders, a defaultTab of "Orders" selects index 2. If the
    // user has no orders that tab is absent, no id matches and index 0 stays.
    int selected = 0;
    const std::string preferred = string_of(member_of(reply, "profile"), "defaultTab");
    for (const auto& [name, id] : default_tab_map()) {
        if (preferred != name) continue;
        for (size_t i = 0; i < tab_ids().size(); ++i) {
            if (tab_ids()[i] == id) selected = static_cast<int>(i);
        }
    }
    // Goes through the override, so selecting the tab here follows the same path as a click. The
    // avatar is asked for last, when the labels it will fill exist.
    switch_tab(selected);
    fetch_avatar(reply);
}

void ProfileOverlayWidget::retry_load() {
    avatar_ = nullptr;
    settings_image_ = nullptr;
    biography_ = nullptr;
    show_single_page(loading_page());
    fetch_profile();
}

void ProfileOverlayWidget::switch_tab(int index) {
    CommunityCard::switch_tab(index);
    // The base class decides whether the switch happens; when the index is out of range or did not
    // become the current tab, nothing may be fetched for it.
    if (index < 0 || index >= static_cast<int>(tab_ids().size()) || index != current_tab()) return;
    // Globals are requested when their tab is first shown, not with the profile. The two flags
    // keep a return to the tab from starting a second request while one is running or after it has
    // been fetched.
    if (tab_ids()[static_cast<size_t>(index)] == TAB_GLOBALS && !globals_fetched_ && !globals_loading_) {
        fetch_globals();
    }
}

void ProfileOverlayWidget::fetch_avatar(const Json& reply) {
    const Json& profile = member_of(reply, "profile");
    const Json& id = member_of(profile, "id");
    std::string address;
    // An uploaded picture wins over the Discord one. If the flag is set but the id is missing, no
    // site path can be built and the Discord address is tried instead. That address comes from the
    // service's data, so it has to pass is_allowed_picture.
    if (flag_member(profile, "hasCustomImage") && !id.is_null()) {
        address = site_base() + id_path("/api/image/user/", id);
    } else {
        const std::string discord = string_of(profile, "discordAvatarUrl");
        const std::string host = args_.image_host.empty() ? ui::default_chat_image_host() : args_.image_host;
        if (!discord.empty() && is_allowed_picture(discord, site_base(), host)) address = discord;
    }
    // Without a usable address or a picture fetcher the empty circle simply stays.
    if (address.empty() || !args_.pictures) return;
    // The picture belongs to the load already shown, so it carries that load's number instead of
    // starting a new one. on_upload_result relies on this when it refreshes the avatar without
    // reloading the card.
    const int generation = load_generation();
    QPointer<ProfileOverlayWidget> self(this);
    start_thread(
        "profile-avatar",
        [fetch = args_.pictures, address, counter = generation_counter(), generation, self] {
            const std::optional<std::string> bytes = fetch(address);
            if (!bytes) return;
            // Decoding runs on the worker and uses QImage, because QPixmap belongs to the GUI
            // thread; on_avatar_loaded converts it there. Bytes that are no readable picture are
            // dropped without a message.
            QImage picture;
            if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                      static_cast<int>(bytes->size())))
                return;
            // Checked after the download and decoding, the slow part, so a picture whose load was
            // replaced meanwhile is not posted.
            if (counter->load() != generation) return;
            ui::post_to_gui(self,
                            [picture](ProfileOverlayWidget& card) { emit card.avatar_loaded(picture); });
        },
        /*daemon*/ true);
}

void ProfileOverlayWidget::on_avatar_loaded(const QImage& picture) {
    // Null here means that the General page is gone, for example behind the error page.
    if (avatar_ == nullptr) return;
    // The unrounded picture is kept so that both circles, 64 and 80 pixels, are made from the
    // source and not from each other.
    avatar_picture_ = QPixmap::fromImage(picture);
    avatar_->setPixmap(ui::round_pixmap(avatar_picture_, AVATAR_PIXELS));
    if (settings_image_ != nullptr)
        settings_image_->setPixmap(ui::round_pixmap(avatar_picture_, SETTINGS_PIXELS));
}

void ProfileOverlayWidget::on_copy() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ui::qs(user_name()));
    copy_button()->setIcon(ui::icons::svg_icon(card_icons::TICK, SUCCESS_COLOR, 14));
    // The card is the timer's context, so the callback dies with it; the QPointer covers the
    // button being deleted earlier.
    QPointer<QPushButton> button(copy_button());
    QTimer::singleShot(args_.timing.copied, this, [button] {
        if (button) button->setIcon(ui::icons::svg_icon(card_icons::COPY, TEXT_DIM, 14));
    });
}

QWidget* ProfileOverlayWidget::build_general_tab(const Json& reply) {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_scroll(&column);
    const Json& profile = member_of(reply, "profile");

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    avatar_ = new QLabel();
    avatar_->setFixedSize(AVATAR_PIXELS, AVATAR_PIXELS);
    avatar_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 32px;").arg(QLatin1String(EMPTY_AVATAR)));
    header->addWidget(avatar_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setContentsMargins(0, 2, 0, 0);
    names->setSpacing(2);
    auto* name = new QLabel();
    ui::show_plain(name, ui::qs(eu_name()));
    name->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; font-weight: bold; background: transparent;")
            .arg(QLatin1String(TEXT_BRIGHT)));
    names->addWidget(name);
    const std::string discord = string_of(profile, "discordName");
    if (!discord.empty()) {
        names->addWidget(text_label(ui::qs(discord), Look::dim11));
    }
    const Json& society = member_of(profile, "society");
    // The click handler takes the name by value, since the reply is only borrowed while the page
    // is built.
    if (society.is_object()) {
        auto* link = link_button(society_caption(society), Look::link11);
        link->setObjectName(QStringLiteral("societyLink"));
        connect(link, &QPushButton::clicked, this, [this, society_name = string_of(society, "name")] {
            emit open_entity(Json{{"Name", society_name}, {"Type", "Society"}});
        });
        names->addWidget(link, 0, Qt::AlignLeft);
    }
    names->addStretch(1);
    header->addLayout(names, 1);
    column->addLayout(header);

    column->addWidget(separator());
    column->addWidget(section_label(QStringLiteral("CONTRIBUTION")));
    const Json& scores = member_of(reply, "scores");
    auto score = [&](const char* value_key, const char* rank_key) {
        std::string text = text_member(scores, value_key, "0");
        // A rank of 0, or none, adds nothing.
        const Json& rank = member_of(scores, rank_key);
        // The rank may come as a number or as text, so both 0 and "0" count as no rank. A total of
        // "1250" with rank "7" reads "1250  (#7)"; with rank 0 or none it stays "1250".
        const bool zero = rank.is_number() ? rank.get<double>() == 0.0 : text_member(scores, rank_key) == "0";
        if (!rank.is_null() && !zero) text += "  (#" + text_member(scores, rank_key) + ")";
        return ui::qs(text);
    };
    column->addWidget(stat_row(QStringLiteral("Total Score"), score("total", "totalRank")));
    column->addWidget(stat_row(QStringLiteral("Monthly Score"), score("monthly", "monthlyRank")));

    const std::string biography = string_of(profile, "biographyHtml");
    // Stays null when the text is missing or blank, in which case the separator and heading are
    // left out as well.
    biography_ = nullptr;
    if (has_more_than_blanks(biography)) {
        column->addWidget(separator());
        column->addWidget(section_label(QStringLiteral("BIOGRAPHY")));
        auto* view = new QTextBrowser();
        view->setObjectName(QStringLiteral("biography"));
        // The browser would otherwise try to load a clicked link into itself. With both settings
        // off it just emits anchorClicked, and open_address handles the link.
        view->setOpenLinks(false);
        view->setOpenExternalLinks(false);
        view->setReadOnly(true);
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setStyleSheet(QStringLiteral(
            "QTextBrowser { background: transparent; border: none; padding: 0px; margin: 0px; }"));
        view->setContentsMargins(0, 0, 0, 0);
        view->document()->setDocumentMargin(0);
        // Has to come before setHtml: a document applies its default style sheet while HTML is
        // being read in, and text already there is not restyled. The body tag added around the
        // sanitised text gives the body rule something to match.
        view->document()->setDefaultStyleSheet(
            QStringLiteral("body { color: %1; font-size: 12px; font-family: sans-serif; }"
                           "a { color: %2; text-decoration: none; }"
                           "p { margin-top: 4px; margin-bottom: 4px; }"
                           "blockquote { margin-top: 4px; margin-bottom: 4px; margin-left: 8px; color: %3; }"
                           "code { background-color: rgba(60, 60, 80, 120); }")
                .arg(QLatin1String(TEXT_COLOR), QLatin1String(ACCENT), QLatin1String(TEXT_DIM)));
        view->setHtml(QStringLiteral("<body>%1</body>").arg(card_rich_text(biography)));
        connect(view, &QTextBrowser::anchorClicked, this,
                [this](const QUrl& url) { open_address(url.toString().toStdString()); });
        // The view is as high as its laid-out text (at most 200 px), at the width it really gets.
        auto fit = [view](const QSizeF& size) {
            // The height is rounded up before the 4 spare pixels are added: text 57.2 high gives
            // 62, and text 250 high is capped at 200.
            view->setFixedHeight(
                std::min(static_cast<int>(std::ceil(size.height())) + 4, BIOGRAPHY_MAX_HEIGHT));
        };
        connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, view,
                fit);
        // Lays the text out at an estimated width so the view has a sensible height before it is
        // first shown. The explicit fit covers the case where no size change is signalled; later
        // changes of width arrive through the connection above.
        view->document()->setTextWidth(PROFILE_WIDTH - TAB_STRIP_W - 16 - 6);
        fit(view->document()->size());
        column->addWidget(view);
        biography_ = view;
    }
    column->addStretch(1);
    return page;
}

}  // namespace vardant::overlay::community
