#pragma once
// An inventory page on the inventory fake service: a signed-in or signed-out
// user switched by the test, the fixed clock 2024-03-10T00:00:00Z, scripted
// boxes and counted settings writes.
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/inventory/inventory_page.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_config_file_ops.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/ui/pages/inventory/inventory_service.h"

#include <QColor>
#include <QModelIndex>
#include <QTreeView>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vardant {
class Database;
}
namespace vardant::platform {
class UrlOpener;
}

namespace vardant::test {

inline constexpr std::chrono::milliseconds kWait{10000};

// Waits for `condition` on the event loop, up to kWait.
bool wait_for(const std::function<bool()>& condition);

class PageHarness {
public:
    PageHarness();
    ~PageHarness();

    // Builds the page (shown unless told otherwise).
    ui::InventoryPage& make_page(bool show = true, ui::InventoryTiming timing = {});
    // Builds and shows the page and waits for its first load.
    ui::InventoryPage& loaded_page();
    // Waits until the page shows its views after a load.
    bool wait_loaded();
    void sign_in();
    void sign_out();
    std::size_t requests(const std::string& method, const std::string& path) const;

    // Before the log capture, which needs the initialised logging.
    bool logging = init_logging();
    ScopedHome home;
    InventoryService service;
    ui::AppSignals app_signals;
    FakeClock clock;
    ScriptedDialogPort dialogs;
    FakeConfigFileOps config_ops;
    LogCapture log;
    bool authenticated = true;
    std::vector<std::string> scopes = {"inventory:read", "inventory:write"};
    Database* db = nullptr;  // the page's database
    platform::UrlOpener* url_opener = nullptr;
    std::function<void()> rows_valued;  // the page's hook, set before make_page
    std::filesystem::path config_path;
    std::unique_ptr<ui::InventoryPage> page;

private:
    static bool init_logging();
};

// Whether a thread of that name is running.
bool thread_running(const std::string& name);
// Whether none of the threads of these names runs.
bool threads_ended(std::initializer_list<const char*> names);

// Every row of a model (column 0), depth first; the view's top-level texts
// of one column.
std::vector<QModelIndex> all_rows(const QAbstractItemModel& model);
QStringList column_texts(const QTreeView* view, int column);
// The top-level row (column 0) whose column 0 reads `name`; invalid if none.
QModelIndex row_named(const QTreeView* view, const QString& name);
// The text and the colour of a row's cell.
QString cell_text(const QModelIndex& row, int column);
QColor cell_colour(const QModelIndex& row, int column);
// The records a view shows at its top level, top to bottom.
std::vector<std::size_t> shown_records(const QTreeView* view);

// Runs `answer` on the next modal dialog once it is shown.
void answer_next_modal(std::function<void(QWidget*)> answer);

}  // namespace vardant::test
