/*
 * Builds a vertical strip of page buttons, a bell with a count badge and the signed-in user's
 * round picture. One index, active_index_, drives the look: each switch stores it and restyles the
 * buttons, and only the emitting variant tells listeners. A sign-in shows a placeholder at once
 * and starts a worker thread that posts the real picture back to the GUI thread. Each start or
 * stop raises generation_, so a late result from an earlier worker is dropped. cleanup() ends this
 * for good.
 */
#include "client/ui/shell/sidebar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>
#include <QVBoxLayout>

#include "client/api/http_client.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/gui_handoff.h"
#include "client/ui/app_signals.h"
#include "client/ui/avatar_download.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/round_pixmap.h"
#include "client/ui/theme.h"

namespace vardant::ui {

// The Settings index is taken from the size of this array, so an eighth entry here would move
// Settings from index 7 to 8.
const std::array<PageIcon, 7> PAGE_ICONS{{
    {icons::DASHBOARD, "Dashboard"},
    {icons::WIKI, "Wiki"},
    {icons::MAPS, "Maps"},
    {icons::SKILLS, "Skills"},
    {icons::LOADOUT, "Loadout"},
    {icons::INVENTORY, "Inventory"},
    {icons::EXCHANGE, "Exchange"},
}};
const PageIcon SETTINGS_ENTRY{icons::SETTINGS, "Settings"};

namespace {

constexpr int kButtonSize = 48;
constexpr int kBadgeSize = 16;
constexpr int kBadgeMargin = 6;
constexpr int kBadgeTextPadding = 3;

QFont badge_font(QFont font) {
    font.setBold(true);
    font.setPixelSize(10);
    return font;
}

}  // namespace

BellButton::BellButton(QWidget* parent) : QPushButton(parent) {
    setToolTip(QStringLiteral("Notifications"));
    setCursor(Qt::PointingHandCursor);
    setIcon(icons::svg_icon(icons::BELL, theme::TEXT_MUTED, ICON_SIZE));
    setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    setStyleSheet(IconSidebar::button_style(false));
}

void BellButton::set_unread_count(int count) {
    if (count == count_) return;
    count_ = count;
    update();
}

QString BellButton::badge_text(int count) {
    if (count <= 0) return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// Measured in the badge's own font so the pill fits what paintEvent() draws. A text 6 pixels wide
// gives 6 + 2 * 3 = 12, raised to the 16 of a circle; one of 14 gives 20, a pill.
QRect BellButton::badge_rect(const QString& text) const {
    // A circle for one or two digits, a pill as wide as a longer text.
    const int text_width = QFontMetrics(badge_font(font())).horizontalAdvance(text) + 2 * kBadgeTextPadding;
    const int width = std::max(kBadgeSize, text_width);
    return QRect(this->width() - kBadgeMargin - width, kBadgeMargin, width, kBadgeSize);
}

void BellButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    const QString text = badge_text(count_);
    if (text.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect badge = badge_rect(text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::ERROR));
    painter.drawRoundedRect(badge, kBadgeSize / 2.0, kBadgeSize / 2.0);
    painter.setFont(badge_font(font()));
    painter.setPen(QColor(theme::TEXT));
    painter.drawText(badge, Qt::AlignCenter, text);
}

// The order of creation matters: make_page_button() appends to buttons_, so Settings must come
// last to sit at index 7. The bell stays out of that list, so apply_styles() leaves it alone. The
// closing apply_styles() call marks page 0 without emitting page_changed.
IconSidebar::IconSidebar(IconSidebarOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), http_(std::make_shared<api::HttpClient>()) {
    setObjectName(QStringLiteral("iconSidebar"));
    setFixedWidth(theme::SIDEBAR_WIDTH);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < PAGE_ICONS.size(); ++i) {
        layout->addWidget(make_page_button(PAGE_ICONS[i], static_cast<int>(i)));
    }
    layout->addStretch();
    bell_btn_ = new BellButton(this);
    connect(bell_btn_, &QPushButton::clicked, this, &IconSidebar::notification_clicked);
    layout->addWidget(bell_btn_);
    layout->addWidget(make_page_button(SETTINGS_ENTRY, static_cast<int>(PAGE_ICONS.size())));

    avatar_label_ = new QLabel(this);
    avatar_label_->setFixedSize(kButtonSize, kButtonSize);
    avatar_label_->setAlignment(Qt::AlignCenter);
    avatar_label_->setStyleSheet(QStringLiteral("background: transparent;"));
    avatar_label_->setToolTip(QStringLiteral("Not logged in"));
    avatar_label_->hide();
    layout->addWidget(avatar_label_);

    apply_styles();
    if (options_.app_signals != nullptr) {
        connect(options_.app_signals, &AppSignals::auth_state_changed, this, &IconSidebar::on_auth_changed);
    }
}

IconSidebar::~IconSidebar() { cleanup(); }

QPushButton* IconSidebar::make_page_button(const PageIcon& entry, int index) {
    auto* button = new QPushButton(this);
    button->setToolTip(QString::fromUtf8(entry.tooltip));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    connect(button, &QPushButton::clicked, this, [this, index] { set_active(index); });
    buttons_.append(button);
    return button;
}

