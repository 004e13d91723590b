/*
 * Builds one picture of the loadout editor per call. The confirmation questions come back early as
 * bare message boxes; the other views get a fresh page on the shell's services. Such a view first
 * writes its settings to the shared config, waits for the page, its loadouts and the figures,
 * makes its change, lets that settle and then grabs. Menus, drop-downs and suggestion lists are
 * windows of their own that a grab of the page leaves out, so they are painted onto its picture at
 * their mapped position. A null image means that a step did not come about, and the run reports
 * the shot as failed.
 */
#include "tools/screenshots/loadout_shots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "client/auth/oauth_client.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_editing.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/import_dialog.h"
#include "client/ui/pages/loadout/loadout_page.h"
#include "client/ui/pages/loadout/share_dialog.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {
namespace {

// Opens the menu with popup(), which returns at once where exec() would block until a choice is
// made, so the grab can follow. The menu must be a child object of the button; without one the
// result is a null image.
QImage menu_image(QWidget& page, QToolButton& button) {
    auto* menu = button.findChild<QMenu*>();
    if (menu == nullptr) return {};
    menu->popup(button.mapToGlobal(button.rect().bottomLeft()));
    test::run_events_for(50);
    QImage image = page.grab().toImage();
    QPainter painter(&image);
    painter.drawImage(page.mapFromGlobal(menu->pos()), menu->grab().toImage());
    menu->hide();
    return image;
}

// The box is shown and never executed, so no answer is needed and the call returns after a short
// turn of the event loop that lets it lay itself out.
QImage question(QMessageBox::Icon icon, const QString& title, const QString& text,
                const std::vector<ui::DialogButton>& buttons) {
    const auto box = ui::make_message_box(nullptr, icon, title, text, buttons);
    box->show();
    test::run_events_for(20);
    QImage image = box->grab().toImage();
    box->hide();
    return image;
}

}  // namespace

// A variable that is set but empty counts as unset. The path is not checked here: a missing helper
// is noticed by the caller.
std::filesystem::path shot_js_host() {
    if (const char* chosen = std::getenv("VARDANT_JS_HOST"); chosen != nullptr && *chosen != '\0')
        return chosen;
    return std::filesystem::path(VARDANT_PACKAGE_DIR) / "vardant-js-host";
}

