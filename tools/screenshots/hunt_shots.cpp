/*
 * Takes pictures of the hunt page and of its markup dialog. Each page shot builds a fresh page in
 * a window of its own, waits until it is exposed and quiet, then feeds it recorded events through
 * the bus so that it fills the way a live hunt fills it. The view then picks a tab and any extra
 * state before the grab. The database, the bus and the markup resolver belong to the shared
 * context, so what one shot leaves in them is there for the next.
 */
#include "tools/screenshots/hunt_shots.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "client/core/app_services.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/dialogs/number_dialog.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "client/ui/shell/main_window.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {
namespace {

// Replays a recording of one JSON object per line, each with an "event" and a "payload". Blank
// lines are skipped because the parser would throw on empty text. Events are processed after each
// line, so whatever one message posts is delivered before the next is published.
void publish_payloads(EventBus& bus, const std::string& name) {
    std::ifstream in(std::string(VARDANT_SOURCE_DIR) + "/tests/fixtures/hunt/payloads/" + name);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        const Json line = Json::parse(text);
        hunt::publish_recorded(bus, line.at("event").get<std::string>(), line.at("payload"));
        QCoreApplication::processEvents();
    }
}

// The stored sessions of the History tab, once per run.
void seed_history(Database& db) {
    static bool seeded = false;
    // exchange returns the old value while setting the new one: the first call sees false and goes
    // on, later calls see true and leave. The flag belongs to the process, not to one database.
    if (std::exchange(seeded, true)) return;
    test::SqliteObserver(db.path()).exec(
        test::read_file(std::string(VARDANT_SOURCE_DIR) + "/tests/fixtures/hunt/payloads/history.sql"));
}

}  // namespace

// A null image means that the page could not be built as a HuntPage or was not exposed in time.
// The host pointer owns the page throughout; the cast only borrows it.
QImage hunt_page_shot(ShotContext& context, HuntView view) {
    // A window of its own from the start: a filled page moved is restyled whole.
    std::unique_ptr<QWidget> host(context.window.create_hunt_page(nullptr));
    auto* page = dynamic_cast<ui::HuntPage*>(host.get());
    if (!page) return QImage();
    page->resize(1100, 700);
    page->show();
    if (!test::run_events_until_exposed(page)) return QImage();
    // The resolver's one refresh of its caches.
    context.wait_until_quiet();
    // Published once the page is up and quiet, one kill first and then the two mobs, so every view
    // starts from the same filled state.
    publish_payloads(context.shell.bus(), "one_kill.jsonl");
    publish_payloads(context.shell.bus(), "two_mobs.jsonl");
    auto resolver = context.window.markup_resolver_;
    switch (view) {
        case HuntView::current:
        case HuntView::kill_details:
        case HuntView::custom_markup:
            page->tabs_->setCurrentIndex(0);
            break;
        case HuntView::session:
            page->tabs_->setCurrentIndex(1);
            break;
        case HuntView::analytics:
            page->tabs_->setCurrentIndex(2);
            break;
        case HuntView::overlay:
            page->tabs_->setCurrentIndex(3);
            break;
        case HuntView::history:
            // The rows must be stored before the refresh button is clicked, as the click is what
            // makes the page read them.
            seed_history(context.shell.services().database());
            page->tabs_->setCurrentIndex(4);
            page->refresh_btn_->click();
            page->history_tree_->expandAll();
            // The ended session selected, so Delete Session shows enabled.
            for (auto* row :
                 page->history_tree_->findItems(QStringLiteral("Session: 1a2b3c4d..."), Qt::MatchExactly))
                row->setSelected(true);
            break;
        case HuntView::settings:
            // Settings is taken as the last tab, whatever the number of tabs before it.
            page->tabs_->setCurrentIndex(page->tabs_->count() - 1);
            break;
    }
    if (view == HuntView::kill_details) page->kill_log_->setCurrentCell(0, 0);
    if (view == HuntView::custom_markup && resolver) {
        // The markup is set on the resolver directly, so both loot tables are rebuilt by hand, and
        // the summary too if a hunt has been received.
        resolver->set_custom_markup("Animal Oil Residue", 150);
        page->rebuild_hunt_loot_table();
        page->rebuild_session_loot_table();
        if (page->last_hunt_data_) page->update_hunt_summary(hunt::HuntSummary(*page->last_hunt_data_));
    }
    QCoreApplication::processEvents();
    QImage image = page->grab().toImage();
    // The resolver outlives this page, so the markup is taken back once the picture exists;
    // otherwise later shots would show 150 as well.
    if (view == HuntView::custom_markup && resolver) resolver->remove_custom_markup("Animal Oil Residue");
    return image;
}

QImage hunt_markup_dialog_shot() {
    // Without a parent the pointer is the dialog's only owner. It is shown rather than executed,
    // since exec() would block until somebody closed it.
    std::unique_ptr<QDialog> dialog(ui::make_number_dialog(
        nullptr, QStringLiteral("Set Custom Markup"),
        QStringLiteral("Markup for 'Animal Oil Residue' (%, min 100):"), 110.0, 100.0, 10000000.0, 2));
    dialog->show();
    if (!test::run_events_until_exposed(dialog.get())) return QImage();
    return dialog->grab().toImage();
}

}  // namespace vardant::tools
