#pragma once
// "Import Inventory": a three-step wizard (input, preview, result) that turns
// pasted or loaded text into import items and either uploads them, which
// replaces the service's inventory, or saves them in the local database for
// an upload after the next sign-in.
//
// The upload runs on a daemon "inv-import" worker holding the client; its
// reply reaches the wizard only while the wizard exists. Closing the window
// during an upload waits a while for it, then goes: the service still
// receives the import. Parsing and the local save run on the GUI thread.
// exec() answers Accepted only through the result page's Close button.
#include "client/core/inventory_utils.h"
#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/ui/dialogs/inventory/import_row.h"
#include "client/ui/dialogs/inventory/inventory_import.h"

#include <QDialog>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace vardant {
class Database;
}
namespace vardant::api {
class VardantClient;
}
namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

class DialogPort;

inline constexpr const char* CLR_ADDED = ADDED_COLOR;
inline constexpr const char* CLR_CHANGED = CHANGED_COLOR;
inline constexpr const char* CLR_REMOVED = REMOVED_COLOR;

// The inventory page of the game operator's account site, the help's link.
std::string game_account_inventory_url();

// One upload of import items, `import_inventory(items, sync=true)`, on its
// own daemon thread; `done(result, error)` runs on the GUI thread, and only
// while `receiver` exists.
class ImportWorker {
public:
    using Done = std::function<void(std::optional<Json> result, QString error)>;
    ImportWorker(std::shared_ptr<api::VardantClient> client, Json items, QObject* receiver, Done done);

    bool running() const { return thread_.alive(); }
    bool join_for(std::chrono::milliseconds timeout) { return thread_.join_for(timeout); }

private:
    ThreadHandle thread_;
};

struct ImportDialogArgs {
    std::shared_ptr<api::VardantClient> vardant_client;  // null offline
    std::vector<Json> current_items;                     // the page's enriched records; empty offline
    const inventory_utils::SlimLookup& slim_lookup;
    Database* db = nullptr;
    bool is_online = true;
    DialogPort& dialogs;
    platform::UrlOpener* url_opener = nullptr;  // null: the help's link opens nothing
    QWidget* parent = nullptr;
    std::chrono::milliseconds close_wait{2000};  // for a running upload when the window closes
};

class InventoryImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit InventoryImportDialog(ImportDialogArgs args);
    ~InventoryImportDialog() override;

    enum Page { PAGE_INPUT = 0, PAGE_PREVIEW = 1, PAGE_RESULT = 2 };

    void set_mode(bool file_mode);
    void toggle_help();
    void on_choose_file();
    void on_parse();
    void show_preview();
    void on_import();
    void on_import_finished(std::optional<Json> result, const QString& error);
    void save_offline();

    // For tests and the screenshot tool.
    int page() const;
    QPlainTextEdit* text_box() const { return text_; }
    QLabel* input_error() const { return input_error_; }
    QLabel* help_box() const { return help_; }
    QPushButton* help_toggle() const { return help_toggle_; }
    QLabel* file_label() const { return file_label_; }
    QPushButton* file_button() const { return file_button_; }
    QPushButton* parse_button() const { return parse_; }
    QLabel* count_label() const { return count_; }
    QStringList badge_texts() const;  // the badges shown
    QLabel* offline_notice() const { return offline_notice_; }
    QTableWidget* preview_table() const { return table_; }
    QLabel* unresolved_label() const { return unresolved_; }
    QLabel* preview_error() const { return preview_error_; }
    QPushButton* back_button() const { return back_; }
    QPushButton* action_button() const { return action_; }
    QLabel* result_label() const { return result_; }
    QPushButton* close_button() const { return close_; }
    const Json& resolved() const { return resolved_; }
    const Json& unresolved() const { return unresolved_items_; }
    bool upload_running() const { return worker_ && worker_->running(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_input_page();
    QWidget* build_preview_page();
    QWidget* build_result_page();
    void show_input_error(const QString& text);
    void show_preview_error(const QString& text);
    void show_result(const QString& text);
    void fill_table();
    bool diffed() const;

    ImportDialogArgs args_;
    Json resolved_ = Json::array();
    Json unresolved_items_ = Json::array();
    DiffCounts counts_;
    std::unique_ptr<ImportWorker> worker_;

    QStackedWidget* pages_ = nullptr;
    QPushButton* paste_button_ = nullptr;
    QPushButton* file_button_ = nullptr;
    QPushButton* help_toggle_ = nullptr;
    QLabel* help_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QWidget* file_row_ = nullptr;
    QLabel* file_label_ = nullptr;
    QLabel* input_error_ = nullptr;
    QPushButton* parse_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* badges_ = nullptr;
    std::vector<QLabel*> badge_labels_;
    QLabel* offline_notice_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* unresolved_ = nullptr;
    QLabel* preview_error_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* action_ = nullptr;
    QLabel* result_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace vardant::ui
