/*
 * Builds an inventory page on the fake service and lets tests wait for it, switch the user, read
 * its views and answer its dialogs. The page asks a callback for the sign-in state; that callback
 * reads the harness's `authenticated` and `scopes` at each call, so changing those fields changes
 * the user. Waiting runs the Qt event loop, so timers and queued replies are handled meanwhile.
 */
#include "tests/ui/pages/inventory/page_harness.h"

#include "client/core/clock.h"
#include "client/core/iso_time.h"
#include "client/core/logger.h"
#include "client/core/thread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace vardant::test {

// A timeout gives false and does not fail the test by itself, so callers check the result.
bool wait_for(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, static_cast<int>(kWait.count()));
}

// Returns a value so that it can initialise the `logging` member, which is declared before `log`
// and therefore runs before the capture is built. A later harness in the same process finds
// logging initialised and skips it.
bool PageHarness::init_logging() {
    if (!log::is_initialised()) log::init(true);
    return true;
}

PageHarness::PageHarness() {
    clock.set_utc(std::chrono::system_clock::time_point(parse_iso_time("2024-03-10T00:00:00Z")->to_utc()));
    config_path = home.path() / "config.json";
}

PageHarness::~PageHarness() {
    // The page holds pointers to other members, so it is cleaned up and destroyed while they still
    // exist.
    if (page) page->cleanup();
    page.reset();
}

ui::InventoryPage& PageHarness::make_page(bool show, ui::InventoryTiming timing) {
    page = std::make_unique<ui::InventoryPage>(ui::InventoryPageArgs{app_signals,
                                                                     [this] {
                                                                         AuthState state;
                                                                         state.authenticated = authenticated;
                                                                         if (authenticated)
                                                                             state.scopes = scopes;
                                                                         return state;
                                                                     },
                                                                     service.client, db, &service.config,
                                                                     config_path, dialogs, clock, timing,
                                                                     &config_ops, url_opener, rows_valued});
    page->resize(1052, 645);
    if (show) page->show();
    return *page;
}

ui::InventoryPage& PageHarness::loaded_page() {
    ui::InventoryPage& shown = make_page();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a timeout
    // the failure is recorded and the page is returned all the same.
    EXPECT_TRUE(wait_loaded());
    return shown;
}

bool PageHarness::wait_loaded() {
    return wait_for([this] { return page->loaded() && page->status_label()->isHidden(); });
}

void PageHarness::sign_in() {
    authenticated = true;
    // The token is set before the signal, so a request the signal triggers already finds it.
    service.tokens.set_token(kTestToken);
    AuthState state;
    state.authenticated = true;
    state.scopes = scopes;
    emit app_signals.auth_state_changed(state);
}

void PageHarness::sign_out() {
    authenticated = false;
    emit app_signals.auth_state_changed(AuthState{});
}

std::size_t PageHarness::requests(const std::string& method, const std::string& path) const {
    return service.fake.requests_to(method, path).size();
}

bool thread_running(const std::string& name) {
    for (const auto& thread : active_threads()) {
        if (thread.name == name) return true;
    }
    return false;
}

bool threads_ended(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (thread_running(name)) return false;
    }
    return true;
}

std::vector<QModelIndex> all_rows(const QAbstractItemModel& model) {
    std::vector<QModelIndex> rows;
    // A std::function, so that the lambda can call itself. A row is stored before its children,
    // which gives the depth-first order.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int i = 0; i < model.rowCount(parent); ++i) {
            const QModelIndex row = model.index(i, 0, parent);
            rows.push_back(row);
            walk(row);
        }
    };
    walk({});
    return rows;
}

QStringList column_texts(const QTreeView* view, int column) {
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    for (int i = 0; i < model->rowCount(); ++i) texts.append(model->index(i, column).data().toString());
    return texts;
}

QModelIndex row_named(const QTreeView* view, const QString& name) {
    const QAbstractItemModel* model = view->model();
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex row = model->index(i, 0);
        if (row.data().toString() == name) return row;
    }
    return {};
}

QString cell_text(const QModelIndex& row, int column) {
    return row.siblingAtColumn(column).data().toString();
}

QColor cell_colour(const QModelIndex& row, int column) {
    // A cell without a foreground brush gives a default QBrush, whose colour is black.
    return row.siblingAtColumn(column).data(Qt::ForegroundRole).value<QBrush>().color();
}

std::vector<std::size_t> shown_records(const QTreeView* view) {
    std::vector<std::size_t> records;
    const QAbstractItemModel* model = view->model();
    for (int i = 0; i < model->rowCount(); ++i)
        records.push_back(static_cast<std::size_t>(ui::record_index(model->index(i, 0))));
    return records;
}

void answer_next_modal(std::function<void(QWidget*)> answer) {
    // The zero interval checks on each pass of the event loop, including the nested loop of a
    // modal dialog, so this must be called before the dialog opens.
    auto* timer = new QTimer(qApp);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        // Stopped before answering, since an answer that runs the event loop would fire the timer
        // again.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

}  // namespace vardant::test
