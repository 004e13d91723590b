/*
 * Loads the signed-in user's items on a worker thread, shows them as a list or a tree narrowed by
 * three boxes and a search text, and lets markups be edited. load starts the worker, on_loaded
 * takes its reply on the GUI thread, and apply_filter turns the records into filtered_, the
 * summary and the view in use. Both models read rows owned by inventory_, so they are cleared
 * before those rows are replaced or released. generation_ rises at each sign-out, which tells
 * replies and editors begun earlier from current ones.
 */
#include "client/ui/pages/inventory/inventory_page.h"
#include "client/ui/dialogs/inventory/inventory_log.h"

#include "client/api/call_failure.h"
#include "client/api/vardant_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/release_elsewhere.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/inventory/inventory_history_dialog.h"
#include "client/ui/pages/inventory/inventory_list_model.h"
#include "client/ui/pages/inventory/inventory_tree_model.h"
#include "client/ui/pages/inventory/inventory_views.h"
#include "client/ui/pages/inventory/item_detail_dialog.h"
#include "client/ui/pages/inventory/markup_editor.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace vardant::ui {
namespace {

const QString kSignedOut = QStringLiteral("Log in to view your inventory.");
const QString kLoadFailed = QStringLiteral("Failed to load inventory. Please check your login.");
const QString kRefreshSignedOut =
    QStringLiteral("Not logged in, so there is nothing to refresh. Log in to view your inventory.");

// The sign-in hint only when signing in again may help (or nothing tells
// why); otherwise what failed, and how to try again.
QString load_failed_text(const std::optional<api::CallFailure>& failure) {
    if (!failure || failure->needs_login()) return kLoadFailed;
    return QString::fromStdString(api::failure_message("Failed to load inventory", *failure)) +
           QStringLiteral(" — press ↻ to try again.");
}

QPushButton* header_button(const QString& text, const QString& tool_tip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (!tool_tip.isEmpty()) button->setToolTip(tool_tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QComboBox* filter_box(int min_width, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setMinimumWidth(min_width);
    return box;
}

}  // namespace

InventoryPage::InventoryPage(InventoryPageArgs args, QWidget* parent)
    : PageBase(parent), args_(std::move(args)) {
    load_prefs();
    // The widget and model pointers are null until this returns, so whatever touches a box, a view
    // or the timer has to come after it.
    build_widgets();
    connect(&args_.app_signals, &AppSignals::auth_state_changed, this, &InventoryPage::on_auth_state_changed);
    // Signal to signal: a request from an item dialog reaches the page's open_wiki first and is
    // passed on to the application from there.
    connect(this, &InventoryPage::open_wiki, &args_.app_signals, &AppSignals::inventory_open_wiki);
    apply_saved_filters();
}

InventoryPage::~InventoryPage() {
    // The views read the rows, which go before the widgets do.
    list_model_->clear();
    tree_model_->clear();
}

void InventoryPage::build_widgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->addStretch(1);
    list_button_ = header_button(QStringLiteral("List"), {}, this);
    tree_button_ = header_button(QStringLiteral("Tree"), {}, this);
    import_ =
        header_button(QStringLiteral("Import"), QStringLiteral("Import inventory from paste or file"), this);
    history_ = header_button(QStringLiteral("History"),
                             QStringLiteral("View import history and portfolio value"), this);
    refresh_ = header_button(QStringLiteral("↻"), QStringLiteral("Refresh inventory"), this);
    refresh_->setFixedWidth(28);
    for (QPushButton* button : {list_button_, tree_button_, import_, history_, refresh_})
        header->addWidget(button);
    layout->addLayout(header);
    connect(list_button_, &QPushButton::clicked, this, [this] { set_view(VIEW_LIST); });
    connect(tree_button_, &QPushButton::clicked, this, [this] { set_view(VIEW_TREE); });
    connect(import_, &QPushButton::clicked, this, &InventoryPage::on_import_clicked);
    connect(history_, &QPushButton::clicked, this, &InventoryPage::on_history_clicked);
    connect(refresh_, &QPushButton::clicked, this, [this] {
        // Signed out the page already says to log in: the press says why it did nothing.
        if (!signed_in() || !args_.vardant_client) {
            show_status(kRefreshSignedOut);
            return;
        }
        load();
    });

    auto* filters = new QHBoxLayout();
    planet_box_ = filter_box(130, this);
    // The second argument is the value current_filter reads; the label is for display. "all" is
    // also what current_filter falls back to when a box has no value.
    planet_box_->addItem(QStringLiteral("All Planets"), QStringLiteral("all"));
    category_box_ = filter_box(130, this);
    category_box_->addItem(QStringLiteral("All Categories"), QStringLiteral("all"));
    for (const auto category : inventory_utils::ALL_CATEGORIES) {
        const QString name = QString::fromUtf8(category.data(), static_cast<qsizetype>(category.size()));
        category_box_->addItem(name, name);
    }
    markup_box_ = filter_box(110, this);
    markup_box_->addItem(QStringLiteral("All Markups"), QStringLiteral("all"));
    markup_box_->addItem(QStringLiteral("Has Markup"), QStringLiteral("has-markup"));
    markup_box_->addItem(QStringLiteral("No Markup"), QStringLiteral("no-markup"));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search items..."));
    search_->setClearButtonEnabled(true);
    filters->addWidget(planet_box_);
    filters->addWidget(category_box_);
    filters->addWidget(markup_box_);
    filters->addWidget(search_, 1);
    layout->addLayout(filters);
    // Connected after the boxes got their first entries: adding to an empty box moves its index
    // from -1 to 0 and emits the signal, which would run apply_filter while search_ and the models
    // are still null.
    for (QComboBox* box : {planet_box_, category_box_, markup_box_})
        connect(box, &QComboBox::currentIndexChanged, this, &InventoryPage::apply_filter);
    connect(search_, &QLineEdit::textChanged, this, &InventoryPage::apply_filter);

    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)));
    layout->addWidget(summary_);

    stack_ = new QStackedWidget(this);
    list_model_ = new InventoryListModel(this);
    list_ = make_list_view(list_model_, stack_);
    tree_model_ = new InventoryTreeModel(this);
    tree_ = make_tree_view(tree_model_, stack_);
    stack_->addWidget(list_);
    stack_->addWidget(tree_);
    layout->addWidget(stack_, 1);
    connect(list_, &QTreeView::clicked, this, &InventoryPage::on_clicked);
    connect(list_, &QTreeView::doubleClicked, this, &InventoryPage::on_double_clicked);
    connect(tree_, &QTreeView::doubleClicked, this, &InventoryPage::on_double_clicked);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(QLatin1String(theme::TEXT_MUTED)));
    status_->hide();
    // Same stretch as stack_: show_status and hide_status show one and hide the other, so
    // whichever is visible fills the page.
    layout->addWidget(status_, 1);

    pref_timer_ = new QTimer(this);
    // Fires once per start, pref_save after it (500 ms by default), and then calls persist_prefs.
    pref_timer_->setSingleShot(true);
    pref_timer_->setInterval(static_cast<int>(args_.timing.pref_save.count()));
    connect(pref_timer_, &QTimer::timeout, this, &InventoryPage::persist_prefs);

    style_toggles();
    summary_->setText(qs(summary_text({})));
}

