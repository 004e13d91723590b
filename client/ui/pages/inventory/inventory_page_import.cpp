// The Import button's flow and the check for imports saved while offline.
// Service calls run on daemon workers; their replies come back to the GUI
// thread and reach the page only while it exists.
#include "client/ui/dialogs/inventory/inventory_log.h"
#include "client/ui/pages/inventory/inventory_page.h"

#include "client/api/vardant_client.h"
#include "client/core/database/database.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/inventory/inventory_conflict_dialog.h"
#include "client/ui/dialogs/inventory/inventory_import_dialog.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vardant::ui {
namespace {

// Runs `work` on a daemon thread and `reply(result)` on the GUI thread while
// `page` lives.
template <typename Work, typename Reply>
ThreadHandle run_for_page(const char* name, QPointer<InventoryPage> page, Work work, Reply reply) {
    return start_thread(
        name,
        [page, work = std::move(work), reply = std::move(reply)]() mutable {
            auto result = work();
            vardant::post_to_gui([page, reply = std::move(reply), result = std::move(result)]() mutable {
                if (page) reply(*page, std::move(result));
            });
        },
        true);
}

// "2024-03-05T10:20:00.250000" is shown as "2024-03-05 10:20".
QString pending_date(const Json& pending) {
    std::string date = text_member(pending, "imported_at").substr(0, 16);
    std::replace(date.begin(), date.end(), 'T', ' ');
    return QString::fromStdString(date);
}

int64_t pending_id(const Json& pending) { return pending.value("id", int64_t{0}); }

struct SyncReply {
    std::optional<Json> answer;
    std::optional<std::string> failure;
};

}  // namespace

bool InventoryPage::can_write_inventory() const {
    if (!args_.auth_state) return false;
    const AuthState state = args_.auth_state();
    return state.authenticated &&
           std::find(state.scopes.begin(), state.scopes.end(), "inventory:write") != state.scopes.end();
}

void InventoryPage::on_import_clicked() {
    const bool online = can_write_inventory() && args_.vardant_client != nullptr;
    if (signed_in() && !can_write_inventory()) {
        args_.dialogs.information(this, QStringLiteral("Permission Required"),
                                  QStringLiteral("Online import requires the 'inventory:write' permission.\n"
                                                 "You can still save imports locally for later sync,\n"
                                                 "or log out and back in to grant this permission."));
    }
    if (!inventory_.slims.empty() || !args_.vardant_client) {
        open_import_wizard(online);
        return;
    }
    // The catalogue may take long to arrive: the window stays live meanwhile.
    import_->setEnabled(false);
    setCursor(Qt::WaitCursor);
    keep_worker(run_for_page(
        "inv-catalogue", QPointer<InventoryPage>(this),
        [client = args_.vardant_client]() -> Json {
            try {
                return client->get_exchange_items();
            } catch (const std::exception& error) {
                inventory_log().error("Failed to load the catalogue for the import: {}", error.what());
                return Json::array();
            }
        },
        [online](InventoryPage& page, Json slims) {
            page.import_->setEnabled(true);
            page.unsetCursor();
            if (page.inventory_.slims.empty()) page.inventory_.slims = slim_lookup(slims);
            page.open_import_wizard(online);
        }));
}

namespace {

// A modal dialog of the page, run on the heap: the page may go while the
// dialog's loop runs (the window closing), and the dialog with it. The
// dialog's result, or nothing when the page or the dialog went.
template <typename Dialog, typename Read>
auto run_modal(QPointer<InventoryPage> page, Dialog* made, Read read)
    -> std::optional<decltype(read(*made))> {
    QPointer<Dialog> dialog(made);
    dialog->exec();
    if (!page || !dialog) return std::nullopt;
    auto result = read(*dialog);
    delete dialog.data();
    return result;
}

}  // namespace

void InventoryPage::open_import_wizard(bool online) {
    const auto accepted = run_modal(
        QPointer<InventoryPage>(this),
        new InventoryImportDialog(ImportDialogArgs{
            online ? args_.vardant_client : nullptr, online ? inventory_.enriched : std::vector<Json>{},
            inventory_.slims, args_.db, online, args_.dialogs, args_.url_opener, this}),
        [](const InventoryImportDialog& dialog) { return dialog.result() == QDialog::Accepted; });
    if (accepted.value_or(false) && online) {
        loaded_ = false;
        load();
    }
}