QString IconSidebar::button_style(bool active) {
    const QString box = QStringLiteral(
                            "min-width: %1px; max-width: %1px; min-height: %2px; max-height: %2px;"
                            " font-size: 18px; padding: 0; border-radius: 0; border: none;")
                            .arg(theme::SIDEBAR_WIDTH)
                            .arg(kButtonSize);
    if (active) {
        return QStringLiteral("QPushButton { %1 background-color: %2; border-left: %3px solid %4; }")
            .arg(box, theme::PRIMARY)
            .arg(theme::SIDEBAR_INDICATOR_WIDTH)
            .arg(theme::ACCENT);
    }
    return QStringLiteral(
               "QPushButton { %1 background-color: transparent; }"
               "QPushButton:hover { background-color: %2; }")
        .arg(box, theme::HOVER);
}

// Redoes every button, so the result does not depend on which index was marked before. An index
// without a button, such as -1, leaves all of them in the normal look.
void IconSidebar::apply_styles() {
    for (int i = 0; i < buttons_.size(); ++i) {
        const bool active = i == active_index_;
        const char* shape = i < static_cast<int>(PAGE_ICONS.size()) ? PAGE_ICONS[static_cast<size_t>(i)].icon
                                                                    : SETTINGS_ENTRY.icon;
        buttons_[i]->setStyleSheet(button_style(active));
        buttons_[i]->setIcon(icons::svg_icon(shape, active ? theme::ACCENT : theme::TEXT_MUTED, ICON_SIZE));
    }
}

void IconSidebar::set_active(int index) {
    if (index == active_index_) return;
    // Marked before the signal goes out: a listener reading active_index() sees the new page, and
    // one that calls set_active() with the same index returns at once.
    set_active_no_emit(index);
    emit page_changed(index);
}

void IconSidebar::set_active_no_emit(int index) {
    active_index_ = index;
    apply_styles();
}

void IconSidebar::set_unread_count(int count) { bell_btn_->set_unread_count(count); }

// A missing or zero user id counts as signed out even when authenticated is set.
void IconSidebar::on_auth_changed(const AuthState& state) {
    if (!state.authenticated || !state.user_id || *state.user_id == 0) {
        // Stopping first also outdates a picture already on its way, which would otherwise be set
        // on the label after the sign-out.
        stop_download();
        avatar_label_->hide();
        avatar_label_->setToolTip(QStringLiteral("Not logged in"));
        return;
    }
    // The placeholder goes in before the download starts and simply stays when no picture can be
    // fetched.
    const QPixmap person = icons::svg_pixmap(icons::USER, theme::TEXT_MUTED, AVATAR_SIZE);
    avatar_label_->setPixmap(round_pixmap(person, AVATAR_SIZE));
    const std::string name = state.username.value_or("");
    avatar_label_->setToolTip(
        plain_tooltip(name.empty() ? QStringLiteral("User") : QString::fromStdString(name)));
    avatar_label_->show();
    load_avatar(std::to_string(*state.user_id), state.avatar_url);
}

// stop_download() has to run first, since it raises the generation the new worker then captures.
// Starting from 0, the first download carries 1; a second raises the number to 2, and a result
// still marked 1 is refused by apply_picture().
void IconSidebar::load_avatar(const std::string& user_id, const std::optional<std::string>& avatar_hash) {
    stop_download();
    if (cleaned_up_) return;
    auto addresses =
        avatar_addresses(site_base_url(options_.config), options_.chat_image_host, user_id, avatar_hash);
    auto download = std::make_shared<AvatarDownload>();
    download_ = download;
    const std::uint64_t generation = generation_;
    QPointer<IconSidebar> self(this);
    // The worker shares ownership of the client and the download state, so both outlive the
    // sidebar if the thread does. The guarded pointer is only carried along here and tested on the
    // GUI thread.
    avatar_loader_ = start_thread(
        "avatar-loader",
        [http = http_, addresses = std::move(addresses), timeout = options_.picture_timeout, download, self,
         generation] {
            QImage image = fetch_avatar(*http, addresses, timeout, *download);
            if (image.isNull() || download->stop.load()) return;
            vardant::post_to_gui([self, generation, image = std::move(image)] {
                if (self) self->apply_picture(generation, image);
            });
        },
        true);
}

// Asks the running download to stop (aborting its transfer) and waits a
// little; one that does not end in time finishes alone and its result is
// dropped by its generation number.
void IconSidebar::stop_download() {
    ++generation_;
    if (download_) download_->stop.store(true);
    download_.reset();
    if (avatar_loader_.valid()) avatar_loader_.join_for(options_.avatar_wait);
    avatar_loader_ = ThreadHandle();
}

// The number is checked here because a result may already be queued when the download is stopped,
// too late for the stop flag. The QPixmap is also made here, since pixmaps belong to the GUI
// thread.
void IconSidebar::apply_picture(std::uint64_t generation, const QImage& image) {
    if (generation != generation_ || image.isNull()) return;
    avatar_label_->setPixmap(round_pixmap(QPixmap::fromImage(image), AVATAR_SIZE));
}

void IconSidebar::cleanup() {
    if (cleaned_up_) return;
    // Set before anything else so load_avatar() refuses to start again; the client is closed only
    // after the worker has had its time to stop.
    cleaned_up_ = true;
    stop_download();
    http_->close();
}

void IconSidebar::paintEvent(QPaintEvent*) {
    // A plain QWidget draws no style-sheet background of its own.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace vardant::ui