// An empty auth_state function counts as signed out; calling it would throw.
bool InventoryPage::signed_in() const { return args_.auth_state && args_.auth_state().authenticated; }

void InventoryPage::showEvent(QShowEvent* event) {
    PageBase::showEvent(event);
    // loaded_ is set by a successful reply alone, so after a failed load, showing the page again
    // makes another try.
    if (!loaded_ && !loading_) load();
}

void InventoryPage::load() {
    if (!signed_in() || !args_.vardant_client) {
        show_status(kSignedOut);
        return;
    }
    // One load at a time. loading_ is cleared by the reply of the current generation or by a
    // sign-out, and the refresh button follows it.
    if (loading_) return;
    loading_ = true;
    refresh_->setEnabled(false);
    show_status(QStringLiteral("Loading inventory..."));
    QPointer<InventoryPage> page(this);
    keep_worker(start_thread(
        "inv-load",
        [client = args_.vardant_client, page, generation = generation_, rows_valued = args_.rows_valued] {
            LoadReply reply;
            reply.generation = generation;
            try {
                std::optional<Json> items = client->get_inventory();
                if (!items) {
                    reply.error = load_failed_text(client->last_failure());
                } else {
                    Json slims = client->get_exchange_items();
                    // Without a markups reply the items are valued against an empty list, so the
                    // load still succeeds; a missing inventory reply is what makes it fail.
                    const Json markups = client->get_inventory_markups().value_or(Json::array());
                    reply.valued = value_reply(std::move(*items), std::move(slims), markups, inventory_log());
                    if (rows_valued) rows_valued();
                }
            } catch (const std::exception& error) {
                inventory_log().error("DataLoader error: {}", error.what());
                reply.error = QString::fromUtf8(error.what());
            } catch (...) {
                inventory_log().error("DataLoader error: unknown failure");
                reply.error = QStringLiteral("unknown failure");
            }
            vardant::post_to_gui([page, reply = std::move(reply)]() mutable {
                // Tested here on the GUI thread, where the page is also destroyed, so it cannot
                // vanish between the test and the call.
                if (page) page->on_loaded(std::move(reply));
            });
        },
        true));
}