void InventoryPage::check_pending_imports() {
    if (pending_check_running_) return;  // the running one's dialog is still open
    if (!args_.db || !args_.vardant_client || !can_write_inventory()) return;
    std::vector<Json> pending;
    try {
        pending = args_.db->get_pending_inventory_imports();
    } catch (const std::exception& error) {
        inventory_log().error("Failed to read pending offline imports: {}", error.what());
        return;
    }
    if (pending.empty()) return;
    pending_check_running_ = true;
    keep_worker(run_for_page(
        "inv-pending-check", QPointer<InventoryPage>(this),
        [client = args_.vardant_client]() -> std::optional<Json> {
            try {
                return client->get_inventory();
            } catch (const std::exception& error) {
                inventory_log().error("Failed to fetch the inventory for a pending import: {}", error.what());
                return std::nullopt;
            }
        },
        [pending = std::move(pending)](InventoryPage& page, std::optional<Json> server) {
            page.on_pending_fetched(pending, server);
        }));
}

void InventoryPage::on_pending_fetched(const std::vector<Json>& pending, const std::optional<Json>& server) {
    const Json& newest = pending.front();
    std::vector<int64_t> older;
    for (std::size_t i = 1; i < pending.size(); ++i) older.push_back(pending_id(pending[i]));
    if (server && server->is_array() && server->empty()) {
        sync_pending_import(newest, std::move(older));
        return;
    }
    std::optional<int64_t> online_count;
    if (server) online_count = static_cast<int64_t>(server->is_array() ? server->size() : 0);
    const uint64_t asked_generation = generation_;
    const auto choice = run_modal(QPointer<InventoryPage>(this),
                                  new InventoryConflictDialog(newest.value("raw_count", int64_t{0}),
                                                              pending_date(newest), online_count, this),
                                  [](const InventoryConflictDialog& dialog) {
                                      return dialog.result() == QDialog::Accepted ? dialog.result_code() : 0;
                                  });
    if (!choice) return;  // the page went while the dialog was open
    if (generation_ != asked_generation || !can_write_inventory()) {
        // The user signed out while the question was open: the answer was about
        // an account's inventory that is no longer the one signed in, and the
        // saved imports stay until a check under the next sign-in.
        end_pending_check();
        inventory_log().info(
            "Sign-in changed while the conflict dialog was open; pending offline imports kept.");
        check_pending_imports();
        return;
    }
    if (*choice == USE_OFFLINE) {
        sync_pending_import(newest, std::move(older));
        return;
    }
    if (*choice == USE_ONLINE && args_.db) {
        // Only the imports the question was about: one saved since it was
        // read stays for the next check.
        try {
            args_.db->mark_pending_inventory_synced(pending_id(newest));
            for (const int64_t id : older) args_.db->mark_pending_inventory_synced(id);
            inventory_log().info("Discarded pending offline imports, keeping server inventory.");
        } catch (const std::exception& error) {
            inventory_log().error("Failed to discard pending offline imports: {}", error.what());
        }
    }
    end_pending_check();
}

void InventoryPage::sync_pending_import(const Json& pending, std::vector<int64_t> superseded) {
    pending_check_running_ = true;
    Json items = pending.value("items", Json::array());
    for (const Json& item : pending.value("unresolved", Json::array())) items.push_back(item);
    const int64_t id = pending_id(pending);
    keep_worker(run_for_page(
        "inv-pending-sync", QPointer<InventoryPage>(this),
        [client = args_.vardant_client, items = std::move(items)]() -> SyncReply {
            try {
                return SyncReply{client->import_inventory(items, true), std::nullopt};
            } catch (const std::exception& error) {
                return SyncReply{std::nullopt, std::string(error.what())};
            }
        },
        [id, superseded = std::move(superseded)](InventoryPage& page, SyncReply reply) {
            page.end_pending_check();
            if (reply.failure) {
                inventory_log().error("Failed to sync offline import #{}: {}", id, *reply.failure);
                return;
            }
            if (!reply.answer || reply.answer->is_null() || reply.answer->empty()) {
                inventory_log().warning("Sync of offline import #{} returned no result.", id);
                return;
            }
            try {
                page.args_.db->mark_pending_inventory_synced(id);
                // Each import replaced the whole inventory: older snapshots are stale now.
                for (const int64_t older : superseded) page.args_.db->mark_pending_inventory_synced(older);
            } catch (const std::exception& error) {
                inventory_log().error("Failed to sync offline import #{}: {}", id, error.what());
                return;
            }
            inventory_log().info("Synced offline import #{}: {}", id, write_json(*reply.answer));
            page.loaded_ = false;
            page.load();
        }));
}

void InventoryPage::end_pending_check() { pending_check_running_ = false; }

}  // namespace vardant::ui
