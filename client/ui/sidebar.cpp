/*
 * Defines the sidebar's page table and settings entry, the default chat image host, and the member
 * functions of the bell button and the sidebar. State is two stored values, the unread count and
 * the active index, and painting is left to the Qt base classes.
 */
#include "client/ui/sidebar.h"

#include "client/api/http_client.h"
#include "client/core/auth_state.h"

namespace vardant::ui {

class AvatarDownload {};

// The size is part of the type: an eighth entry does not compile until the 7 changes, here and in
// the declaration.
const std::array<PageIcon, 7> PAGE_ICONS{{{"", "Dashboard"},
                                           {"", "Wiki"},
                                           {"", "Maps"},
                                           {"", "Skills"},
                                           {"", "Loadout"},
                                           {"", "Inventory"},
                                           {"", "Exchange"}}};
const PageIcon SETTINGS_ENTRY{"", "Settings"};

std::string default_chat_image_host() { return VARDANT_DEFAULT_CHAT_IMAGE_HOST; }

BellButton::BellButton(QWidget* parent) : QPushButton(parent) {}
// Stores the number as given, without a range check.
void BellButton::set_unread_count(int count) { count_ = count; }
QString BellButton::badge_text(int) { return {}; }
void BellButton::paintEvent(QPaintEvent* event) { QPushButton::paintEvent(event); }

IconSidebar::IconSidebar(IconSidebarOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {}
IconSidebar::~IconSidebar() = default;
// Stores the index without a range check and emits no signal.
void IconSidebar::set_active(int index) { _active_index = index; }
void IconSidebar::set_active_no_emit(int index) { _active_index = index; }
void IconSidebar::set_unread_count(int) {}
void IconSidebar::cleanup() {}
QPixmap IconSidebar::_make_round_pixmap(const QPixmap&, int) { return {}; }
QString IconSidebar::_button_style(bool) { return {}; }
void IconSidebar::_on_auth_changed(const AuthState&) {}
void IconSidebar::_load_avatar(const std::string&, const std::optional<std::string>&) {}
void IconSidebar::_apply_styles() {}
void IconSidebar::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

}  // namespace vardant::ui