void InventoryPage::on_loaded(LoadReply reply) {
    // Returns before touching loading_, which may belong to a newer load. Example: a load starts
    // at generation 0, a sign-out makes it 1 and the next sign-in starts another load; when the
    // reply marked 0 arrives, the button must stay disabled for the one marked 1.
    if (reply.generation != generation_) {  // started before a sign-out
        if (reply.valued) release_rows(std::move(reply.valued->inventory));
        return;
    }
    loading_ = false;
    refresh_->setEnabled(true);
    if (!reply.valued) {
        // A failure whose exception told nothing still says the load failed.
        show_status(reply.error.isEmpty() ? kLoadFailed : reply.error);
        return;
    }
    loaded_ = true;
    // Both models go first, the hidden one too, since either may still point into the rows that
    // the next statement hands to release_rows.
    list_model_->clear();
    tree_model_->clear();
    release_rows(std::exchange(inventory_, std::move(reply.valued->inventory)));
    rebuild_planet_box(reply.valued->planets);
    // New data is no change of the user's preferences.
    suppress_pref_save_ = true;
    // The planets come with the data, so a saved planet may have had no entry to select before
    // now. If it has none in this data either, the box stays as rebuild_planet_box left it.
    if (saved_planet_ != "all") select_value(planet_box_, qs(saved_planet_));
    // Called even though selecting a planet may already have run it: a box whose index does not
    // change emits nothing, and the new records would then not be shown.
    apply_filter();
    suppress_pref_save_ = false;
    hide_status();
}

void InventoryPage::release_rows(LoadedInventory rows) {
    // The first load trades in an empty inventory, which is not worth handing over.
    if (rows.enriched.empty()) return;
    // Some hundred thousand records take a while to free: not on the window's thread.
    release_elsewhere(std::make_shared<LoadedInventory>(std::move(rows)));
}

void InventoryPage::rebuild_planet_box(const std::vector<PlanetEntry>& entries) {
    // Clearing and refilling would otherwise emit index changes and filter against a half-filled
    // box. The final selection is silent as well, so the caller has to run apply_filter itself.
    const QSignalBlocker blocker(planet_box_);
    const QString selected = planet_box_->currentData().toString();
    planet_box_->clear();
    for (const PlanetEntry& entry : entries) planet_box_->addItem(qs(entry.label), qs(entry.value));
    // Found again by value, since the position may differ in the new list; a planet that is gone
    // falls back to the first entry.
    const int again = planet_box_->findData(selected);
    planet_box_->setCurrentIndex(again >= 0 ? again : 0);
}