QImage loadout_shot(ShotContext& context, LoadoutView view) {
    using ui::DialogButton;
    // These questions need neither services nor a page, so they return before the config is
    // touched.
    switch (view) {
        case LoadoutView::question_unsaved:
            return question(QMessageBox::Question, QStringLiteral("Unsaved Changes"),
                            QStringLiteral("\"Carbine Hunt\" has unsaved changes.\n\nSave before switching?"),
                            {DialogButton::of(QMessageBox::Save), DialogButton::of(QMessageBox::Discard),
                             DialogButton::of(QMessageBox::Cancel)});
        case LoadoutView::question_conflict:
            return question(
                QMessageBox::Question, QStringLiteral("Loadout Conflict"),
                QStringLiteral("\"Carbine Hunt\" has been modified on the server.\n\nKeep your local "
                               "changes or use the server version?"),
                {DialogButton::of(QStringLiteral("Keep Local"), QMessageBox::AcceptRole),
                 DialogButton::of(QStringLiteral("Use Server"), QMessageBox::DestructiveRole)});
        case LoadoutView::question_delete:
            return question(
                QMessageBox::Warning, QStringLiteral("Delete Loadout"),
                QStringLiteral("Are you sure you want to delete \"Carbine Hunt\"?\n\nThis cannot be undone."),
                {DialogButton::of(QMessageBox::Yes), DialogButton::of(QMessageBox::No)});
        default:
            break;
    }

    AppServices& services = context.shell.services();
    AppConfig& config = context.shell.config();
    // Without scripts: a folder that holds none, so the panel shows what the
    // calculator gives then.
    const std::filesystem::path no_scripts = context.shell.config_path().parent_path() / "loadout-no-scripts";
    std::filesystem::create_directories(no_scripts);
    // The config belongs to the shell and outlives this call, so the path is set for every view.
    // Otherwise the empty folder of the no_scripts shot would stay in force for the shots after
    // it.
    config.set_js_utils_path(view == LoadoutView::no_scripts ? no_scripts.string()
                                                             : std::string(CONTRACT_SCRIPTS));
    // Cleared for the same reason: an id left by an earlier shot would still be in the shared
    // config.
    config.set_active_loadout_id(std::nullopt);
    static bool noted = false;
    const std::filesystem::path host = shot_js_host();
    // A missing helper does not stop the shot. The static flag keeps the note to one per process,
    // however many loadout shots follow.
    if (!std::filesystem::exists(host) && !noted) {
        noted = true;
        std::cerr << "note: no usable vardant-js-host at " << host.string()
                  << "; the loadout shots show the panel without scripts\n";
    }
    ui::LoadoutPageSeams seams;
    // Each view has a cache folder named by its enum value, for example loadout-shots/5 for
    // accessories, so nothing one view's page stores there turns up in another's picture.
    // Reordering the enum only renames the folders.
    seams.cache_dir =
        context.shell.config_path().parent_path() / "loadout-shots" / std::to_string(static_cast<int>(view));
    // The helper's path is captured by copy because the factory is moved into the page and may be
    // called at a later time; it must not lean on this function's locals.
    seams.evaluator_factory =
        [host](std::optional<std::filesystem::path> path) -> std::unique_ptr<loadout::LoadoutEvaluator> {
        loadout::ScriptEngineOptions options;
        options.host_program = host;
        return loadout::make_loadout_calculator(std::move(path), options);
    };
    // Declared before the page, so it is destroyed after the page that is handed it.
    test::ScriptedDialogPort dialogs;
    std::shared_ptr<api::AccessTokenSource> auth;
    if (services.has_oauth_client()) auth = services.oauth_client();
    auto page = std::make_unique<ui::LoadoutPage>(
        ui::LoadoutPageArgs{context.shell.app_signals(), context.shell.config_path(), config,
                            services.has_vardant_client() ? services.vardant_client() : nullptr,
                            services.has_data_client() ? services.data_client() : nullptr, nullptr, auth,
                            dialogs},
        std::move(seams));
    page->resize(1100, 700);
    page->show();
    // Nothing below makes sense on an unfilled page, so this wait gives up with a null image,
    // while the later waits for loadouts and figures go on with what is there.
    if (!test::run_events_until([&] { return page->is_populated(); }, 10000)) return {};
    // The account's loadouts (signed in) or a new one.
    if (auth && auth->is_authenticated())
        (void)test::run_events_until([&] { return page->loadout_list()->count() >= 2; }, 5000);
    // When signed in, the wait above ends at two loadouts or after five seconds. One loadout is
    // enough to go on; only an empty list gets a new one, so that there is a record to show.
    if (page->loadout_list()->count() == 0) page->on_new();
    // The figures of the shown record, from the evaluation thread.
    (void)test::run_events_until([&] { return !page->is_calculating(); }, SHOT_WAIT_MS);
    context.wait_until_quiet();

    // The views that change the loadout show the stats of the change.
    QSignalSpy recalculated(page.get(), &ui::LoadoutPage::recalculated);
    const auto wait_stats = [&] {
        // is_calculating() can still be false before the change's evaluation has begun, so a
        // recalculated signal is required as well. The spy was made after the first wait for
        // figures and counts from there. Other views skip this, since a signal that need not come
        // would use up SHOT_WAIT_MS.
        if (view == LoadoutView::weapon_melee || view == LoadoutView::accessories)
            (void)test::run_events_until([&] { return !recalculated.isEmpty() && !page->is_calculating(); },
                                         SHOT_WAIT_MS);
        // The rows the change rebuilt load their lists and are laid out before the grab.
        context.wait_until_quiet();
        QCoreApplication::processEvents();
    };
    switch (view) {
        case LoadoutView::weapon_melee:
            page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
            break;
        case LoadoutView::armor:
            page->tabs()->setCurrentIndex(1);
            break;
        case LoadoutView::healing:
            page->tabs()->setCurrentIndex(2);
            break;
        case LoadoutView::accessories: {
            // Both rings, two more pieces, the pet with its first ability chosen.
            Json record = page->build_loadout_from_ui();
            // Replaces the whole clothing list of the record just read from the page; apart from
            // the pet below, the other parts go back as they were.
            record["Gear"]["Clothing"] =
                Json::array({Json{{"Name", "Ember Band"}, {"Slot", "Left Finger"}, {"Side", "Left"}},
                             Json{{"Name", "Frost Loop"}, {"Slot", "Right Finger"}, {"Side", "Right"}},
                             Json{{"Name", "Hollow Gloves"}, {"Slot", "Hands"}},
                             Json{{"Name", "Festival Sash"}, {"Slot", ""}}});
            record["Gear"]["Pet"] = Json{{"Name", "Vex Hound"}, {"Effect", "Increased Critical Chance::5"}};
            page->apply_loadout_to_ui(record);
            page->tabs()->setCurrentIndex(3);
            break;
        }
        case LoadoutView::settings:
            page->tabs()->setCurrentIndex(4);
            break;
        case LoadoutView::sets:
            // A second weapon set, with the list of sets open.
            page->tabs()->setCurrentIndex(0);
            page->add_set(QStringLiteral("Weapon"));
            break;
        // The views not named here are taken with the page as it loaded, or open their menu,
        // dialog or list further down.
        default:
            break;
    }
    wait_stats();
    if (view == LoadoutView::menu_more) return menu_image(*page, *page->more_button());
    if (view == LoadoutView::dialog_import) {
        // The pointer takes ownership in this inner scope, so the dialog is gone before the page
        // is destroyed.
        std::unique_ptr<ui::LoadoutImportDialog> dialog(page->make_import_dialog());
        dialog->code_field()->setText(QStringLiteral("ABC123"));
        dialog->show();
        test::run_events_for(20);
        return dialog->grab().toImage();
    }
    if (view == LoadoutView::dialog_share) {
        // The account's public loadout, ticked with its link (the loadout
        // fixtures' second record); other fixtures get the dialog as it would show one.
        std::unique_ptr<ui::LoadoutShareDialog> dialog;
        if (page->loadout_list()->count() >= 2) {
            page->loadout_list()->setCurrentIndex(1);
            dialog.reset(page->make_share_dialog());
        }
        // Still empty when the list has fewer than two loadouts or the page gave no dialog.
        if (!dialog) {
            dialog = std::make_unique<ui::LoadoutShareDialog>(true);
            dialog->show_link(QString::fromStdString(loadout::share_link(site_base_url(config), "ABC123")));
        }
        dialog->show();
        test::run_events_for(20);
        return dialog->grab().toImage();
    }
    if (view == LoadoutView::sets) {
        QComboBox* sets = page->set_list(QStringLiteral("Weapon"));
        // The set added above makes the second entry. With fewer, the shot fails instead of
        // showing a list that lacks it.
        if (sets == nullptr || sets->count() < 2) return {};
        sets->showPopup();
        // The view is only the list inside the drop-down; its window is the top-level popup, which
        // has the screen position and the frame to be painted.
        QWidget* popup = sets->view()->window();
        if (!test::run_events_until_exposed(popup)) return {};
        QImage image = page->grab().toImage();
        QPainter painter(&image);
        painter.drawImage(page->mapFromGlobal(popup->pos()), popup->grab().toImage());
        painter.end();
        sets->hidePopup();
        return image;
    }
    if (view == LoadoutView::suggestions) {
        auto* field = page->field(QStringLiteral("Weapon"));
        field->activateWindow();
        field->setFocus();
        field->clear_selection();
        QTest::keyClicks(field, QStringLiteral("a"));
        QListWidget* list = field->suggestion_list();
        // No wait stands between the key and this check, so the list has to open while the key is
        // being handled; if it stays hidden, the shot fails.
        if (!list->isVisible()) return {};
        test::run_events_for(50);
        QImage image = page->grab().toImage();
        QPainter painter(&image);
        painter.drawImage(page->mapFromGlobal(list->pos()), list->grab().toImage());
        return image;
    }
    return page->grab().toImage();
}

}  // namespace vardant::tools
