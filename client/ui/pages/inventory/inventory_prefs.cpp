// The inventory page's view preferences: read from the settings at once and
// from the account on a worker, applied without saving them again, and saved
// 500 ms after the last change of the view or a filter.
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/ui/pages/inventory/inventory_page.h"
#include "client/ui/theme.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace vardant::ui {
namespace {

// The member of the account's preferences that holds this page's record. Loading looks it up and
// saving writes it, so a changed name would leave the records already stored on accounts unread.
constexpr char INV_PREF_KEY[] = "inventory.viewPrefs";

QString accent_style() {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; font-weight: bold; border: none;"
               " border-radius: 4px; padding: 4px 12px; }")
        .arg(QLatin1String(theme::ACCENT), QLatin1String(theme::MAIN_DARK));
}

QString plain_style() {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 4px 12px; }"
               "QPushButton:hover { background-color: %4; color: %5; }")
        .arg(QLatin1String(theme::SECONDARY), QLatin1String(theme::TEXT_MUTED), QLatin1String(theme::BORDER),
             QLatin1String(theme::HOVER), QLatin1String(theme::TEXT));
}

}  // namespace

// Takes the settings' copy into the two fields at once and touches no widget; the account's copy
// follows through on_account_prefs when the user is signed in.
void InventoryPage::load_prefs() {
    const InventoryPrefs prefs =
        InventoryPrefs::from_json(args_.config ? args_.config->inventory_prefs() : Json::object());
    view_mode_ = prefs.view_mode;
    saved_planet_ = prefs.planet;
    if (!signed_in() || !args_.vardant_client) return;
    // The account's copy arrives later; the window never waits for it.
    QPointer<InventoryPage> page(this);
    // The worker only carries the QPointer along; it is tested on the GUI thread, where the page
    // is used, so a page closed meanwhile is skipped.
    keep_worker(start_thread(
        "inv-pref-load",
        [client = args_.vardant_client, page] {
            std::optional<Json> preferences;
            try {
                preferences = client->get_preferences();
            } catch (...) {
                // A failed request leaves the settings' copy in force.
                return;
            }
            if (!preferences) return;
            vardant::post_to_gui([page, preferences = std::move(*preferences)] {
                if (page) page->on_account_prefs(preferences);
            });
        },
        true));
}

void InventoryPage::on_account_prefs(const Json& preferences) {
    // A view or filter changed while the request was under way wins over the late reply.
    if (prefs_touched_ || !preferences.is_object()) return;
    const auto found = preferences.find(INV_PREF_KEY);
    if (found == preferences.end() || !found->is_object()) return;
    const InventoryPrefs prefs = InventoryPrefs::from_json(*found);
    // The local copy is written here because apply_prefs holds back the save that its changes
    // would otherwise schedule.
    store_prefs(prefs.to_json());
    apply_prefs(prefs);
}

void InventoryPage::apply_saved_filters() {
    apply_prefs(InventoryPrefs::from_json(args_.config ? args_.config->inventory_prefs() : Json::object()));
}

void InventoryPage::apply_prefs(const InventoryPrefs& prefs) {
    // set_view ends in schedule_pref_save. Without this flag, applying preferences would count as
    // a user's change and start the save timer.
    suppress_pref_save_ = true;
    saved_planet_ = prefs.planet;
    set_view(prefs.view_mode);
    // A category the box does not offer falls back to the first entry, and the markup filter below
    // does the same.
    if (!select_value(category_box_, QString::fromStdString(prefs.category)))
        category_box_->setCurrentIndex(0);
    if (!select_value(markup_box_, QString::fromStdString(prefs.markup_filter)))
        markup_box_->setCurrentIndex(0);
    // There is no fallback here: when the box lacks the planet, saved_planet_ still holds its
    // name.
    if (saved_planet_ != "all") select_value(planet_box_, QString::fromStdString(saved_planet_));
    suppress_pref_save_ = false;
}

void InventoryPage::set_view(int mode) {
    // Any mode other than VIEW_TREE becomes the list, so the value is fit to serve as the stack's
    // index below; the stacked pages must follow the order of the VIEW_ values.
    view_mode_ = mode == VIEW_TREE ? VIEW_TREE : VIEW_LIST;
    stack_->setCurrentIndex(view_mode_);
    style_toggles();
    refill_view();
    schedule_pref_save();
}

void InventoryPage::style_toggles() {
    list_button_->setStyleSheet(view_mode_ == VIEW_LIST ? accent_style() : plain_style());
    tree_button_->setStyleSheet(view_mode_ == VIEW_TREE ? accent_style() : plain_style());
}

void InventoryPage::schedule_pref_save() {
    // Returns before prefs_touched_ is set, so applied preferences do not shut out the account's
    // copy.
    if (suppress_pref_save_) return;
    prefs_touched_ = true;
    // Starting a running QTimer begins its interval anew, so a burst of changes ends in one save.
    pref_timer_->start();
}

void InventoryPage::store_prefs(const Json& record) {
    if (!args_.config) return;
    args_.config->set_inventory_prefs(record);
    if (args_.config_path.empty()) return;
    if (args_.config_ops != nullptr) {
        save_config(*args_.config, args_.config_path, *args_.config_ops);
    } else {
        save_config(*args_.config, args_.config_path);
    }
}

// Saves what the filters show now, first to the settings and then, when signed in, to the account.
// The worker gets its own copies of the client handle and the record and never touches the page.
void InventoryPage::persist_prefs() {
    const InventoryFilter filter = current_filter();
    const Json record =
        InventoryPrefs{view_mode_, filter.planet, filter.category, filter.markup_filter}.to_json();
    store_prefs(record);
    if (!signed_in() || !args_.vardant_client) return;
    keep_worker(start_thread(
        "inv-pref-save",
        [client = args_.vardant_client, record] {
            try {
                client->save_preference(INV_PREF_KEY, record);
            } catch (...) {
                // An account that keeps the old preferences is no reason to bother the user.
            }
        },
        true));
}

}  // namespace vardant::ui
