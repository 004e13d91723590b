/*
 * Takes pictures of the inventory page and the dialogs around it. Most shots first bring the
 * shared main window to the loaded inventory page and take their records from it; the history and
 * conflict shots need only the window and its services. Dialogs live on the stack of their shot
 * and are gone when it returns, while the page stays for the next one. A step that does not finish
 * within its wait yields a null image.
 */
#include "tools/screenshots/inventory_shots.h"

#include "client/core/app_services.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/inventory/import_row.h"
#include "client/ui/dialogs/inventory/inventory_conflict_dialog.h"
#include "client/ui/dialogs/inventory/inventory_history_dialog.h"
#include "client/ui/dialogs/inventory/inventory_import_dialog.h"
#include "client/ui/pages/inventory/inventory_page.h"
#include "client/ui/pages/inventory/inventory_views.h"
#include "client/ui/pages/inventory/item_detail_dialog.h"
#include "client/ui/pages/inventory/markup_editor.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include "tests/support/ui/event_waits.h"

namespace vardant::tools {
namespace {

// The loaded inventory page, or null when it did not load.
ui::InventoryPage* inventory_page(ShotContext& context) {
    // The page is the window's own, so callers must not delete it. Its records arrive while events
    // run, hence the wait of up to ten seconds before anyone reads them.
    context.window.sidebar_->set_active(ui::PAGE_INVENTORY);
    auto* page = dynamic_cast<ui::InventoryPage*>(context.window.ensure_page(ui::PAGE_INVENTORY));
    if (page == nullptr) return nullptr;
    if (!test::run_events_until([page] { return page->loaded(); }, 10000)) return nullptr;
    return page;
}

// The record of that name; on other fixtures the first record, else an empty one.
Json record_named(const ui::InventoryPage& page, const std::string& name) {
    // Returns a copy, so the record stays valid if the page reloads its items. The fallbacks let a
    // shot still be taken on fixtures without that name.
    for (const Json& record : page.enriched_items()) {
        if (record.value("item_name", std::string()) == name) return record;
    }
    return page.enriched_items().empty() ? Json::object() : page.enriched_items().front();
}

}  // namespace

QImage inventory_tree_shot(ShotContext& context) {
    ui::InventoryPage* page = inventory_page(context);
    if (page == nullptr) return QImage();
    page->set_view(ui::VIEW_TREE);
    context.wait_until_quiet();
    QImage image = context.window.grab().toImage();
    // The page is shared with later shots, so it goes back to the list view after the grab.
    page->set_view(ui::VIEW_LIST);
    return image;
}

QImage inventory_item_dialog_shot(ShotContext& context) {
    ui::InventoryPage* page = inventory_page(context);
    if (page == nullptr) return QImage();
    // The dialog has the page as its parent but lives on the stack; it is destroyed first, which
    // also takes it off the page's list of children.
    ui::ItemDetailDialog dialog(record_named(*page, "Sample Pistol (L)"), page);
    return shown_window_image(dialog);
}

QImage inventory_markup_editor_shot(ShotContext& context) {
    ui::InventoryPage* page = inventory_page(context);
    if (page == nullptr) return QImage();
    const Json rifle = record_named(*page, "Sample Rifle");
    // The defaults matter when the record is empty or lacks a field: the editor then opens for
    // "Sample Rifle" as an absolute markup.
    ui::MarkupEditor editor(QString::fromStdString(rifle.value("item_name", std::string("Sample Rifle"))),
                            rifle.value("_is_absolute", true), std::nullopt, page);
    editor.input()->setText(QStringLiteral("+1.5"));
    return shown_window_image(editor);
}

QImage inventory_history_shot(ShotContext& context) {
    AppServices& services = context.shell.services();
    ui::InventoryHistoryDialog dialog(
        ui::HistoryDialogArgs{services.vardant_client(), services.clock(), &context.window});
    dialog.show();
    // The first page, or the status that there is none (other fixtures).
    const auto settled = [&] {
        // Either a full first page of PAGE_SIZE rows has arrived, or a visible status says
        // something other than "Loading...". Checking the text alone would not do, since a hidden
        // label may hold anything.
        return dialog.rows().size() >= static_cast<std::size_t>(ui::PAGE_SIZE) ||
               (dialog.status_label()->isVisible() &&
                dialog.status_label()->text() != QLatin1String("Loading..."));
    };
    if (!test::run_events_until(settled, 10000)) return QImage();
    // Opens the front row and waits for its own answer, a table of changes or a final status. With
    // no rows the picture shows the dialog's status instead.
    if (!dialog.rows().empty()) {
        ui::ImportRow* newest = dialog.rows().front();
        newest->toggle_expand();
        const bool answered = test::run_events_until(
            [&] {
                return newest->change_table()->isVisible() ||
                       newest->change_status()->text() != QLatin1String("Loading...");
            },
            10000);
        if (!answered) return QImage();
    }
    // The opened row may have set off more work, so the window has to settle again before the
    // grab.
    context.wait_until_quiet();
    QImage image = dialog.grab().toImage();
    dialog.close();
    return image;
}

QImage import_wizard_shot(ShotContext& context, ImportWizardView view) {
    ui::InventoryPage* page = inventory_page(context);
    if (page == nullptr) return QImage();
    AppServices& services = context.shell.services();
    // Only preview_offline goes without the client and the page's records; the slim items and the
    // database are passed in every view.
    const bool online = view != ImportWizardView::preview_offline;
    ui::QtDialogPort dialogs;  // no chooser opens in these shots
    ui::InventoryImportDialog wizard(ui::ImportDialogArgs{
        online ? services.vardant_client() : nullptr, online ? page->enriched_items() : std::vector<Json>{},
        page->slim_items(), &services.database(), online, dialogs, nullptr, page});
    wizard.show();
    if (!test::run_events_until_exposed(&wizard)) return QImage();
    // The text is filled in for every view, so the help view shows it too.
    wizard.text_box()->setPlainText(QString::fromStdString(
        test::read_file(std::string(VARDANT_SOURCE_DIR) + "/tests/fixtures/inventory/import/export.tsv")));
    if (view == ImportWizardView::help) wizard.help_toggle()->click();
    // Input and help stop before parsing. The two previews and the result go on, and the result
    // also needs the parsed rows before its action button is clicked below.
    if (view != ImportWizardView::input && view != ImportWizardView::help) wizard.parse_button()->click();
    if (view == ImportWizardView::result) {
        wizard.action_button()->click();
        // The import finishes while events run, so the click alone does not bring up the result
        // page.
        if (!test::run_events_until([&] { return wizard.page() == ui::InventoryImportDialog::PAGE_RESULT; },
                                    10000))
            return QImage();
    }
    QCoreApplication::processEvents();
    QImage image = wizard.grab().toImage();
    wizard.close();
    return image;
}

// Needs no inventory page: the two counts and the time are handed to the dialog as fixed values,
// so the picture does not depend on the fixtures.
QImage inventory_conflict_shot(ShotContext& context) {
    ui::InventoryConflictDialog dialog(9, QStringLiteral("2024-03-05 10:20"), 7, &context.window);
    return shown_window_image(dialog);
}

}  // namespace vardant::tools