// Returns false and leaves the selection alone when the box has no such value. Selecting a
// different entry emits currentIndexChanged and so runs apply_filter, unless signals are blocked.
bool InventoryPage::select_value(QComboBox* box, const QString& value) {
    const int index = box->findData(value);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

InventoryFilter InventoryPage::current_filter() const {
    const auto value = [](const QComboBox* box) {
        const QString data = box->currentData().toString();
        // A box with no current entry gives an empty string, which is read as no restriction.
        return data.isEmpty() ? std::string("all") : data.toStdString();
    };
    return {value(planet_box_), value(category_box_), value(markup_box_), search_->text().toStdString()};
}

void InventoryPage::apply_filter() {
    // filtered_ holds positions in inventory_.enriched, and the summary and both views are built
    // from it, so it must be renewed before them. Before the first load the records are empty and
    // this yields an empty view.
    filtered_ = filter_items(inventory_.enriched, inventory_.names, current_filter());
    summary_->setText(qs(summary_text(summarize(inventory_.summary_parts, filtered_))));
    refill_view();
    schedule_pref_save();
}

void InventoryPage::refill_view() {
    // The view not in use keeps what its model last held, which is why code that drops rows clears
    // both models and not just the visible one.
    if (view_mode_ == VIEW_TREE) {
        tree_model_->set_tree(inventory_.container_tree(filtered_), inventory_.list_rows, inventory_.labels);
        // Opens the top-level entries and leaves those below them closed.
        tree_->expandToDepth(0);
    } else {
        list_model_->show_rows(inventory_.list_rows, inventory_.by_name, filtered_);
    }
}

void InventoryPage::show_status(const QString& text) {
    status_->setText(text);
    status_->show();
    stack_->hide();
    summary_->hide();
}

void InventoryPage::hide_status() {
    status_->hide();
    stack_->show();
    summary_->show();
}

void InventoryPage::on_auth_state_changed(const AuthState& state) {
    if (state.authenticated) {
        // Forces a new load for this sign-in: at once if the page is visible, otherwise from
        // showEvent when it next appears.
        loaded_ = false;
        if (isVisible()) load();
        QPointer<InventoryPage> page(this);
        // With the page as context, the delayed call is dropped if the page is destroyed first.
        QTimer::singleShot(args_.timing.pending_check, this, [page] {
            if (page) page->check_pending_imports();
        });
        return;
    }
    // Raised before anything else so that replies under way are dropped. Such a reply returns
    // early from on_loaded, so loading_ and the refresh button have to be reset here or no later
    // load could start.
    ++generation_;
    loading_ = false;
    refresh_->setEnabled(true);
    // The catalogue is everyone's, and a load after the next sign-in replaces the markups.
    list_model_->clear();
    tree_model_->clear();
    release_rows(inventory_.take_rows());
    // Its positions refer to the rows just taken away.
    filtered_.clear();
    loaded_ = false;
    summary_->setText(qs(summary_text({})));
    show_status(kSignedOut);
}

void InventoryPage::on_clicked(const QModelIndex& index) {
    // Connected for the list alone; the tree reacts to double clicks. A negative record is turned
    // away by start_markup_edit.
    if (index.column() == COL_MARKUP) start_markup_edit(record_index(index));
}

void InventoryPage::on_double_clicked(const QModelIndex& index) {
    const int record = record_index(index);
    if (record >= 0) open_item_dialog(record);
}

void InventoryPage::open_item_dialog(int record) {
    // The sign is tested before the cast, as a negative number would turn into a huge unsigned
    // one.
    if (record < 0 || static_cast<std::size_t>(record) >= inventory_.enriched.size()) return;
    ItemDetailDialog dialog(inventory_.enriched[static_cast<std::size_t>(record)], this);
    connect(&dialog, &ItemDetailDialog::open_wiki, this, &InventoryPage::open_wiki);
    dialog.exec();
}

void InventoryPage::start_markup_edit(int record) {
    if (record < 0 || static_cast<std::size_t>(record) >= inventory_.enriched.size()) return;
    const Json& enriched = inventory_.enriched[static_cast<std::size_t>(record)];
    const auto id = optional_number_member(enriched, "item_id");
    // Markups are keyed by item id, so a record without a positive one has nothing to save under.
    if (!id || *id <= 0) return;
    // Copied out before the editor opens: exec runs an event loop in which a load's reply or a
    // sign-out can replace the records, after which the enriched reference must not be used.
    const auto item_id = static_cast<int64_t>(*id);
    MarkupEditor editor(qs(string_member(enriched, "item_name")), enriched.value("_is_absolute", true),
                        optional_number_member(enriched, "_markup"), this);
    const uint64_t asked_generation = generation_;
    if (editor.exec() != QDialog::Accepted || !editor.choice()) return;
    // A sign-out while the editor was open took the item's account with it.
    if (generation_ != asked_generation) return;
    do_save_markup(item_id, *editor.choice());
}

// Applies the change to the page's own data first and then saves it on a worker, so the view does
// not wait for the service. An empty markup removes the entry instead of storing zero.
void InventoryPage::do_save_markup(int64_t item_id, std::optional<double> markup) {
    if (markup) {
        inventory_.markups[item_id] = *markup;
    } else {
        inventory_.markups.erase(item_id);
    }
    // Has to precede apply_filter, which works out the matching records and the summary from the
    // item's values.
    inventory_.value_item(item_id);
    suppress_pref_save_ = true;
    apply_filter();
    suppress_pref_save_ = false;
    // With no client the change stays in this page's data.
    if (!args_.vardant_client) return;
    QPointer<InventoryPage> page(this);
    keep_worker(start_markup_saver(args_.vardant_client, item_id, markup, [page](bool ok, QString error) {
        if (page) page->on_markup_saved(ok, error);
    }));
}

void InventoryPage::on_markup_saved(bool ok, const QString& error) {
    if (ok) return;
    inventory_log().error("Failed to save markup: {}", error.toStdString());
    // Permission failures get a dialog because the user can cure them by signing in again; the
    // rest are just logged.
    if (!is_permission_error(error)) return;
    args_.dialogs.warning(this, QStringLiteral("Permission Required"),
                          QStringLiteral("Saving markups requires the 'inventory:write' permission.\n"
                                         "Please log out and log back in to grant this permission."));
}

void InventoryPage::on_history_clicked() {
    // Checks the same two conditions as load, but answers with a dialog so that the inventory on
    // screen is not replaced by a status text.
    if (!signed_in() || !args_.vardant_client) {
        args_.dialogs.information(this, QStringLiteral("Login Required"),
                                  QStringLiteral("Please log in to view history."));
        return;
    }
    InventoryHistoryDialog dialog(HistoryDialogArgs{args_.vardant_client, args_.clock, this});
    dialog.exec();
}

void InventoryPage::keep_worker(ThreadHandle worker) {
    // Ended workers are dropped when a new one is added, so repeated saves do not pile up handles,
    // though a finished one may stay until the next call.
    std::erase_if(workers_, [](const ThreadHandle& held) { return !held.alive(); });
    workers_.push_back(std::move(worker));
}

void InventoryPage::cleanup() {
    // Stopped before the joins so that the timer cannot call persist_prefs afterwards.
    pref_timer_->stop();
    for (ThreadHandle& worker : workers_) {
        // The limit holds for each worker, not for the whole loop: with the default 2000 ms, three
        // that do not end take up to 6 seconds. One that outlasts its wait holds its own reference
        // to the client, and its reply tests the page pointer before use.
        if (worker.valid()) worker.join_for(args_.timing.join);
    }
}

}  // namespace vardant::ui
